// The C-style core API over the kit's model.
#include "kit/gisacces.h"
#include "bridge.h"
#include "kit/core/version.h"

#include "document.h"
#include "geometry.h"
#include "parallel.h"
#include "select.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

using namespace kit;

namespace {

// Live handles: a freed or foreign pointer is refused instead of being used.
std::unordered_set<const ObjectHandle *> &liveObjects() {
    // Kept in a function-local static, so the set is built on its first use whatever order other
    // static objects are made in. ObjectHandle's constructors and destructor keep it current, and
    // objectOf reads it.
    static std::unordered_set<const ObjectHandle *> live;
    return live;
}
// Object handles made by the API itself; only these does mapFreeObject delete (components own theirs).
std::unordered_set<const ObjectHandle *> &apiObjects() {
    // Filled only by newObject and copyObject and emptied by the handle's destructor.
    // mapFreeObject deletes a live handle only when it is found here, so a handle a component made
    // stays with its owner.
    static std::unordered_set<const ObjectHandle *> own;
    return own;
}

// The crossing points behind an HCROSS, in the order geometry::crossings returned them. Made by
// mapCreateObjectCrossPoints and deleted only by mapFreeCrossPoints.
struct CrossPoints {
    std::vector<PointD> points;
};
// Every CrossPoints still allocated. crossOf refuses any address not found here, so a freed handle
// reads as a count of 0 and a second free does nothing.
std::unordered_set<const CrossPoints *> &liveCrossings() {
    static std::unordered_set<const CrossPoints *> live;
    return live;
}
// Select contexts made by mapCreateMapSelectContext. mapDeleteSelectContext deletes a context only
// when erasing it from here succeeds, so a context made elsewhere, or one already deleted, is left
// alone.
std::unordered_set<const SelectContext *> &apiSelects() {
    static std::unordered_set<const SelectContext *> own;
    return own;
}

// 0 means no version has been reported. mapGetMapApiVersion then falls back to the environment and
// then to the built-in version.
int reportedVersion = 0;
// Picks which of kitText's two text sets is returned. Only mapSetMapAccessLanguage changes it, and
// only to one of the two known languages.
int language = KIT_LANGUAGE_RUSSIAN;

// The limit on a semantic value, counted in QString UTF-16 units rather than UTF-8 bytes.
// normalizeValue cuts stored values to it, and valueForReading cuts what is handed out.
constexpr int kMaxValueChars = 255;

// An HMAP is the document's own address. It is accepted only while MapDocument::isLive knows it,
// so a closed document gives null instead of a dangling pointer.
MapDocument *docOf(HMAP map) {
    auto *doc = reinterpret_cast<MapDocument *>(map);
    return MapDocument::isLive(doc) ? doc : nullptr;
}

// The site number of a site handle in a document, -1 when it is not one of its sites.
int siteNumber(const MapDocument *doc, HSITE site) {
    // A null document or null site gives -1 before any address is compared.
    if (!doc || !site)
        return -1;
    // The map handle itself names site 0, just as siteHandleOf hands it out, so it is matched
    // before the loop.
    if (reinterpret_cast<const void *>(site) == reinterpret_cast<const void *>(doc))
        return 0;
    // The bound is inclusive: sites run from 0 to siteCount(). Addresses are compared as void
    // pointers because a site handle above 0 is the MapFile's own address.
    for (int i = 0; i <= doc->siteCount(); ++i)
        if (reinterpret_cast<const void *>(doc->site(i)) == reinterpret_cast<const void *>(site))
            return i;
    return -1;
}

// Resolves a site handle through siteNumber. A handle of another document, or of a site no longer
// attached, gives null.
MapFile *siteMap(MapDocument *doc, HSITE site) {
    const int n = siteNumber(doc, site);
    return n < 0 ? nullptr : doc->site(n);
}

// The short name used throughout: an HOBJ becomes an object only if its address is in the live
// set.
ObjectHandle *obj(HOBJ h) {
    return objectOf(h);
}

// The map the handle's object belongs to, if its document and site still exist.
MapFile *liveMap(ObjectHandle *h) {
    // A handle keeps raw doc and map pointers. The map is used only after the document is
    // confirmed live and the map is still one of its sites, so a removed site makes the object
    // unreachable.
    if (!h || !MapDocument::isLive(h->doc))
        return nullptr;
    for (int i = 0; i <= h->doc->siteCount(); ++i)
        if (h->doc->site(i) == h->map)
            return h->map;
    return nullptr;
}

// The classifier of the handle's document, or null for a null handle or a closed document. Callers
// chain on it, so the null flows through to a 0 or empty result.
const Classifier *rscOf(const ObjectHandle *h) {
    return h && MapDocument::isLive(h->doc) ? &h->doc->classifier() : nullptr;
}

// Copies a UTF-8 string into a caller's buffer, cutting it at a character boundary when it does not
// fit. 0 when there is no buffer.
int copyOut(const std::string &s, char *buf, int size) {
    // Returns 0 when there is no room even for the terminating NUL. Otherwise it returns 1, even
    // when the text had to be cut.
    if (!buf || size <= 0)
        return 0;
    // Takes at most size-1 bytes, leaving room for the NUL. Example: "añ" is 3 bytes (a, C3, B1).
    // With size 3, n starts at 2; byte 2 is B1, a continuation byte, so n drops to 1 and only "a"
    // is copied.
    size_t n = std::min(s.size(), size_t(size - 1));
    while (n > 0 && n < s.size() && (uint8_t(s[n]) & 0xC0) == 0x80)
        --n; // do not split a multi-byte character
    std::memcpy(buf, s.data(), n);
    buf[n] = 0;
    return 1;
}

// Empties the caller's buffer when there is one and returns 0, the failure result that pairs with
// copyOut.
int nothing(char *buf, int size) {
    if (buf && size > 0)
        buf[0] = 0;
    return 0;
}

// A negative length means the text is NUL-terminated. Otherwise at most length bytes are taken,
// stopping earlier at a NUL. A null text gives an empty string.
std::string fromCaller(const char *text, int length) {
    if (!text)
        return {};
    const size_t n = length < 0 ? std::strlen(text) : strnlen(text, size_t(length));
    return std::string(text, n);
}

// At most 255 characters; a name of the semantic's value list becomes the value's code.
std::string normalizeValue(const Classifier *rsc, int code, const std::string &value) {
    // Decoded to UTF-16 so that the limit counts characters rather than UTF-8 bytes.
    QString v = QString::fromUtf8(value.data(), qsizetype(value.size()));
    if (v.size() > kMaxValueChars) {
        // When the 255th unit is the first half of a surrogate pair, the cut falls before it so no
        // lone half is kept. Such a value ends up with 254 units.
        int cut = kMaxValueChars;
        if (v.at(cut - 1).isHighSurrogate())
            --cut;
        v.truncate(cut);
    }
    std::string out = v.toStdString();
    // A value that exactly matches a listed name is stored as that entry's code in decimal. Any
    // other text is stored as given. With no classifier, or a code it does not know, no lookup
    // happens.
    if (const ClassifierSemantic *sem = rsc ? rsc->semantic(code) : nullptr)
        for (const auto &named : sem->values)
            if (named.name == out)
                return std::to_string(named.code);
    return out;
}

// Hands out only the first 255 UTF-16 units of a longer stored value. A value within the limit is
// returned as stored.
std::string valueForReading(const std::string &stored) {
    const QString v = QString::fromStdString(stored);
    return v.size() > kMaxValueChars ? v.left(kMaxValueChars).toStdString() : stored;
}

// Subjects are numbered from 0 here, while points are numbered from 1 in pointOf.
Subject *subjectOf(ObjectHandle *h, int subject) {
    if (!h || subject < 0 || subject >= int(h->object().subjects.size()))
        return nullptr;
    return &h->object().subjects[size_t(subject)];
}

// Point numbers start at 1, so number 1 is points[0]. Both 0 and count+1 give null.
PointD *pointOf(ObjectHandle *h, int number, int subject) {
    Subject *s = subjectOf(h, subject);
    if (!s || number < 1 || number > int(s->points.size()))
        return nullptr;
    return &s->points[size_t(number - 1)];
}

// A name for a Windows-1251 field of `size` bytes, NUL-terminated.
void putCp1251(uint8_t *p, size_t size, const std::string &utf8) {
    // Encodes to Windows-1251 and copies at most size-1 bytes. No NUL is written here: the
    // callers' records are value-initialised, so the byte after the copied text is already 0.
    QStringEncoder enc("windows-1251");
    QByteArray bytes = enc.encode(QString::fromStdString(utf8));
    bytes.truncate(qsizetype(size - 1));
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
}

// Reads up to the first NUL or the end of the field, whichever comes first, and decodes
// Windows-1251 into UTF-8.
std::string getCp1251(const uint8_t *p, size_t size) {
    const size_t n = strnlen(reinterpret_cast<const char *>(p), size);
    QStringDecoder dec("windows-1251");
    return QString(dec.decode(QByteArrayView(p, qsizetype(n)))).toStdString();
}

// Allocates a handle owned by the API: it is entered in apiObjects and freed by mapFreeObject. The
// object starts on sheet 1. A text object is marked as text and given LOCAL_TITLE.
HOBJ newObject(MapDocument *doc, MapFile *map, int kind, int text) {
    auto *h = new ObjectHandle();
    apiObjects().insert(h);
    h->doc = doc;
    h->map = map;
    h->object().metricKind = kind;
    h->object().sheet = 1;
    if (text) {
        h->object().isText = true;
        h->object().local = LOCAL_TITLE;
    }
    return h->handle();
}

// The copy takes every field of the source handle, including any held stored object, but it is
// never marked deleted. asNew clears the key, so a commit treats the copy as a new object, as
// mapSetObjectMap does for a moved one.
HOBJ copyObject(HMAP map, HOBJ src, bool asNew) {
    ObjectHandle *s = obj(src);
    // The map handle is only checked to be live. The copy stays in the source object's own
    // document and map.
    if (!s || !docOf(map) || !liveMap(s))
        return nullptr;
    auto *h = new ObjectHandle(*s);
    apiObjects().insert(h);
    h->deleted = false;
    if (asNew)
        h->object().key = kNoKey;
    return h->handle();
}

} // namespace

// ---- C++ side ----------------------------------------------------------------------------------

namespace kit {

// A document's handle is just its address. documentOf reverses this and also checks that the
// document is still live.
HMAP mapHandleOf(MapDocument *doc) {
    return reinterpret_cast<HMAP>(doc);
}
MapDocument *documentOf(HMAP map) {
    return docOf(map);
}

// Site numbers run from 0 to siteCount() inclusive. Any other number, or a closed document, gives
// null.
HSITE siteHandleOf(MapDocument *doc, int number) {
    if (!MapDocument::isLive(doc) || number < 0 || number > doc->siteCount())
        return nullptr;
    if (number == 0)
        return reinterpret_cast<HSITE>(doc); // the map handle stands for site 0
    return reinterpret_cast<HSITE>(doc->site(number));
}

// Unlike document and object handles, select handles are cast in both directions without any
// liveness check.
HSELECT selectHandleOf(SelectContext *select) {
    return reinterpret_cast<HSELECT>(select);
}
SelectContext *selectOf(HSELECT select) {
    return reinterpret_cast<SelectContext *>(select);
}

// Every handle, however it is made, joins the live set so that objectOf accepts it. The destructor
// takes it out again.
ObjectHandle::ObjectHandle() {
    liveObjects().insert(this);
}
// Copies field by field, including the held reference and its epoch, so the copy reads the same
// stored object until it takes its own copy. The new address joins the live set; copyObject is
// what adds it to apiObjects.
ObjectHandle::ObjectHandle(const ObjectHandle &o)
    : doc(o.doc), map(o.map), deleted(o.deleted), obj_(o.obj_), held_(o.held_), heldRef_(o.heldRef_),
      heldEpoch_(o.heldEpoch_), heldKey_(o.heldKey_) {
    liveObjects().insert(this);
}
// Leaving both sets turns any later use of this address into a refusal: objectOf gives null and
// mapFreeObject does nothing.
ObjectHandle::~ObjectHandle() {
    liveObjects().erase(this);
    apiObjects().erase(this);
}

// Replaces any held state with a plain copy. From then on the handle no longer follows the stored
// object.
void ObjectHandle::setObject(const MapObject &o) {
    held_ = false;
    obj_ = o;
}

// Holds a stored object by reference instead of copying it. The key and the current ref epoch are
// saved so that stored() can look the object up again after the ref goes void.
void ObjectHandle::hold(MapDocument *d, MapFile *m, ObjectRef ref) {
    doc = d;
    map = m;
    deleted = false;
    held_ = true;
    heldRef_ = ref;
    heldKey_ = ref.key();
    heldEpoch_ = MapFile::refEpoch();
}

// A plain handle, one not holding a stored object, gives an empty ref, so callers fall back to its
// own copy.
ObjectRef ObjectHandle::stored() const {
    if (!held_)
        return {};
    const uint64_t epoch = MapFile::refEpoch();
    // The epoch is shared by all of MapFile, so any change anywhere costs one key lookup here.
    // After that the ref is reused until the epoch moves again. This const method can refresh the
    // cache because those members are mutable.
    if (epoch != heldEpoch_) {
        // Some ref somewhere went void: the object is looked for again, if its map is still open.
        heldRef_ = site() >= 0 ? map->objectByKey(heldKey_) : ObjectRef();
        heldEpoch_ = epoch;
    }
    return heldRef_;
}

// Turns a held handle into a plain one by copying the stored object into obj_. If the object can
// no longer be found, obj_ becomes an empty object carrying the held key, so key() reports the
// same value before and after.
MapObject &ObjectHandle::take() const {
    if (const ObjectRef ref = stored()) {
        obj_ = ref.toObject();
    } else {
        obj_ = MapObject();
        obj_.key = heldKey_;
    }
    held_ = false;
    return obj_;
}

// Answers without taking a copy: a held handle reads the key saved by hold().
int64_t ObjectHandle::key() const {
    return held_ ? heldKey_ : obj_.key;
}

// While the handle holds a stored object, the count is read from it, so reading semantics does not
// force a copy.
size_t ObjectHandle::semanticCount() const {
    if (const ObjectRef ref = stored())
        return ref.semantics().size();
    return object().semantics.size();
}

// index must be below semanticCount(); nothing here checks it. For a plain handle the result is a
// SemanticRef over the handle's own code and value.
SemanticRef ObjectHandle::semantic(size_t index) const {
    if (const ObjectRef ref = stored())
        return ref.semantics()[index];
    const Semantic &s = object().semantics[index];
    return SemanticRef{s.code, s.value};
}

// Fails, leaving the handle unchanged, when the document is closed, the site number has no map, or
// no object has that key. On success the handle holds the stored object.
bool ObjectHandle::load(MapDocument *d, int siteNo, int64_t key) {
    if (!MapDocument::isLive(d))
        return false;
    MapFile *m = d->site(siteNo);
    const ObjectRef o = m ? m->objectByKey(key) : ObjectRef();
    if (!o)
        return false;
    hold(d, m, o);
    return true;
}

// Finds the map's current site number by address. It gives -1 once the document is closed or the
// site removed, and then stored() stops looking up the key.
int ObjectHandle::site() const {
    if (!MapDocument::isLive(doc))
        return -1;
    for (int i = 0; i <= doc->siteCount(); ++i)
        if (doc->site(i) == map)
            return i;
    return -1;
}

// Refuses null and any address outside the live set, so a freed or foreign HOBJ gives null instead
// of a dangling object.
ObjectHandle *objectOf(HOBJ h) {
    auto *p = reinterpret_cast<ObjectHandle *>(h);
    return p && liveObjects().count(p) ? p : nullptr;
}

// Throws, with the message in the current language, when the reported version is below the kit's
// minimum. The reported value can come from mapSetReportedApiVersion or from the environment.
void mapCheckAccessVersion() {
    if (mapGetMapApiVersion(mapGisAccessStart()) < KIT_API_MIN_VERSION)
        throw EGisAccessVersion(kitText(KitText::IncorrectVersion));
}

// Each message has an English and a Russian text, and Russian is used unless English is chosen. %1
// and %2 mark where the three-argument form inserts the file name and the count.
std::string kitText(KitText text) {
    const bool en = language == KIT_LANGUAGE_ENGLISH;
    switch (text) {
    case KitText::IncorrectVersion:
        return en ? "Incorrect version gisacces.dll - GisTool Kit."
                  : "Некорректная версия gisacces.dll - GisTool Kit.";
    case KitText::CannotLoadLibrary:
        return en ? "Cannot load the library" : "Невозможно загрузить библиотеку";
    case KitText::CannotFindProcedure:
        return en ? "Cannot find the procedure in the library" : "Невозможно найти процедуру в библиотеке";
    case KitText::MapBusyWriting:
        return en ? "The map %1 is held by another program. The changes wait until it lets the map go."
                  : "Карта %1 занята другой программой. Изменения ждут, пока она освободит карту.";
    case KitText::MapBusyReading:
        return en ? "Another program is writing the map %1. The opening waits until it is done."
                  : "Карту %1 записывает другая программа. Открытие ждёт, пока она закончит.";
    case KitText::MapBusyOpening:
        return en ? "The map %1 cannot be opened: another program is writing it. Try again later."
                  : "Карта %1 не может быть открыта: её записывает другая программа. Повторите позже.";
    case KitText::RowsWithoutObject:
        return en ? "The map %1 holds %2 rows of properties, texts or drawing that belong to no object of "
                    "the map. They stay in the file and are not shown."
                  : "В карте %1 есть строки семантик, подписей или знаков без объекта карты (%2). Они "
                    "остаются в файле и не показываются.";
    case KitText::MapHeldElsewhere:
        return en ? "The map %1 was not made anew: another program holds the old map. The old map stays as "
                    "it was."
                  : "Карта %1 не создана заново: прежнюю карту держит другая программа. Прежняя карта "
                    "осталась без изменений.";
    case KitText::MapNotMadeAnew:
        return en ? "The map %1 was not made: %2. A file that had that name stays as it was."
                  : "Карта %1 не создана: %2. Прежний файл с этим именем остался без изменений.";
    case KitText::JournalNotPlayedBack:
        return en ? "The map %1 cannot be opened: a program that was writing it stopped in the middle, and "
                    "the map cannot be returned to its last saved state (%2). Its journal, the file beside "
                    "it ending in \"-journal\", is kept."
                  : "Карта %1 не может быть открыта: программа, записывавшая её, остановилась на середине "
                    "записи, а вернуть карту к последнему сохранённому состоянию нельзя (%2). Её журнал, "
                    "файл рядом с ней с окончанием «-journal», сохранён.";
    case KitText::MapReplacedOpening:
        return en ? "The map %1 cannot be opened: another program keeps replacing or removing it. Try again "
                    "later."
                  : "Карта %1 не может быть открыта: другая программа всё время заменяет или удаляет её. "
                    "Повторите позже.";
    }
    // Reached only for a value outside the enumeration, and gives an empty text.
    return {};
}

// Example: with the form "The map %1 holds %2 rows", file "a%2.map" and count "7", the result is
// "The map a%2.map holds 7 rows". The "%2" inside the file name stays, because only the form is
// scanned.
std::string kitText(KitText text, const std::string &file, const std::string &count) {
    // In one pass over the text alone: a file name may itself hold "%2".
    const std::string form = kitText(text);
    std::string s;
    for (size_t i = 0; i < form.size(); ++i) {
        // Only %1 and %2 are replaced. Any other % sign, and a % at the very end, is copied as it
        // is.
        if (form[i] == '%' && i + 1 < form.size() && (form[i + 1] == '1' || form[i + 1] == '2')) {
            s += form[++i] == '1' ? file : count;
            continue;
        }
        s += form[i];
    }
    return s;
}

// Set by mapSetMessageHook. While it is null, kitReport writes messages to standard error instead.
KITMESSAGEHOOK messageHook = nullptr;
// Set by mapSetWaitHook. While it is null, kitWait only reports the text.
KITWAITHOOK waitHook = nullptr;

void kitReport(const std::string &text) {
    if (messageHook)
        messageHook(text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void kitWait(const std::string &text, const std::function<bool()> &waitOver) {
    // The hooks show windows: only the thread the program's windows live on may call them. A piece
    // of work on the pool waits untold while the caller's thread waits for it.
    const QCoreApplication *app = QCoreApplication::instance();
    // Returns at once inside pool work or on any thread other than the application's. Without an
    // application object, only pool work returns early.
    if (detail::inPoolWork || (app && QThread::currentThread() != app->thread()))
        return;
    if (!waitHook) {
        kitReport(text);
        return;
    }
    // The C hook receives a plain function and a context pointer. The lambda captures nothing, so
    // it converts to a function pointer; it calls the std::function passed as context and turns
    // true into 1. waitOver must stay alive for as long as the hook may call it.
    waitHook(
        text.c_str(),
        [](void *context) { return (*static_cast<const std::function<bool()> *>(context))() ? 1 : 0; },
        const_cast<std::function<bool()> *>(&waitOver));
}

// Builds a waiter that fills the message with the path only when a wait actually starts. The path
// is moved into the lambda, so it outlives the caller's string.
std::function<void(const std::function<bool()> &)> toldWait(KitText text, std::string path) {
    return [text, path = std::move(path)](const std::function<bool()> &waitOver) {
        kitWait(kitText(text, path), waitOver);
    };
}

} // namespace kit

// ---- Start, version, language ------------------------------------------------------------------

int mapGisAccessStart(void) {
    // Always returns 1, and mapGetMapApiVersion ignores the argument it is given.
    return 1;
}

int mapGetMapApiVersion(int) {
    // Choice order: a version set by mapSetReportedApiVersion, then a positive integer from the
    // environment, then KIT_API_VERSION. An environment value that is zero, negative or not a
    // number is ignored.
    if (reportedVersion > 0)
        return reportedVersion;
    bool ok = false;
    const int env = qEnvironmentVariableIntValue("KALDO_KIT_API_VERSION", &ok);
    return ok && env > 0 ? env : KIT_API_VERSION;
}

void mapSetReportedApiVersion(int version) {
    // Zero or a negative version clears the setting, so mapGetMapApiVersion returns to its other
    // sources.
    reportedVersion = version > 0 ? version : 0;
}

void mapSetMessageHook(KITMESSAGEHOOK hook) {
    messageHook = hook;
}

void mapSetWaitHook(KITWAITHOOK hook) {
    waitHook = hook;
}

void mapSetMapAccessLanguage(int lang) {
    // Any other value is ignored, so the language always stays one of the two that kitText knows.
    if (lang == KIT_LANGUAGE_ENGLISH || lang == KIT_LANGUAGE_RUSSIAN)
        language = lang;
}

int mapGetMapAccessLanguage(void) {
    return language;
}

// ---- Maps and sites ----------------------------------------------------------------------------

int mapGetMapScale(HMAP map) {
    // The scale of the document's main map, or 0 for a handle that is not a live document.
    MapDocument *doc = docOf(map);
    return doc ? doc->main().scale() : 0;
}

HSITE mapGetSiteIdent(HMAP map, int number) {
    return siteHandleOf(docOf(map), number);
}

int mapGetSiteNumber(HMAP map, HSITE site) {
    return siteNumber(docOf(map), site);
}

int mapGetSiteCount(HMAP map) {
    MapDocument *doc = docOf(map);
    return doc ? doc->siteCount() : 0;
}

// Returns 1 with the path, or 0 with an emptied buffer when the map or site handle is not valid.
int mapGetSiteFileName(HMAP map, HSITE site, char *name, int size) {
    MapFile *m = siteMap(docOf(map), site);
    return m ? copyOut(m->path(), name, size) : nothing(name, size);
}

int mapGetSiteName(HMAP map, HSITE site, char *name, int size) {
    MapFile *m = siteMap(docOf(map), site);
    return m ? copyOut(m->name(), name, size) : nothing(name, size);
}

// which indexes {x1, y1, x2, y2}, from 0 to 3, as the four callers pass it. An unknown site or an
// invalid frame gives 0.
static double siteFrameValue(HMAP map, HSITE site, int which) {
    MapFile *m = siteMap(docOf(map), site);
    if (!m)
        return 0;
    const Frame f = m->frame();
    if (!f.valid)
        return 0;
    const double v[] = {f.x1, f.y1, f.x2, f.y2};
    return v[which];
}

double mapGetSiteX1(HMAP map, HSITE site) {
    return siteFrameValue(map, site, 0);
}
double mapGetSiteY1(HMAP map, HSITE site) {
    return siteFrameValue(map, site, 1);
}
double mapGetSiteX2(HMAP map, HSITE site) {
    return siteFrameValue(map, site, 2);
}
double mapGetSiteY2(HMAP map, HSITE site) {
    return siteFrameValue(map, site, 3);
}

// The mode argument is not read. The result is appendSite's, or 0 for a dead document or an empty
// name.
int mapOpenSiteForMap(HMAP map, const char *fileName, int) {
    MapDocument *doc = docOf(map);
    if (!doc || !fileName || !*fileName)
        return 0;
    return doc->appendSite(std::string(fileName));
}

// sheet is 1-based and must exist in the main map. The records are built zero-initialised, so
// unused bytes and the name's terminator are 0. sheetInfo is optional.
int mapGetMapInfo(HMAP map, int sheet, void *mapInfo, void *sheetInfo) {
    MapDocument *doc = docOf(map);
    if (!doc || !mapInfo || sheet < 1 || sheet > int(doc->main().sheets().size()))
        return 0;
    const MapFile &m = doc->main();
    KITMAPINFO d{};
    d.Length = KIT_MAP_INFO_SIZE;
    putCp1251(reinterpret_cast<uint8_t *>(d.Name), sizeof d.Name, m.name());
    d.Scale = m.scale();
    d.CoordinateSystem = m.info().coordinateSystem;
    d.Datum = m.info().datum;
    // Exactly sizeof d.Projection bytes are copied, unchanged, from the map's projection.
    std::memcpy(d.Projection, m.projection().data(), sizeof d.Projection);
    std::memcpy(mapInfo, &d, sizeof d);
    if (sheetInfo) {
        KITSHEETINFO s{};
        s.Length = KIT_SHEET_INFO_SIZE;
        const Sheet &sh = m.sheets()[size_t(sheet - 1)];
        putCp1251(reinterpret_cast<uint8_t *>(s.Name), sizeof s.Name, sh.name);
        s.ObjectCount = int32_t(sh.objectCount);
        std::memcpy(sheetInfo, &s, sizeof s);
    }
    return 1;
}

HSITE mapCreateAndAppendSite(HMAP map, const char *fileName, const char *rscName, const void *record) {
    MapDocument *doc = docOf(map);
    if (!doc || !fileName || !*fileName || !record)
        return nullptr;
    // The caller's record is copied into a local one before any field is read. Its Length must
    // equal the kit's record size, or nothing is made.
    KITSITERECORD r;
    std::memcpy(&r, record, sizeof r);
    if (r.Length != KIT_SITE_RECORD_SIZE)
        return nullptr;
    // A scale of zero or below makes no map.
    const int scale = r.Scale;
    if (scale <= 0)
        return nullptr;
    MapFile::Info info;
    info.datum = r.Datum;
    info.coordinateSystem = r.CoordinateSystem;
    std::array<uint8_t, 32> projection;
    std::memcpy(projection.data(), r.Projection, sizeof r.Projection);

    // A relative name lies in the main map's folder; the kit never looks at the working folder.
    const QDir mainFolder = QFileInfo(QString::fromStdString(doc->main().path())).absoluteDir();
    // Example: with the main map at /maps/main.map and fileName "sub/../part.map", the path
    // becomes /maps/part.map.
    const QString path = QDir::cleanPath(mainFolder.absoluteFilePath(QString::fromUtf8(fileName)));
    // Replacing the open main map under the document would destroy what the view shows.
    if (path.toStdString() == doc->main().path())
        return nullptr;
    // A site already open at this path is detached first. Only numbers above 0 are removed, and
    // the main map's own path was refused just above.
    const int attached = doc->findSite(path.toStdString());
    if (attached > 0)
        doc->removeSite(attached); // its file is replaced: the old contents must not stay attached

    // When no classifier name is given, the document's own classifier path is used. A relative
    // name is read against the main map's folder.
    std::string rsc = rscName && *rscName ? std::string(rscName) : doc->classifier().path;
    if (!rsc.empty()) {
        // Kept relative to the new map, so the map and its classifier can move together.
        const QString abs = mainFolder.absoluteFilePath(QString::fromStdString(rsc));
        // Example: main folder /maps, rsc "classes.rsc" and new map /maps/sub/part.map give the
        // stored name "../classes.rsc".
        rsc = QFileInfo(path).absoluteDir().relativeFilePath(abs).toStdString();
    }
    auto file = MapFile::create(path.toStdString(),
                                getCp1251(reinterpret_cast<const uint8_t *>(r.Name), sizeof r.Name), rsc,
                                scale, projection);
    // If creation or setInfo fails, null is returned. A site detached above for this path stays
    // detached.
    if (!file || !file->setInfo(info))
        return nullptr;
    const int number = doc->appendSite(std::move(file));
    // A number of 0 or below from appendSite means the site was not attached.
    return number > 0 ? siteHandleOf(doc, number) : nullptr;
}

// Mode 0 begins a batch of changes on the site's map and mode 1 ends it. Any other mode gives 0
// and touches nothing.
int mapLogAccess(HMAP map, HSITE site, int mode) {
    MapFile *m = siteMap(docOf(map), site);
    if (!m || (mode != 0 && mode != 1))
        return 0;
    return (mode == 0 ? m->beginBatch() : m->endBatch()) ? 1 : 0;
}

// ---- Objects: creation, copies, storage --------------------------------------------------------

HOBJ mapCreateObject(HMAP map, int kind, int text) {
    // Objects made with just the map handle belong to the main map.
    MapDocument *doc = docOf(map);
    return doc ? newObject(doc, &doc->main(), kind, text) : nullptr;
}

HOBJ mapCreateSiteObject(HMAP map, HSITE site, int kind, int text) {
    MapDocument *doc = docOf(map);
    MapFile *m = siteMap(doc, site);
    return m ? newObject(doc, m, kind, text) : nullptr;
}

// local must lie between LOCAL_LINE and LOCAL_MIXED. Outside that range the object is left
// unchanged and 0 is returned.
int mapRegisterObject(HOBJ h, int excode, int local) {
    ObjectHandle *o = obj(h);
    if (!o || local < LOCAL_LINE || local > LOCAL_MIXED)
        return 0;
    o->object().excode = excode;
    o->object().local = local;
    return 1;
}

HOBJ mapCreateCopyObject(HMAP map, HOBJ src) {
    return copyObject(map, src, false);
}
HOBJ mapCreateCopyObjectAsNew(HMAP map, HOBJ src) {
    return copyObject(map, src, true);
}

// Moving to another map drops the key, resets the sheet to 1 and clears the deleted mark. Naming
// the same map changes nothing. The site must belong to the object's own document.
int mapSetObjectMap(HOBJ h, HSITE site) {
    ObjectHandle *o = obj(h);
    if (!o || !MapDocument::isLive(o->doc))
        return 0;
    MapFile *m = siteMap(o->doc, site);
    if (!m)
        return 0;
    if (m != o->map) {
        o->map = m;
        o->object().key = kNoKey; // a key belongs to its map: in another map the object is a new one
        o->object().sheet = 1;
        o->deleted = false;
    }
    return 1;
}

// Leaves exactly one empty subject, so subject 0 exists for appending points. A sheet below 1
// becomes 1.
int mapClearObject(HOBJ h, int sheet, int kind) {
    ObjectHandle *o = obj(h);
    if (!o)
        return 0;
    o->object().subjects.assign(1, Subject{});
    o->object().sheet = sheet >= 1 ? sheet : 1;
    o->object().metricKind = kind;
    return 1;
}

int mapCommit(HOBJ h) {
    ObjectHandle *o = obj(h);
    if (!o)
        return 0;
    if (o->deleted)
        return 1; // already removed from the file; nothing left to store
    // The commit fails once the object's document is closed or its site removed.
    MapFile *m = liveMap(o);
    return m && m->commit(o->object()) ? 1 : 0;
}

// Does the same as mapCommit, with no separate placing step.
int mapCommitWithPlace(HOBJ h) {
    return mapCommit(h);
}

// A null or dead handle gives 0 through liveMap. Otherwise a copy is stored with its key cleared,
// so the map adds a new object, while the handle's own object keeps its key.
int mapCommitObjectAsNew(HOBJ h) {
    ObjectHandle *o = obj(h);
    MapFile *m = liveMap(o);
    if (!m)
        return 0;
    MapObject copy = o->object();
    copy.key = kNoKey;
    return m->commit(copy) ? 1 : 0;
}

// An object never stored, one with no key, is only marked deleted. A stored one is first removed
// from its map; if the map no longer has that key, only the mark is set. Repeated calls return 1.
int mapDeleteObject(HOBJ h) {
    ObjectHandle *o = obj(h);
    if (!o)
        return 0;
    if (o->deleted)
        return 1;
    if (o->key() != kNoKey) {
        MapFile *m = liveMap(o);
        if (!m)
            return 0;
        if (m->objectByKey(o->key()) && !m->remove(o->key()))
            return 0;
    }
    o->deleted = true;
    return 1;
}

// Handles owned elsewhere and unknown addresses are ignored. The destructor takes the handle out
// of both sets.
void mapFreeObject(HOBJ h) {
    ObjectHandle *o = obj(h);
    if (o && apiObjects().count(o))
        delete o;
}

// ---- Objects: identity ---------------------------------------------------------------------------

int mapObjectKey(HOBJ h) {
    // Returns 0 for no handle or no key. The 64-bit key is narrowed to int.
    ObjectHandle *o = obj(h);
    return o && o->key() != kNoKey ? int(o->key()) : 0;
}

int mapObjectExcode(HOBJ h) {
    ObjectHandle *o = obj(h);
    return o ? o->object().excode : 0;
}

// The classifier kind is found by excode and localisation. There is 0 when there is no handle, no
// live document or no matching kind.
int mapObjectCode(HOBJ h) {
    ObjectHandle *o = obj(h);
    const Classifier *rsc = rscOf(o);
    const ClassifierKind *k = rsc ? rsc->kind(o->object().excode, o->object().local) : nullptr;
    return k ? k->code : 0;
}

// Returns -1 rather than 0 for an invalid handle.
int mapObjectLocal(HOBJ h) {
    ObjectHandle *o = obj(h);
    return o ? o->object().local : -1;
}

int mapObjectName(HOBJ h, char *name, int size) {
    ObjectHandle *o = obj(h);
    const Classifier *rsc = rscOf(o);
    const ClassifierKind *k = rsc ? rsc->kind(o->object().excode, o->object().local) : nullptr;
    return k ? copyOut(k->name, name, size) : nothing(name, size);
}

// Order: the kind's positive top scale, then the scale of the object's map, then the main map's
// scale, and finally 0.
int mapObjectTopScale(HOBJ h) {
    ObjectHandle *o = obj(h);
    if (!o)
        return 0;
    const Classifier *rsc = rscOf(o);
    const ClassifierKind *k = rsc ? rsc->kind(o->object().excode, o->object().local) : nullptr;
    if (k && k->topScale > 0)
        return k->topScale;
    if (MapFile *m = liveMap(o))
        return m->scale();
    return MapDocument::isLive(o->doc) ? o->doc->main().scale() : 0;
}

// The object must belong to the document of the given map handle. A removed site makes site()
// return -1, and siteHandleOf then gives null.
HSITE mapGetObjectSiteIdent(HMAP map, HOBJ h) {
    ObjectHandle *o = obj(h);
    MapDocument *doc = docOf(map);
    if (!o || !doc || o->doc != doc)
        return nullptr;
    return siteHandleOf(doc, o->site());
}

// ---- Metric ------------------------------------------------------------------------------------

int mapAppendPointPlane(HOBJ h, double x, double y, int subject) {
    // The subject number is 0-based. A non-finite coordinate is refused. The result is the new
    // point count, which is also the new point's 1-based number.
    Subject *s = subjectOf(obj(h), subject);
    if (!s || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    s->points.push_back(PointD{x, y});
    return int(s->points.size());
}

// number is 1-based, as in pointOf. A missing point or a non-finite coordinate leaves the object
// unchanged.
int mapUpdatePointPlane(HOBJ h, double x, double y, int number, int subject) {
    PointD *p = pointOf(obj(h), number, subject);
    if (!p || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    *p = PointD{x, y};
    return 1;
}

int mapPointCount(HOBJ h, int subject) {
    Subject *s = subjectOf(obj(h), subject);
    return s ? int(s->points.size()) : 0;
}

double mapXPlane(HOBJ h, int number, int subject) {
    PointD *p = pointOf(obj(h), number, subject);
    return p ? p->x : 0;
}

double mapYPlane(HOBJ h, int number, int subject) {
    PointD *p = pointOf(obj(h), number, subject);
    return p ? p->y : 0;
}

// Returns the new subject's 0-based number. Because subjects count from 0, a result of 0 is either
// the first subject or a bad handle.
int mapCreateSubject(HOBJ h) {
    ObjectHandle *o = obj(h);
    if (!o)
        return 0;
    o->object().subjects.emplace_back();
    return int(o->object().subjects.size()) - 1;
}

int mapObjectFrame(HOBJ h, KITDFRAME *frame) {
    ObjectHandle *o = obj(h);
    if (!o || !frame)
        return 0;
    const Frame f = o->object().frame();
    if (!f.valid)
        return 0;
    *frame = KITDFRAME{f.x1, f.y1, f.x2, f.y2};
    return 1;
}

double mapPerimeter(HOBJ h) {
    ObjectHandle *o = obj(h);
    return o ? geometry::perimeter(o->object()) : 0;
}

double mapSquare(HOBJ h) {
    ObjectHandle *o = obj(h);
    // geometry::area is above 0 only for a LOCAL_SQUARE object whose first subject has at least 3
    // points.
    return o ? geometry::area(o->object()) : 0;
}

// The cutter needs a subject 0 with at least two points. The crossings are computed once here and
// kept until mapFreeCrossPoints.
HCROSS mapCreateObjectCrossPoints(HOBJ h, HOBJ cutter) {
    ObjectHandle *o = obj(h), *c = obj(cutter);
    if (!o || !c || c->object().subjects.empty() || c->object().subjects[0].points.size() < 2)
        return nullptr;
    auto *cross = new CrossPoints{geometry::crossings(o->object(), c->object())};
    liveCrossings().insert(cross);
    return reinterpret_cast<HCROSS>(cross);
}

static CrossPoints *crossOf(HCROSS h) {
    auto *c = reinterpret_cast<CrossPoints *>(h);
    return c && liveCrossings().count(c) ? c : nullptr;
}

// Returns 0 for a freed or unknown handle.
int mapGetCrossCount(HCROSS h) {
    CrossPoints *c = crossOf(h);
    return c ? int(c->points.size()) : 0;
}

// Crossing points are numbered from 1, like metric points.
int mapGetCrossPoint(HCROSS h, int number, KITCROSSPOINT *point) {
    CrossPoints *c = crossOf(h);
    if (!c || !point || number < 1 || number > int(c->points.size()))
        return 0;
    const PointD &p = c->points[size_t(number - 1)];
    *point = KITCROSSPOINT{p.x, p.y};
    return 1;
}

// The handle leaves the live set before it is deleted, so a second free finds nothing and does
// nothing.
void mapFreeCrossPoints(HCROSS h) {
    if (CrossPoints *c = crossOf(h)) {
        liveCrossings().erase(c);
        delete c;
    }
}

// ---- Semantics -----------------------------------------------------------------------------------

static Semantic *semanticAt(ObjectHandle *o, int index) {
    // Semantic indices are 1-based. Index 0, which mapSemanticIndexByCode returns for "not found",
    // always fails here.
    if (!o || index < 1 || index > int(o->object().semantics.size()))
        return nullptr;
    return &o->object().semantics[size_t(index - 1)];
}

int mapSemanticAmount(HOBJ h) {
    ObjectHandle *o = obj(h);
    return o ? int(o->object().semantics.size()) : 0;
}

int mapSemanticCode(HOBJ h, int index) {
    Semantic *s = semanticAt(obj(h), index);
    return s ? s->code : 0;
}

// The name comes from the classifier by the semantic's code, not from the object. An unknown code
// gives 0 and an empty buffer.
int mapSemanticName(HOBJ h, int index, char *name, int size) {
    ObjectHandle *o = obj(h);
    Semantic *s = semanticAt(o, index);
    const Classifier *rsc = rscOf(o);
    const ClassifierSemantic *cs = s && rsc ? rsc->semantic(s->code) : nullptr;
    return cs ? copyOut(cs->name, name, size) : nothing(name, size);
}

int mapSemanticValue(HOBJ h, int index, char *value, int size) {
    Semantic *s = semanticAt(obj(h), index);
    // A value longer than 255 UTF-16 units is cut by valueForReading before it is copied.
    return s ? copyOut(valueForReading(s->value), value, size) : nothing(value, size);
}

int mapSemanticIndexByCode(HOBJ h, int code) {
    ObjectHandle *o = obj(h);
    if (!o)
        return 0;
    // When a code appears more than once, the first match wins. The result is 1-based.
    for (size_t i = 0; i < o->object().semantics.size(); ++i)
        if (o->object().semantics[i].code == code)
            return int(i) + 1;
    return 0;
}

int mapSemanticValueByCode(HOBJ h, int code, char *value, int size) {
    // An absent code gives index 0, which semanticAt refuses, so the buffer is emptied and 0
    // returned.
    return mapSemanticValue(h, mapSemanticIndexByCode(h, code), value, size);
}

int mapAppendSemantic(HOBJ h, int code, const char *value, int length) {
    ObjectHandle *o = obj(h);
    if (!o)
        return 0;
    const Classifier *rsc = rscOf(o);
    // An empty or null value takes the classifier's default for a known code. It then goes through
    // normalizeValue like any other value.
    std::string v = fromCaller(value, length);
    if (v.empty())
        if (const ClassifierSemantic *cs = rsc ? rsc->semantic(code) : nullptr)
            v = cs->defaultValue;
    // A semantic is appended even when its code is already present. The result is the new
    // semantic's 1-based index.
    o->object().semantics.push_back(Semantic{code, normalizeValue(rsc, code, v)});
    return int(o->object().semantics.size());
}

int mapSetSemanticValue(HOBJ h, int index, const char *value, int length) {
    ObjectHandle *o = obj(h);
    Semantic *s = semanticAt(o, index);
    if (!s)
        return 0;
    // Unlike mapAppendSemantic, an empty value is stored empty and is not replaced by the default.
    s->value = normalizeValue(rscOf(o), s->code, fromCaller(value, length));
    return 1;
}

// ---- Own drawing -----------------------------------------------------------------------------------

int mapClearDraw(HOBJ h) {
    ObjectHandle *o = obj(h);
    if (!o)
        return 0;
    // Without its own drawing, drawnAsArea judges the object by its own localisation alone.
    o->object().ownDrawing = false;
    o->object().drawing.clear();
    return 1;
}

// The second argument is not read.
int mapRegisterDrawObject(HOBJ h, int, int local) {
    ObjectHandle *o = obj(h);
    if (!o || local < LOCAL_LINE || local > LOCAL_MIXED)
        return 0;
    o->object().ownDrawing = true;
    o->object().drawLocal = local;
    // An object without a classifier kind takes the drawing's localisation as its own; a copy of a
    // classified object keeps its localisation (a point drawn with a line style is still a point).
    if (o->object().excode == 0)
        o->object().local = local;
    return 1;
}

int mapAppendDraw(HOBJ h, int code, const void *params) {
    ObjectHandle *o = obj(h);
    if (!o || !params)
        return 0;
    // Only three element codes are accepted. Each has a fixed block length that is copied from
    // params, so the caller's block must be at least that long.
    size_t size;
    switch (code) {
    case KIT_DRAW_LINE:
        size = 8;
        break;
    case KIT_DRAW_FILL:
        size = 4;
        break;
    case KIT_DRAW_TEXT:
        size = KIT_TEXT_BLOCK_SIZE;
        break;
    default:
        return 0;
    }
    // An element appended before mapRegisterDrawObject turns the own drawing on, using the
    // object's current localisation.
    if (!o->object().ownDrawing) {
        o->object().ownDrawing = true;
        o->object().drawLocal = o->object().local;
    }
    const auto *p = static_cast<const uint8_t *>(params);
    o->object().drawing.push_back(DrawElement{code, std::vector<uint8_t>(p, p + size)});
    return 1;
}

// ---- Texts -------------------------------------------------------------------------------------

int mapPutText(HOBJ h, const char *text, int subject) {
    Subject *s = subjectOf(obj(h), subject);
    if (!s)
        return 0;
    // The text is read up to its NUL. A null text stores an empty one.
    s->text = fromCaller(text, -1);
    return 1;
}

int mapPutTextVerticalAlign(HOBJ h, int align, int subject) {
    Subject *s = subjectOf(obj(h), subject);
    if (!s)
        return 0;
    s->verticalAlign = align;
    return 1;
}

int mapPutTextHorizontalAlign(HOBJ h, int align, int subject) {
    ObjectHandle *o = obj(h);
    if (!subjectOf(o, subject))
        return 0;
    // Kept on the object and applied to its first subject, the one it is put on; further subjects are
    // aligned by their text block.
    o->object().horizontalAlign = align;
    return 1;
}

int mapGetTextLengthMkm(HOBJ h, int subject) {
    ObjectHandle *o = obj(h);
    Subject *s = subjectOf(o, subject);
    if (!s)
        return 0;
    // Later text blocks overwrite the values of earlier ones, so the last text block in the
    // drawing decides.
    double height = 0;
    int weight = 400;
    // The text block of the own drawing gives the height; without one, the kind's style does.
    for (const auto &e : o->object().drawing)
        if (e.code == KIT_DRAW_TEXT && e.params.size() >= sizeof(KITTEXTBLOCK)) {
            KITTEXTBLOCK block;
            std::memcpy(&block, e.params.data(), sizeof block);
            height = block.Height;
            weight = int(block.Weight);
        }
    // With no usable block, the kind's style is used, its height scaled by 1000. With no kind, a
    // default Style is used.
    if (height <= 0) {
        const Classifier *rsc = rscOf(o);
        const ClassifierKind *k = rsc ? rsc->kind(o->object().excode, o->object().local) : nullptr;
        const Style style = k ? k->style : Style{};
        height = style.textHeight * 1000;
        weight = style.textWeight;
    }
    // Example with textLength: "Ab" at height 2000 and weight 400 gives (0.68 + 0.55) × 2000 =
    // 2460. At weight 700 this is multiplied by 1.08 to 2656.8, which rounds to 2657.
    return int(std::lround(geometry::textLength(s->text, height, weight)));
}

// ---- Classifier ------------------------------------------------------------------------------------

static const Classifier *rscOf(HRSC rsc) {
    // An HRSC is the document's address too, so it is checked for liveness exactly like a map
    // handle.
    MapDocument *doc = docOf(reinterpret_cast<HMAP>(rsc));
    return doc ? &doc->classifier() : nullptr;
}

// A site handle, when given, must belong to the document, but every site answers with the
// document's one classifier.
HRSC mapGetRscIdent(HMAP map, HSITE site) {
    MapDocument *doc = docOf(map);
    if (!doc || (site && siteNumber(doc, site) < 0))
        return nullptr;
    return reinterpret_cast<HRSC>(doc);
}

int mapGetRscFileName(HRSC h, char *name, int size) {
    const Classifier *rsc = rscOf(h);
    if (!rsc || rsc->path.empty())
        return nothing(name, size);
    // Without an application object, the current folder stands in for the program's folder.
    const QString program =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    const QString path = QString::fromStdString(rsc->path);
    QString rel = QDir(program).relativeFilePath(path);
    if (QFileInfo(rel).isAbsolute())
        rel = path; // another drive: only the full path reaches it
    // Separators become "/" before the path is copied out.
    return copyOut(QDir::fromNativeSeparators(rel).toStdString(), name, size);
}

int mapGetRscSegmentCount(HRSC h) {
    const Classifier *rsc = rscOf(h);
    return rsc ? int(rsc->layers.size()) : 0;
}

// number is matched against each layer's own number, not its position in the list.
int mapGetRscSegmentName(HRSC h, int number, char *name, int size) {
    const Classifier *rsc = rscOf(h);
    if (rsc)
        for (const auto &l : rsc->layers)
            if (l.number == number)
                return copyOut(l.name, name, size);
    return nothing(name, size);
}

int mapGetRscSemanticCount(HRSC h) {
    const Classifier *rsc = rscOf(h);
    return rsc ? int(rsc->semantics.size()) : 0;
}

// number is the 1-based position in the classifier's semantic list.
int mapGetRscSemanticCodeByNumber(HRSC h, int number) {
    const Classifier *rsc = rscOf(h);
    if (!rsc || number < 1 || number > int(rsc->semantics.size()))
        return 0;
    return rsc->semantics[size_t(number - 1)].code;
}

// Returns -1 rather than 0 for an unknown code.
int mapGetRscSemanticTypeByCode(HRSC h, int code) {
    const Classifier *rsc = rscOf(h);
    const ClassifierSemantic *s = rsc ? rsc->semantic(code) : nullptr;
    return s ? s->type : -1;
}

int mapGetRscSemanticExByCode(HRSC h, int code, KITSEMANTICDESC *desc) {
    const Classifier *rsc = rscOf(h);
    const ClassifierSemantic *s = rsc ? rsc->semantic(code) : nullptr;
    if (!s || !desc)
        return 0;
    // Zeroed first, so fields not set here and the unused tail of Name and DefaultValue read as 0.
    // copyOut cuts the texts to the fields' sizes at a character boundary.
    std::memset(desc, 0, sizeof(*desc));
    desc->Code = s->code;
    desc->Type = s->type;
    desc->ValueCount = int(s->values.size());
    copyOut(s->name, desc->Name, sizeof(desc->Name));
    copyOut(s->defaultValue, desc->DefaultValue, sizeof(desc->DefaultValue));
    return 1;
}

// ---- Select contexts -----------------------------------------------------------------------------

HSELECT mapCreateMapSelectContext(HMAP map) {
    MapDocument *doc = docOf(map);
    if (!doc)
        return nullptr;
    // The context shares the document's classifier through classifierPtr. The API owns it until
    // mapDeleteSelectContext.
    auto *s = new SelectContext(doc->classifierPtr());
    apiSelects().insert(s);
    return selectHandleOf(s);
}

void mapDeleteSelectContext(HSELECT h) {
    SelectContext *s = selectOf(h);
    if (s && apiSelects().erase(s))
        delete s;
}

int mapSelectSemanticAppend(HSELECT h, int code, int operation, const char *value) {
    SelectContext *s = selectOf(h);
    if (!s)
        return 0;
    // A comparison we do not know is kept too, so that it matches nothing rather than everything.
    s->appendSemantic(code, operation, fromCaller(value, -1));
    // Returns 1 only for an equality comparison, even though every operation is stored.
    return operation == kSemanticEqual ? 1 : 0;
}

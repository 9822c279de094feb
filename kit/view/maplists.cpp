/*
 * Implements the view's list classes as reads and changes on the MapDocument that docOf() takes
 * from the TMapView at each call, so a list keeps nothing but its view pointer and always sees the
 * document as it is now. Numbers handed out start at 1 and map to vector positions number − 1; a
 * number out of range gives 0 or an empty string. Calls that attach or detach sites or image
 * layers, or change a site's visibility, repaint the view. Paths cross between QString and
 * std::string only through fromPath() and toPath().
 */
#include "maplists.h"

#include "kit/core/document.h"
#include "kit/render/images.h"
#include "mapview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A null view gives a null document, so every caller checks for nullptr before reading.
kit::MapDocument *docOf(TMapView *view) {
    return view ? view->Document() : nullptr;
}

// QFile's decodeName and encodeName are used as a pair, so a path stored by toPath() reads back
// through fromPath() as the same QString for names the local file encoding can hold.
QString fromPath(const std::string &path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string toPath(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

// Latin letters compared without case, every other character exactly.
bool sameNameLatin(const QString &a, const QString &b) {
    // Strings of different lengths can never match, so this is settled before any character is
    // looked at.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        // Only code points below 128 are lowered: "MAP.SIT" matches "map.sit", but a non-Latin
        // capital must match exactly.
        if (x.unicode() < 128)
            x = x.toLower();
        if (y.unicode() < 128)
            y = y.toLower();
        if (x != y)
            return false;
    }
    return true;
}

// A layer by its number; a classifier whose layers are not numbered 1..count is also reachable by
// position, so that walking 1..Count() visits every layer.
const kit::ClassifierLayer *layerOf(TMapView *view, int number) {
    const kit::MapDocument *doc = docOf(view);
    if (!doc)
        return nullptr;
    const auto &layers = doc->classifier().layers;
    // A layer whose number equals the argument wins; only when no layer has that number is the
    // argument taken as a position. With layers numbered 0, 5, 7: 5 finds the second layer by
    // number, while 1 finds the first layer by position.
    for (const kit::ClassifierLayer &l : layers)
        if (l.number == number)
            return &l;
    if (number < 1 || number > int(layers.size()))
        return nullptr;
    return &layers[size_t(number - 1)];
}

// The kinds of a layer in the classifier's order.
std::vector<const kit::ClassifierKind *> kindsOf(TMapView *view, int layerNumber) {
    std::vector<const kit::ClassifierKind *> out;
    const kit::ClassifierLayer *layer = layerOf(view, layerNumber);
    if (!layer)
        return out;
    // Kinds are matched on the found layer's own number, not on the argument, so a layer reached
    // by position still lists its kinds. The layer being non-null means the document is non-null
    // here.
    for (const kit::ClassifierKind &k : docOf(view)->classifier().kinds)
        if (k.layer == layer->number)
            out.push_back(&k);
    return out;
}

} // namespace

// --- sites ---------------------------------------------------------------------------------------

int TMapSites::Count() const {
    const kit::MapDocument *doc = docOf(view_);
    return doc ? doc->siteCount() : 0;
}

int TMapSites::Append(const QString &fileName) {
    kit::MapDocument *doc = docOf(view_);
    if (!doc || fileName.isEmpty())
        return 0;
    // The name is resolved through the view's MapFolderPath() before the document opens it; only a
    // result above 0 repaints, and any other result is passed back unchanged.
    const QString path = view_->MapFolderPath(fileName);
    const int n = doc->appendSite(toPath(path));
    if (n > 0)
        view_->Repaint();
    return n;
}

void TMapSites::Preload(const QStringList &fileNames) {
    kit::MapDocument *doc = docOf(view_);
    if (!doc)
        return;
    std::vector<std::string> paths;
    // Empty names are skipped; the rest are resolved the same way Append() resolves them.
    for (const QString &name : fileNames)
        if (!name.isEmpty())
            paths.push_back(toPath(view_->MapFolderPath(name)));
    doc->preloadSites(paths);
}

void TMapSites::Delete(const QString &fileName) {
    kit::MapDocument *doc = docOf(view_);
    if (!doc)
        return;
    // Sites run 1..siteCount(). The argument is not resolved through MapFolderPath(), so it has to
    // match the full path FileName() returns; only the first match is removed, by that site's own
    // stored path.
    for (int i = 1; i <= doc->siteCount(); ++i)
        if (sameNameLatin(FileName(i), fileName)) {
            doc->removeSite(doc->site(i)->path());
            view_->Repaint();
            return;
        }
}

QString TMapSites::FileName(int site) const {
    const kit::MapDocument *doc = docOf(view_);
    // A missing site, or no document, gives an empty string instead of a path.
    const kit::MapFile *map = doc ? doc->site(site) : nullptr;
    return map ? fromPath(map->path()) : QString();
}

QString TMapSites::Name(int site) const {
    const kit::MapDocument *doc = docOf(view_);
    const kit::MapFile *map = doc ? doc->site(site) : nullptr;
    return map ? QString::fromStdString(map->name()) : QString();
}

bool TMapSites::Shown(int site) const {
    const kit::MapDocument *doc = docOf(view_);
    // The site's existence is checked before its visibility is asked for.
    return doc && doc->site(site) && doc->siteShown(site);
}

void TMapSites::SetShown(int site, bool shown) {
    kit::MapDocument *doc = docOf(view_);
    // Nothing is set and nothing is repainted for a site number that does not exist.
    if (doc && doc->site(site)) {
        doc->setSiteShown(site, shown);
        view_->Repaint();
    }
}

// --- matrices and rasters ------------------------------------------------------------------------

namespace {
std::vector<kit::ImageLayer> *imagesOf(TMapView *view, bool matrices) {
    kit::MapDocument *doc = docOf(view);
    if (!doc)
        return nullptr;
    // matrices_ chooses between the document's two image vectors; the returned pointer points into
    // the document itself.
    return matrices ? &doc->matrices() : &doc->rasters();
}
} // namespace

int TMapImages::Count() const {
    const auto *list = imagesOf(view_, matrices_);
    return list ? int(list->size()) : 0;
}

int TMapImages::Append(const QString &fileName) {
    auto *list = imagesOf(view_, matrices_);
    if (!list || fileName.isEmpty())
        return 0;
    const QString path = view_->MapFolderPath(fileName);
    // The duplicate check compares resolved paths exactly, with case, and returns the existing
    // 1-based number without reading the file again.
    for (size_t i = 0; i < list->size(); ++i)
        if (fromPath((*list)[i].path) == path)
            return int(i) + 1; // already attached
    kit::ImageLayer layer;
    // A file that cannot be probed leaves the list unchanged.
    if (!kit::probeImageLayer(toPath(path), matrices_, layer))
        return 0;
    list->push_back(layer);
    view_->Repaint();
    // The new number is the size after the push: with two layers attached, the new one is 3.
    return int(list->size());
}

QString TMapImages::Name(int number) const {
    const auto *list = imagesOf(view_, matrices_);
    if (!list || number < 1 || number > int(list->size()))
        return {};
    return fromPath((*list)[size_t(number - 1)].path);
}

void TMapImages::Delete(const QString &name) {
    auto *list = imagesOf(view_, matrices_);
    if (!list)
        return;
    for (auto it = list->begin(); it != list->end(); ++it)
        if (fromPath(it->path).compare(name, Qt::CaseInsensitive) == 0) {
            list->erase(it);
            view_->Repaint();
            return;
        }
}

// --- sheets --------------------------------------------------------------------------------------

int TMapLists::Count() const {
    const kit::MapDocument *doc = docOf(view_);
    // Only the main map's sheets are counted.
    return doc ? int(doc->main().sheets().size()) : 0;
}

QString TMapLists::Name(int sheet) const {
    const kit::MapDocument *doc = docOf(view_);
    if (!doc || sheet < 1 || sheet > Count())
        return {};
    return QString::fromStdString(doc->main().sheets()[size_t(sheet - 1)].name);
}

int TMapLists::ObjectCount(int sheet) const {
    const kit::MapDocument *doc = docOf(view_);
    if (!doc || sheet < 1 || sheet > Count())
        return 0;
    return doc->main().sheets()[size_t(sheet - 1)].objectCount;
}

int TMapLists::TotalObjectCount() const {
    int total = 0;
    // Sums ObjectCount() over 1..Count(), and each call fetches the document again.
    for (int i = 1; i <= Count(); ++i)
        total += ObjectCount(i);
    return total;
}

// --- classifier layers and semantics -------------------------------------------------------------

int TMapLayers::Count() const {
    const kit::MapDocument *doc = docOf(view_);
    // This is also the upper bound for position lookups in layerOf().
    return doc ? int(doc->classifier().layers.size()) : 0;
}

QString TMapLayers::Name(int layer) const {
    const kit::ClassifierLayer *l = layerOf(view_, layer);
    return l ? QString::fromStdString(l->name) : QString();
}

int TMapLayers::KindCount(int layer) const {
    // kindsOf() builds a new vector on each call, so each kind accessor walks the whole kind list.
    return int(kindsOf(view_, layer).size());
}

QString TMapLayers::KindName(int layer, int kind) const {
    const auto kinds = kindsOf(view_, layer);
    // kind is the 1-based position among this layer's kinds in classifier order, not a kind code.
    return kind >= 1 && kind <= int(kinds.size()) ? QString::fromStdString(kinds[size_t(kind - 1)]->name)
                                                  : QString();
}

int TMapLayers::KindLocal(int layer, int kind) const {
    const auto kinds = kindsOf(view_, layer);
    return kind >= 1 && kind <= int(kinds.size()) ? kinds[size_t(kind - 1)]->local : 0;
}

int TMapLayers::KindExcode(int layer, int kind) const {
    const auto kinds = kindsOf(view_, layer);
    return kind >= 1 && kind <= int(kinds.size()) ? kinds[size_t(kind - 1)]->excode : 0;
}

int TMapSemantics::Count() const {
    const kit::MapDocument *doc = docOf(view_);
    return doc ? int(doc->classifier().semantics.size()) : 0;
}

int TMapSemantics::Code(int number) const {
    const kit::MapDocument *doc = docOf(view_);
    // number is a position in the classifier's list; NameByCode() and TypeByCode() look up by code
    // instead.
    if (!doc || number < 1 || number > Count())
        return 0;
    return doc->classifier().semantics[size_t(number - 1)].code;
}

QString TMapSemantics::Name(int number) const {
    const kit::MapDocument *doc = docOf(view_);
    if (!doc || number < 1 || number > Count())
        return {};
    return QString::fromStdString(doc->classifier().semantics[size_t(number - 1)].name);
}

QString TMapSemantics::NameByCode(int code) const {
    const kit::MapDocument *doc = docOf(view_);
    const kit::ClassifierSemantic *s = doc ? doc->classifier().semantic(code) : nullptr;
    return s ? QString::fromStdString(s->name) : QString();
}

int TMapSemantics::TypeByCode(int code) const {
    const kit::MapDocument *doc = docOf(view_);
    const kit::ClassifierSemantic *s = doc ? doc->classifier().semantic(code) : nullptr;
    // -1 covers both a missing document and an unknown code, so 0 stays a real type.
    return s ? s->type : -1;
}

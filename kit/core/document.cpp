/*
 * Keeps the map document: the main map as site 0, user maps after it, a registry of live documents
 * that the C handles check, and the path helpers the site lookups share. Names are made absolute
 * and cleaned before they are compared. appendSite also knows a file reached through a link, while
 * removeSite matches Latin letters without regard to case. preloadSites opens files in parallel
 * beforehand, so appendSite can take a ready opening from preloaded_ instead of opening the file
 * itself.
 */
#include "document.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

namespace kit {

namespace {

// The constructor inserts and the destructor erases, so isLive answers only for documents that
// exist now.
std::unordered_set<const MapDocument *> &liveDocuments() {
    static std::unordered_set<const MapDocument *> live;
    return live;
}

// A relative name is taken against the current folder, and cleaning drops "." and ".." parts, so
// "maps/../a.sit" and "a.sit" give the same string.
std::string absolutePath(const std::string &path) {
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath()).toStdString();
}

// Whether two paths name one file: under the same name, or under another (a link, a folder reached
// through a link).
bool sameFile(const std::string &a, const std::string &b) {
    if (a == b)
        return true;
    std::error_code error;
    // equivalent() reports an error when either path does not exist, and that counts as not the
    // same file.
    return std::filesystem::equivalent(a, b, error) && !error;
}

// Latin letters compare without regard to case; every other character must match exactly.
bool equalAsciiNoCase(const std::string &a, const std::string &b) {
    // Only single bytes A–Z are folded, so non-Latin letters in UTF-8 that differ in case do not
    // match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// An empty reference gives an empty path. For the map "/data/maps/a.sit", the reference
// "../rsc/k.rsc" resolves to "/data/rsc/k.rsc".
std::string resolveClassifierPath(const std::string &mapPath, const std::string &classifierPath) {
    if (classifierPath.empty())
        return {};
    const QString rsc = QString::fromStdString(classifierPath);
    if (QFileInfo(rsc).isAbsolute())
        return QDir::cleanPath(rsc).toStdString();
    // A relative reference is relative to the map's own folder, so maps and classifier move together.
    const QDir dir = QFileInfo(QString::fromStdString(mapPath)).absoluteDir();
    return QDir::cleanPath(dir.absoluteFilePath(rsc)).toStdString();
}

MapDocument::MapDocument() {
    liveDocuments().insert(this);
}
MapDocument::~MapDocument() {
    liveDocuments().erase(this);
}
bool MapDocument::isLive(const MapDocument *doc) {
    return doc && liveDocuments().count(doc) > 0;
}

std::unique_ptr<MapDocument> MapDocument::open(const std::string &path) {
    auto map = MapFile::open(path);
    if (!map)
        return nullptr;
    std::shared_ptr<Classifier> rsc;
    // A map that names no classifier gets an empty one, while a named classifier that cannot be
    // loaded fails the whole open.
    if (map->classifierPath().empty()) {
        rsc = std::make_shared<Classifier>();
    } else {
        rsc = loadClassifier(resolveClassifierPath(map->path(), map->classifierPath()));
        if (!rsc)
            return nullptr;
    }
    // Plain new, because the constructor is private and make_unique cannot reach it.
    std::unique_ptr<MapDocument> doc(new MapDocument());
    doc->classifier_ = std::move(rsc);
    doc->sites_.push_back(Site{std::move(map), true});
    return doc;
}

MapFile *MapDocument::site(int number) const {
    if (number < 0 || number >= int(sites_.size()))
        return nullptr;
    return sites_[size_t(number)].map.get();
}

bool MapDocument::siteShown(int number) const {
    return number >= 0 && number < int(sites_.size()) && sites_[size_t(number)].shown;
}

void MapDocument::setSiteShown(int number, bool shown) {
    if (number >= 0 && number < int(sites_.size()))
        sites_[size_t(number)].shown = shown;
}

// Unlike appendSite, only the exact absolute string is compared, not links; site 0 is searched
// too, so the main map's own name gives 0.
int MapDocument::findSite(const std::string &path) const {
    if (path.empty())
        return -1;
    const std::string abs = absolutePath(path);
    for (size_t i = 0; i < sites_.size(); ++i)
        if (sites_[i].map->path() == abs)
            return int(i);
    return -1;
}

int MapDocument::appendSite(const std::string &path) {
    if (path.empty())
        return 0;
    const std::string abs = absolutePath(path);
    // The search starts at 1 because 0 means failure; the main map's file is handled below, and if
    // it is already attached as a user map, that user map is found here first.
    for (size_t i = 1; i < sites_.size(); ++i)
        if (sameFile(sites_[i].map->path(), abs))
            return int(i);
    if (sameFile(main().path(), abs)) {
        // The new site shares site 0's shared_ptr, so the file is opened only once in the
        // document.
        sites_.push_back(Site{sites_[0].map, true});
        return int(sites_.size()) - 1;
    }
    std::unique_ptr<MapFile> map;
    // The match is by exact absolute path, and a taken file leaves preloaded_, so it is attached
    // only once.
    const auto ready = std::find_if(preloaded_.begin(), preloaded_.end(),
                                    [&](const std::unique_ptr<MapFile> &m) { return m && m->path() == abs; });
    if (ready != preloaded_.end()) {
        map = std::move(*ready);
        preloaded_.erase(ready);
    } else {
        map = MapFile::open(abs);
    }
    if (!map)
        return 0;
    sites_.push_back(Site{std::move(map), true});
    return int(sites_.size()) - 1;
}

void MapDocument::preloadSites(const std::vector<std::string> &paths) {
    // Openings left unattached by an earlier call are let go first; empty names, duplicates and
    // files already attached under any name (site 0 included) are not opened.
    preloaded_.clear();
    std::vector<std::string> wanted;
    for (const std::string &path : paths) {
        if (path.empty())
            continue;
        const std::string abs = absolutePath(path);
        const bool attached = std::any_of(sites_.begin(), sites_.end(),
                                          [&](const Site &s) { return sameFile(s.map->path(), abs); });
        if (!attached && std::find(wanted.begin(), wanted.end(), abs) == wanted.end())
            wanted.push_back(abs);
    }
    const int count = int(wanted.size());
    if (count == 0)
        return;
    std::vector<std::unique_ptr<MapFile>> opened =
        MapFile::openAll(wanted, QThreadPool::globalInstance()->maxThreadCount());
    // openAll gives null for files it could not open; those are dropped, and appendSite later
    // tries them again itself.
    for (auto &m : opened)
        if (m)
            preloaded_.push_back(std::move(m));
}

int MapDocument::appendSite(std::unique_ptr<MapFile> map) {
    if (!map)
        return 0;
    // A file already attached returns its site number, and the map handed in is destroyed when the
    // call returns.
    for (size_t i = 1; i < sites_.size(); ++i)
        if (sites_[i].map->path() == map->path())
            return int(i);
    sites_.push_back(Site{std::move(map), true});
    return int(sites_.size()) - 1;
}

bool MapDocument::removeSite(const std::string &path) {
    if (path.empty())
        return false;
    const std::string abs = absolutePath(path);
    for (size_t i = 1; i < sites_.size(); ++i) {
        const std::string &p = sites_[i].map->path();
        // Both the name as given and its absolute form are tried, so a relative name or one
        // differing only in Latin letter case still matches.
        if (equalAsciiNoCase(p, path) || equalAsciiNoCase(p, abs)) {
            sites_.erase(sites_.begin() + std::ptrdiff_t(i));
            return true;
        }
    }
    return false;
}

bool MapDocument::removeSite(int number) {
    // Site 0 is refused, so the main map always stays.
    if (number < 1 || number >= int(sites_.size()))
        return false;
    sites_.erase(sites_.begin() + number);
    return true;
}

Frame MapDocument::frame() const {
    return main().frame();
}

Frame MapDocument::shownFrame() const {
    // The main map's frame is always included, whatever its shown flag; user maps add their drawn
    // frames only while shown.
    Frame f = main().frame();
    for (size_t i = 1; i < sites_.size(); ++i)
        if (sites_[i].shown)
            f.include(sites_[i].map->drawnFrame());
    return f;
}

} // namespace kit

// Map files (sites) and the map document a view shows.
#pragma once

#include "mapfile.h"
#include "model.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// A raster (".rsw") or matrix (".mtw", ".mtr") attached to a document; read through GDAL when drawn.
struct ImageLayer {
    std::string path; // its name in the lists is the full path
    Frame frame;
    bool matrix = false;
};

struct Site {
    // The main map's own file attached as a user map is the main map's opening, shared: a file is
    // opened once in a document, so that a change through one site never waits for another.
    std::shared_ptr<MapFile> map;
    bool shown = true;
};

// What a map view shows: the main map (site 0), its user maps (sites 1..N in attach order),
// matrices and rasters, and the main map's classifier.
class MapDocument {
public:
    ~MapDocument();
    MapDocument(const MapDocument &) = delete;
    MapDocument &operator=(const MapDocument &) = delete;
    // Is this a document that exists now? (Handles of the C API check it before use.)
    static bool isLive(const MapDocument *doc);

    // Opens a main map with its classifier; nullptr when the map or its classifier cannot be read.
    static std::unique_ptr<MapDocument> open(const std::string &path);

    MapFile &main() const { return *sites_[0].map; }
    const Classifier &classifier() const { return *classifier_; }
    std::shared_ptr<const Classifier> classifierPtr() const { return classifier_; }

    int siteCount() const { return int(sites_.size()) - 1; } // user maps, site 0 not counted
    MapFile *site(int number) const;                         // 0..siteCount(), nullptr outside
    bool siteShown(int number) const;
    void setSiteShown(int number, bool shown);
    int findSite(const std::string &path) const; // site number by file name, -1 when absent

    // Attaches a user map as the last site; an already attached file (under any name: a link is the
    // file it links to) returns its number. The main map's own file becomes a site of the main map's
    // opening. 0 on failure.
    int appendSite(const std::string &path);
    int appendSite(std::unique_ptr<MapFile> map);
    // Opens map files at once on the thread pool, for appendSite() to attach in the caller's order:
    // a region of many files opens in about the time of its largest one. Files already open in the
    // document or unreadable are left out (appendSite() then fails for them as it always did); what an
    // earlier call left unattached is let go.
    void preloadSites(const std::vector<std::string> &paths);
    // Detaches the first site whose file name equals the name (Latin letters without regard to case).
    // Site 0, the main map, is never detached.
    bool removeSite(const std::string &path);
    bool removeSite(int number);

    std::vector<ImageLayer> &rasters() { return rasters_; }
    std::vector<ImageLayer> &matrices() { return matrices_; }
    const std::vector<ImageLayer> &rasters() const { return rasters_; }
    const std::vector<ImageLayer> &matrices() const { return matrices_; }

    Frame frame() const; // the main map's frame
    // The main map's frame joined with the drawn frames of the shown user maps: what a picture of the
    // document must span.
    Frame shownFrame() const;

private:
    MapDocument();
    std::vector<Site> sites_;
    std::shared_ptr<const Classifier> classifier_;
    std::vector<ImageLayer> rasters_, matrices_;
    std::vector<std::unique_ptr<MapFile>> preloaded_;
};

// Classifier files (JSON).
std::shared_ptr<Classifier> loadClassifier(const std::string &path); // nullptr when unreadable
// Replaces the file whole; false, with the old file untouched, when it cannot be written.
bool saveClassifier(const Classifier &rsc, const std::string &path);

// The classifier file a map refers to: a relative reference is taken from the map's own folder.
std::string resolveClassifierPath(const std::string &mapPath, const std::string &classifierPath);

} // namespace kit

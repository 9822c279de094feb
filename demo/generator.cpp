/*
 * Lays out the Maps, DATA and Materials paths, checks the built-in name lists, builds the region
 * for the variant and writes the classifier. It then writes the map files, whose object keys feed
 * the databases, followed by files, auxiliary maps and deployment. The first failing step returns
 * with its message in Result.error.
 */
#include "generator.h"

#include "writers.h"

#include "kit/core/document.h"

#include <QDir>

// The name lists are built into the library; a static library has to register them itself.
static void initNameLists() {
    Q_INIT_RESOURCE(names);
}

namespace demo {

Result generateRegion(const QString &folder, Variant variant) {
    initNameLists();
    Result result;
    Paths p;
    p.program = QDir(folder).absolutePath() + "/";
    p.maps = p.program + "Maps/200000/";
    p.data = p.maps + "DATA/";
    p.materials = p.program + "Materials/";
    if (!QDir().mkpath(p.maps) || !QDir().mkpath(p.data)) {
        result.error = "cannot create " + p.maps;
        return result;
    }
    // Fewer than 20 town names means the resource was not registered or read, so the run stops
    // before any file is written.
    if (nameList("towns.txt").size() < 20) {
        result.error = "the name lists are missing";
        return result;
    }
    const Region region = buildRegion(variant);
    if (!kit::saveClassifier(makeClassifier(), p.classifierFile().toStdString())) {
        result.error = "cannot write " + p.classifierFile();
        return result;
    }
    Keys keys;
    if (!writeMaps(region, p, keys, result))
        return result;
    if (!writeDatabases(region, p, keys, result.error) || !writeFiles(region, p, result.error) ||
        !writeAuxiliaryMaps(region, p, result.error) || !writeDeployment(p, result.error))
        return result;
    result.ok = true;
    return result;
}

} // namespace demo

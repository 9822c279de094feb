// A map file read as another GIS program reads it, through GDAL's vector API: every layer GDAL lists,
// every feature with its fields and whether its geometry is valid, and every message GDAL gives on
// the way. Header-only: the tests that use it link GDAL themselves.
#pragma once

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace support {

struct GdalFeature {
    QString layer;
    long long fid = 0;
    bool hasGeometry = false;
    bool valid = true;
    std::map<QString, QString> fields;
};

struct GdalRead {
    bool opened = false;
    QStringList layers;
    QStringList messages; // warnings and errors, but the one about the file's extension
    std::vector<GdalFeature> features;

    std::vector<const GdalFeature *> of(const QString &layer) const {
        std::vector<const GdalFeature *> out;
        for (const GdalFeature &f : features)
            if (f.layer == layer)
                out.push_back(&f);
        return out;
    }
};

inline GdalRead readWithGdal(const QString &path) {
    GdalRead r;
    GDALAllRegister();
    CPLPushErrorHandlerEx(
        [](CPLErr level, CPLErrorNum, const char *msg) {
            auto *read = static_cast<GdalRead *>(CPLGetErrorHandlerUserData());
            // Map files are named ".sit", not ".gpkg": GDAL says so, and reads them all the same.
            if (level >= CE_Warning && !QString::fromUtf8(msg).contains("non conformant file extension"))
                read->messages << QString::fromUtf8(msg);
        },
        &r);
    GDALDatasetH ds =
        GDALOpenEx(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (ds) {
        r.opened = true;
        for (int i = 0; i < GDALDatasetGetLayerCount(ds); ++i) {
            OGRLayerH layer = GDALDatasetGetLayer(ds, i);
            const QString name = QString::fromUtf8(OGR_L_GetName(layer));
            r.layers << name;
            OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
            OGR_L_ResetReading(layer);
            while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
                GdalFeature g;
                g.layer = name;
                g.fid = OGR_F_GetFID(f);
                if (OGRGeometryH geom = OGR_F_GetGeometryRef(f)) {
                    g.hasGeometry = true;
                    g.valid = OGR_G_IsValid(geom);
                }
                for (int k = 0; k < OGR_FD_GetFieldCount(defn); ++k)
                    g.fields[QString::fromUtf8(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, k)))] =
                        QString::fromUtf8(OGR_F_GetFieldAsString(f, k));
                r.features.push_back(std::move(g));
                OGR_F_Destroy(f);
            }
        }
        GDALClose(ds);
    }
    CPLPopErrorHandler();
    return r;
}

// What another GIS program would complain of in a map file: GDAL's messages and the features whose
// geometry is invalid, one a line; empty when it reads the file cleanly.
inline QString gdalComplaints(const QString &path) {
    const GdalRead r = readWithGdal(path);
    if (!r.opened)
        return QStringLiteral("GDAL cannot open ") + path;
    QStringList out = r.messages;
    for (const GdalFeature &f : r.features)
        if (!f.valid)
            out << QStringLiteral("invalid geometry: %1 %2").arg(f.layer).arg(f.fid);
    return out.join('\n');
}

} // namespace support

/*
 * Holds what a map file looks like on disk and how that is recognised when it opens. kSchema makes
 * a new file: the GeoPackage tables, the objects table and the kit's side tables keyed by the
 * object's fid. kKeyIndexes adds the indexes those side tables are read by. readDescription reads
 * the map's settings from the key/value rows of kit_map. hasMapTables and hasRowIdColumns decide
 * whether a database is a map at all and which of the two side-table forms it has.
 */
#include "maplayout.h"
#include "sqlitedb.h"

#include <algorithm>

namespace kit::layout {

// The side tables here all get an id INTEGER PRIMARY KEY, the form that hasRowIdColumns tests for.
// Only objects is registered as a geometry table; the three side tables are listed in
// gpkg_contents as attributes.
const char *const kSchema = R"SQL(
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10300;
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', 'undefined cartesian coordinate reference system'),
  ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', 'undefined geographic coordinate reference system'),
  ('WGS 84 geodetic', 4326, 'EPSG', 4326,
   'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]]',
   'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid');
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE,
  description TEXT DEFAULT '', last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
CREATE TABLE objects (
  fid INTEGER PRIMARY KEY NOT NULL, geom GEOMETRY, excode INTEGER NOT NULL, local INTEGER NOT NULL,
  metric_kind INTEGER NOT NULL, sheet INTEGER NOT NULL, halign INTEGER NOT NULL DEFAULT 0,
  is_text INTEGER NOT NULL DEFAULT 0, draw_local INTEGER);
CREATE TABLE kit_semantics (
  id INTEGER PRIMARY KEY, fid INTEGER NOT NULL, seq INTEGER NOT NULL, code INTEGER NOT NULL, value TEXT NOT NULL);
CREATE TABLE kit_texts (
  id INTEGER PRIMARY KEY, fid INTEGER NOT NULL, subject INTEGER NOT NULL, text TEXT NOT NULL,
  valign INTEGER NOT NULL);
CREATE TABLE kit_drawing (
  id INTEGER PRIMARY KEY, fid INTEGER NOT NULL, seq INTEGER NOT NULL, code INTEGER NOT NULL, params BLOB NOT NULL);
CREATE TABLE kit_map (key TEXT NOT NULL PRIMARY KEY, value BLOB);
CREATE TABLE kit_sheets (number INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO gpkg_geometry_columns VALUES ('objects', 'geom', 'GEOMETRY', -1, 0, 0);
INSERT INTO gpkg_contents (table_name, data_type, description) VALUES
  ('kit_semantics', 'attributes', 'Семантики об''єктів'),
  ('kit_texts', 'attributes', 'Підписи текстових об''єктів'),
  ('kit_drawing', 'attributes', 'Власні знаки об''єктів');
)SQL";

// IF NOT EXISTS lets this run on a file that already has the indexes. Indexing by (fid, seq) or
// (fid, subject) finds one object's rows by its key and in their order.
const char *const kKeyIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS kit_semantics_key ON kit_semantics (fid, seq);
CREATE INDEX IF NOT EXISTS kit_texts_key ON kit_texts (fid, subject);
CREATE INDEX IF NOT EXISTS kit_drawing_key ON kit_drawing (fid, seq);
)SQL";

// Reads every row of kit_map and ignores keys it does not know. A setting whose key is absent
// keeps whatever value out already held.
bool readDescription(sql::Database &db, Description &out) {
    sql::Statement st(db.handle(), "SELECT key, value FROM kit_map");
    if (!st.ok())
        return false;
    // A file without a format row of 1 or more is not taken as a map, whatever else kit_map holds.
    bool haveFormat = false;
    double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;
    bool frameValid = false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const std::string key = st.text(0);
        if (key == "format")
            haveFormat = st.integer(1) >= 1;
        else if (key == "name")
            out.name = st.text(1);
        else if (key == "scale")
            out.scale = st.integer(1);
        else if (key == "classifier")
            out.classifier = st.text(1);
        else if (key == "projection") {
            // The blob is copied into the 32-byte array after the array is zeroed. A 20-byte blob
            // leaves the last 12 bytes zero, a 40-byte blob is cut to its first 32, and a null
            // blob leaves all 32 zero.
            size_t n = 0;
            const uint8_t *p = st.blob(1, n);
            out.projection.fill(0);
            if (p)
                std::copy_n(p, std::min(n, out.projection.size()), out.projection.begin());
        } else if (key == "coordinate_system")
            out.coordinateSystem = st.integer(1);
        else if (key == "datum")
            out.datum = st.integer(1);
        else if (key == "frame_x1")
            fx1 = st.real(1);
        else if (key == "frame_y1")
            fy1 = st.real(1);
        else if (key == "frame_x2")
            fx2 = st.real(1);
        else if (key == "frame_y2")
            fy2 = st.real(1);
        else if (key == "frame_valid")
            frameValid = st.integer(1) != 0;
        else if (key == "next_key")
            out.nextKey = st.int64(1);
    }
    // Fails when stepping stopped on an error rather than at the end, when the format row is
    // missing, or when the scale is not above zero. For example, a kit_map without a scale row,
    // with out.scale left at 0, returns false.
    if (rc != SQLITE_DONE || !haveFormat || out.scale <= 0)
        return false;
    // The corners become the frame only when frame_valid is nonzero. Otherwise the frame stays
    // Frame{}, even if all four corners were read.
    out.frame = Frame{};
    if (frameValid) {
        out.frame.include(PointD{fx1, fy1});
        out.frame.include(PointD{fx2, fy2});
    }
    return true;
}

// kit_map and kit_sheets are checked only as tables, while objects and the side tables are checked
// by their named columns. The side tables' id column is not required, so a file in the earlier
// form still passes.
bool hasMapTables(sql::Database &db) {
    for (const char *t :
         {"gpkg_spatial_ref_sys", "gpkg_contents", "gpkg_geometry_columns", "kit_map", "kit_sheets"})
        if (!db.hasTable(t))
            return false;
    return db.hasColumns("objects", {"fid", "geom", "excode", "local", "metric_kind", "sheet", "halign",
                                     "is_text", "draw_local"}) &&
           db.hasColumns("kit_semantics", {"fid", "seq", "code", "value"}) &&
           db.hasColumns("kit_texts", {"fid", "subject", "text", "valign"}) &&
           db.hasColumns("kit_drawing", {"fid", "seq", "code", "params"});
}

// True only when all three side tables have an id column. A file that has it in only some of them
// counts as the earlier form.
bool hasRowIdColumns(sql::Database &db) {
    return db.hasColumns("kit_semantics", {"id"}) && db.hasColumns("kit_texts", {"id"}) &&
           db.hasColumns("kit_drawing", {"id"});
}

} // namespace kit::layout

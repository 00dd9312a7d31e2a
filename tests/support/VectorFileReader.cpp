/*
 * Copies a vector file through OGR into plain structs that tests can query once the dataset is
 * closed. The reader walks layers, then features, turning set fields into text and flattening
 * geometries into one vertex list. Lookups by field name or geometry type then work on those
 * copies alone.
 */
#include "VectorFileReader.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>

namespace firepoint::testing {
namespace {

void appendVertices(OGRGeometryH geometry, FeatureRead& feature) {
    const int points = OGR_G_GetPointCount(geometry);
    for (int i = 0; i < points; ++i) {
        feature.vertices.push_back({OGR_G_GetX(geometry, i), OGR_G_GetY(geometry, i), OGR_G_GetZ(geometry, i)});
    }
}

}  // namespace

std::string FeatureRead::field(const std::string& name) const {
    const auto found = fields.find(name);
    if (found != fields.end()) return found->second;
    // As OGR looks fields up: KML readers call "name" "Name".
    for (const auto& [key, value] : fields) {
        // Keys are visited in sorted order, so with both "NAME" and "Name" present, asking for
        // "name" gives the text of "NAME".
        if (EQUAL(key.c_str(), name.c_str())) return value;
    }
    return "(null)";
}

// The pointers refer into `features`, so they hold only while this object lives and that vector is
// not changed.
std::vector<const FeatureRead*> VectorFileRead::ofType(OGRwkbGeometryType type) const {
    std::vector<const FeatureRead*> found;
    for (const FeatureRead& feature : features) {
        if (feature.geometry == type) found.push_back(&feature);
    }
    return found;
}

VectorFileRead readVectorFile(const std::filesystem::path& path) {
    VectorFileRead file;
    GDALAllRegister();
    // Set before opening so that the GPX driver sees it; the option stays set for the whole
    // process.
    CPLSetConfigOption("GPX_ELE_AS_25D", "YES");
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr) return file;
    file.opened = true;
    file.driver = GDALGetDriverShortName(GDALGetDatasetDriver(dataset));
    for (int l = 0; l < GDALDatasetGetLayerCount(dataset); ++l) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset, l);
        // A GeoPackage's styles for QGIS are no features of the file.
        if (std::string(OGR_L_GetName(layer)) == "layer_styles") continue;
        file.layers.emplace_back(OGR_L_GetName(layer));
        OGR_L_ResetReading(layer);
        while (OGRFeatureH source = OGR_L_GetNextFeature(layer)) {
            FeatureRead feature;
            feature.layer = file.layers.back();
            for (int i = 0; i < OGR_F_GetFieldCount(source); ++i) {
                if (!OGR_F_IsFieldSetAndNotNull(source, i)) continue;
                // A repeated field name within a feature keeps the last value.
                feature.fields[OGR_Fld_GetNameRef(OGR_F_GetFieldDefnRef(source, i))] =
                    OGR_F_GetFieldAsString(source, i);
            }
            if (OGRGeometryH geometry = OGR_F_GetGeometryRef(source)) {
                // Flattening drops the Z flag: wkbPoint25D becomes wkbPoint, so `ofType(wkbPoint)`
                // also finds points with heights.
                feature.geometry = wkbFlatten(OGR_G_GetGeometryType(geometry));
                const int parts = OGR_G_GetGeometryCount(geometry);
                // A polygon's sub-geometries are rings, not parts, so `parts` stays 1. A
                // multi-line of 3 and 2 points gives `parts` 2 and 5 vertices, without marking
                // where one part ends.
                if (parts > 0 && feature.geometry != wkbPolygon) {
                    feature.parts = parts;
                    for (int p = 0; p < parts; ++p) appendVertices(OGR_G_GetGeometryRef(geometry, p), feature);
                } else {
                    appendVertices(geometry, feature);
                }
            }
            file.features.push_back(std::move(feature));
            // The caller owns each feature from OGR_L_GetNextFeature, while the geometry belongs
            // to the feature, hence the copying first.
            OGR_F_Destroy(source);
        }
    }
    GDALClose(dataset);
    return file;
}

}  // namespace firepoint::testing

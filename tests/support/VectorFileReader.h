#pragma once

#include <ogr_core.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace firepoint::testing {

/// One feature as OGR reads it back.
struct FeatureRead {
    std::string layer;
    /// Every field that is set and not null, as OGR's text of it.
    std::map<std::string, std::string> fields;
    /// The flattened geometry type (wkbPoint, wkbLineString, ...), wkbNone without a geometry.
    OGRwkbGeometryType geometry = wkbNone;
    /// Longitude, latitude, height of every vertex, parts of multi-geometries one after another.
    std::vector<std::array<double, 3>> vertices;
    /// Parts of a multi-geometry; 1 otherwise.
    int parts = 1;

    bool has(const std::string& field) const { return fields.count(field) != 0; }
    /// The field's text, or "(null)" for a field that is null or missing; a name that matches no
    /// field exactly is looked up ignoring letter case, as OGR does.
    std::string field(const std::string& name) const;
};

/// A vector file as OGR reads it back, every feature of every layer in order.
struct VectorFileRead {
    bool opened = false;
    std::string driver;
    std::vector<std::string> layers;
    std::vector<FeatureRead> features;

    /// The features of one geometry type, in order.
    std::vector<const FeatureRead*> ofType(OGRwkbGeometryType type) const;
};

/// Reads `path` with OGR (drivers registered first). GPX heights are read as the points' z.
VectorFileRead readVectorFile(const std::filesystem::path& path);

}  // namespace firepoint::testing

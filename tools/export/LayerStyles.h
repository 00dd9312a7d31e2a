#pragma once

#include <string>
#include <vector>

class GDALDataset;

namespace firepoint::tools {

/// The layers of a route file that get a style of their own, as GIS users open them.
enum class StyledLayer {
    Waypoints,  ///< the route points, by kind
    Route,      ///< the route lines
    Flight,     ///< the whole flight's lines
    Legs,       ///< the legs as flown, by their clearance over the terrain
    /// One layer holding points and lines together (GeoJSON, FlatGeobuf): the points', the
    /// route's and the flight's rules in one style.
    Everything,
};

/// The QGIS style (a QML document of QGIS 3.22) of `layer`: a rule-based renderer, each rule
/// matching the features of one kind ("kind" Actpoint or Waypoint, Route, Flight; legs by their
/// "clearance": unknown, into the terrain, below 30 m, 30 to 60 m, 60 m and more), so that one
/// style fits every layer of a file that holds several geometries: a rule whose features a
/// layer does not have draws nothing there.
std::string layerStyleQml(StyledLayer layer);

/// The name a layer's style is stored under in a GeoPackage's `layer_styles`.
constexpr char kStyleName[] = "firepoint";

/// A GeoPackage table and the style it gets.
struct StyledTable {
    std::string table;
    StyledLayer layer;
};

/// Writes the table `layer_styles` into the open GeoPackage `dataset`, laid out as QGIS lays it
/// out: one default style per table of `tables`, which QGIS applies when it opens the table.
/// Throws `std::runtime_error` when the table cannot be written.
void writeGeoPackageStyles(GDALDataset& dataset, const std::vector<StyledTable>& tables);

}  // namespace firepoint::tools

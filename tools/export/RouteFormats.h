#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "export/LayerStyles.h"

namespace firepoint::tools {

/// The formats a route is written to, chosen by the file's extension; what each one is and does
/// is its row of `routeFormats()`.
enum class RouteFormat {
    GeoJson,
    Kml,
    Gpx,
    GeoPackage,
    MavlinkPlan,
    MavlinkWaypoints,
    Csv,
    FlatGeobuf,
};

/// How a format's file holds a route's points and lines.
enum class FormatLayers {
    /// One layer "route" of any geometry: points, the route line, the flight line (GeoJSON).
    OneCollection,
    /// One layer "route" of any geometry with heights, streamed in the routes' order (FlatGeobuf).
    OneLayerWithHeights,
    /// One table "waypoints" of points; a line has no place among X, Y and Z columns (CSV).
    PointsOnly,
    /// Tables "waypoints", "route", "flight" and, measured against terrain, "legs", one kind of
    /// geometry each, taking rows in any order (GeoPackage).
    Tables,
    /// "waypoints" first, then the lines' layers, which come when every point is written (KML,
    /// GPX).
    PointsThenLines,
    /// No layers: the items of one flight (the MAVLink missions).
    MissionItems,
};

/// Where a format's lines across the antimeridian are cut there, so that a layer's extent is the
/// route's and not the whole globe.
enum class AntimeridianCut {
    Never,
    Always,
    /// Only where its lines are MultiLineStrings: with the whole flight, as a batch writes them.
    WithWholeFlight,
    /// Only in its layers of MultiLineStrings, each piece a part of its own: GPX's tracks, each
    /// piece a track segment; a GPX route is a list of points, and has no parts.
    MultiLineLayers,
};

/// How a format names the fields it carries.
enum class XmlNaming {
    /// Any name as it is.
    None,
    /// Each field is an XML element, named by an XML name (GPX).
    ElementNames,
    /// A field's name is XML attribute text (KML).
    AttributeText,
};

/// A GDAL creation option.
struct FormatOption {
    const char* name;
    const char* value;
};

/// The facts of one output format, from which its writer, the command line's checks and the
/// help are all made.
struct RouteFormatTraits {
    RouteFormat format;
    /// The extensions that choose it, the first its own name (".geojson", then ".json").
    std::array<const char*, 2> extensions;
    /// What the help says of it after its extensions; empty when they say enough.
    const char* description;
    /// The GDAL driver that writes it; null for the MAVLink missions, written here.
    const char* driver;
    std::vector<FormatOption> datasetOptions;
    std::vector<FormatOption> layerOptions;
    FormatLayers layers;
    AntimeridianCut antimeridian;
    /// Whether one file holds many routes; a MAVLink mission holds one flight.
    bool holdsManyRoutes;
    XmlNaming xmlNaming;
    /// Whether a batch's planning threads render its routes as text, joined in order.
    bool joinsText;
    /// Whether its driver's writes are checked by its own library (SQLite), not by ours.
    bool checksOwnWrites;
    /// Whether it gets the `.csvt` and `.prj` beside it that GDAL and QGIS open it with.
    bool typesAndReferenceBeside;
    /// The layer its routes are written to as their points, each point named and with its
    /// attributes (GPX's "route_points": named `<rtept>`s); null where a route is a line.
    const char* routePointsLayer = nullptr;
    /// Whether each point carries a type and a symbol by its kind (GPX's `<type>`, `<sym>`).
    bool pointSymbols = false;
    /// The style QGIS opens the file with: in its `layer_styles` table (a GeoPackage, each
    /// table its own), or in a `.qml` beside it of this layer's style; none for the others. The
    /// files beside take one style, so that a GeoJSON and a CSV of one name share their `.qml`.
    bool stylesInside = false;
    std::optional<StyledLayer> styleBeside;
};

/// Every format, in the order messages list them.
const std::vector<RouteFormatTraits>& routeFormats();

/// The row of `format`.
const RouteFormatTraits& traitsOf(RouteFormat format);

/// The format for `path`'s extension (any letter case), or none for an unknown one.
std::optional<RouteFormat> routeFormatForPath(const std::string& path);

/// Every extension `routeFormatForPath` knows, for messages: ".geojson, .json, ...".
std::string knownRouteExtensions();

/// Whether one file of `format` can hold many routes (the MAVLink missions hold one flight).
bool formatHoldsManyRoutes(RouteFormat format);

/// The formats that hold many routes or those that hold one, by their own extensions, for
/// messages: ".geojson, .kml, .gpx, .gpkg, .csv or .fgb"; ".plan or .waypoints".
std::string routeExtensionsText(bool manyRoutes);

/// The same formats for the help, each with what it is: ".geojson or .json (RFC 7946 GeoJSON),
/// .kml, ...".
std::string routeFormatsHelp(bool manyRoutes);

}  // namespace firepoint::tools

#include "export/RouteFormats.h"

#include <cstring>
#include <stdexcept>

#include "common/CaseFolding.h"

namespace firepoint::tools {

const std::vector<RouteFormatTraits>& routeFormats() {
    static const std::vector<RouteFormatTraits> formats = {
        {/*format=*/RouteFormat::GeoJson,
         /*extensions=*/{".geojson", ".json"},
         /*description=*/"RFC 7946 GeoJSON",
         /*driver=*/"GeoJSON",
         /*datasetOptions=*/{},
         /*layerOptions=*/{{"RFC7946", "YES"}},
         /*layers=*/FormatLayers::OneCollection,
         /*antimeridian=*/AntimeridianCut::Always,
         /*holdsManyRoutes=*/true,
         /*xmlNaming=*/XmlNaming::None,
         /*joinsText=*/true,
         /*checksOwnWrites=*/false,
         /*typesAndReferenceBeside=*/false,
         /*routePointsLayer=*/nullptr,
         /*pointSymbols=*/false,
         /*stylesInside=*/false,
         /*styleBeside=*/StyledLayer::Everything},
        // Heights are above mean sea level; without a mode, viewers clamp the route to the ground.
        {/*format=*/RouteFormat::Kml,
         /*extensions=*/{".kml", nullptr},
         /*description=*/"",
         /*driver=*/"KML",
         /*datasetOptions=*/{{"AltitudeMode", "absolute"}},
         /*layerOptions=*/{},
         /*layers=*/FormatLayers::PointsThenLines,
         /*antimeridian=*/AntimeridianCut::Always,
         /*holdsManyRoutes=*/true,
         /*xmlNaming=*/XmlNaming::AttributeText,
         /*joinsText=*/false,
         /*checksOwnWrites=*/false,
         /*typesAndReferenceBeside=*/false,
         /*routePointsLayer=*/nullptr,
         /*pointSymbols=*/false,
         /*stylesInside=*/false,
         /*styleBeside=*/std::nullopt},
        // The route's attributes as extensions. A route is its named points (GDAL's route points
        // layer); a flight is a track, cut at the antimeridian into one segment per piece, so that
        // no viewer draws it round the world.
        {/*format=*/RouteFormat::Gpx,
         /*extensions=*/{".gpx", nullptr},
         /*description=*/"",
         /*driver=*/"GPX",
         /*datasetOptions=*/{{"GPX_USE_EXTENSIONS", "YES"}},
         /*layerOptions=*/{},
         /*layers=*/FormatLayers::PointsThenLines,
         /*antimeridian=*/AntimeridianCut::MultiLineLayers,
         /*holdsManyRoutes=*/true,
         /*xmlNaming=*/XmlNaming::ElementNames,
         /*joinsText=*/false,
         /*checksOwnWrites=*/false,
         /*typesAndReferenceBeside=*/false,
         /*routePointsLayer=*/"route_points",
         /*pointSymbols=*/true,
         /*stylesInside=*/false,
         /*styleBeside=*/std::nullopt},
        {/*format=*/RouteFormat::GeoPackage,
         /*extensions=*/{".gpkg", nullptr},
         /*description=*/"",
         /*driver=*/"GPKG",
         /*datasetOptions=*/{},
         /*layerOptions=*/{},
         /*layers=*/FormatLayers::Tables,
         /*antimeridian=*/AntimeridianCut::WithWholeFlight,
         /*holdsManyRoutes=*/true,
         /*xmlNaming=*/XmlNaming::None,
         /*joinsText=*/false,
         /*checksOwnWrites=*/true,
         /*typesAndReferenceBeside=*/false,
         /*routePointsLayer=*/nullptr,
         /*pointSymbols=*/false,
         /*stylesInside=*/true,
         /*styleBeside=*/std::nullopt},
        {/*format=*/RouteFormat::MavlinkPlan,
         /*extensions=*/{".plan", nullptr},
         /*description=*/"ground-station plan file",
         /*driver=*/nullptr,
         /*datasetOptions=*/{},
         /*layerOptions=*/{},
         /*layers=*/FormatLayers::MissionItems,
         /*antimeridian=*/AntimeridianCut::Never,
         /*holdsManyRoutes=*/false,
         /*xmlNaming=*/XmlNaming::None,
         /*joinsText=*/false,
         /*checksOwnWrites=*/false,
         /*typesAndReferenceBeside=*/false,
         /*routePointsLayer=*/nullptr,
         /*pointSymbols=*/false,
         /*stylesInside=*/false,
         /*styleBeside=*/std::nullopt},
        {/*format=*/RouteFormat::MavlinkWaypoints,
         /*extensions=*/{".waypoints", nullptr},
         /*description=*/"QGC WPL 110 list",
         /*driver=*/nullptr,
         /*datasetOptions=*/{},
         /*layerOptions=*/{},
         /*layers=*/FormatLayers::MissionItems,
         /*antimeridian=*/AntimeridianCut::Never,
         /*holdsManyRoutes=*/false,
         /*xmlNaming=*/XmlNaming::None,
         /*joinsText=*/false,
         /*checksOwnWrites=*/false,
         /*typesAndReferenceBeside=*/false,
         /*routePointsLayer=*/nullptr,
         /*pointSymbols=*/false,
         /*stylesInside=*/false,
         /*styleBeside=*/std::nullopt},
        // Quotes only where the text needs them: numbers of integer fields stay bare.
        {/*format=*/RouteFormat::Csv,
         /*extensions=*/{".csv", nullptr},
         /*description=*/"the points, with X, Y, Z columns",
         /*driver=*/"CSV",
         /*datasetOptions=*/{},
         /*layerOptions=*/{{"GEOMETRY", "AS_XYZ"}, {"STRING_QUOTING", "IF_NEEDED"}},
         /*layers=*/FormatLayers::PointsOnly,
         /*antimeridian=*/AntimeridianCut::Never,
         /*holdsManyRoutes=*/true,
         /*xmlNaming=*/XmlNaming::None,
         /*joinsText=*/true,
         /*checksOwnWrites=*/false,
         /*typesAndReferenceBeside=*/true,
         /*routePointsLayer=*/nullptr,
         /*pointSymbols=*/false,
         /*stylesInside=*/false,
         /*styleBeside=*/StyledLayer::Everything},
        // Streamed as written, in the routes' order: GDAL's spatial index would sort every feature
        // by place at the end and hold an entry for each in memory until then.
        {/*format=*/RouteFormat::FlatGeobuf,
         /*extensions=*/{".fgb", nullptr},
         /*description=*/"FlatGeobuf",
         /*driver=*/"FlatGeobuf",
         /*datasetOptions=*/{},
         /*layerOptions=*/{{"SPATIAL_INDEX", "NO"}},
         /*layers=*/FormatLayers::OneLayerWithHeights,
         /*antimeridian=*/AntimeridianCut::WithWholeFlight,
         /*holdsManyRoutes=*/true,
         /*xmlNaming=*/XmlNaming::None,
         /*joinsText=*/false,
         /*checksOwnWrites=*/false,
         /*typesAndReferenceBeside=*/false,
         /*routePointsLayer=*/nullptr,
         /*pointSymbols=*/false,
         /*stylesInside=*/false,
         /*styleBeside=*/StyledLayer::Everything},
    };
    return formats;
}

const RouteFormatTraits& traitsOf(RouteFormat format) {
    for (const RouteFormatTraits& traits : routeFormats()) {
        if (traits.format == format) return traits;
    }
    throw std::logic_error("a route format without its traits");
}

std::optional<RouteFormat> routeFormatForPath(const std::string& path) {
    for (const RouteFormatTraits& traits : routeFormats()) {
        for (const char* extension : traits.extensions) {
            if (extension != nullptr && path.size() > std::strlen(extension) &&
                endsWithIgnoringAsciiCase(path, extension)) {
                return traits.format;
            }
        }
    }
    return std::nullopt;
}

std::string knownRouteExtensions() {
    std::string known;
    for (const RouteFormatTraits& traits : routeFormats()) {
        for (const char* extension : traits.extensions) {
            if (extension == nullptr) continue;
            known += known.empty() ? "" : ", ";
            known += extension;
        }
    }
    return known;
}

bool formatHoldsManyRoutes(RouteFormat format) {
    return traitsOf(format).holdsManyRoutes;
}

namespace {

// The formats that hold many routes or one, each as `describe` gives it, joined as a list.
template <typename Describe>
std::string formatList(bool manyRoutes, const char* lastSeparator, Describe describe) {
    std::vector<std::string> items;
    for (const RouteFormatTraits& traits : routeFormats()) {
        if (traits.holdsManyRoutes == manyRoutes) items.push_back(describe(traits));
    }
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? lastSeparator : ", ";
        text += items[i];
    }
    return text;
}

}  // namespace

std::string routeExtensionsText(bool manyRoutes) {
    return formatList(manyRoutes, " or ",
                      [](const RouteFormatTraits& traits) { return std::string(traits.extensions[0]); });
}

std::string routeFormatsHelp(bool manyRoutes) {
    return formatList(manyRoutes, ", ", [](const RouteFormatTraits& traits) {
        std::string text = traits.extensions[0];
        if (traits.extensions[1] != nullptr) text += std::string(" or ") + traits.extensions[1];
        if (*traits.description != '\0') text += std::string(" (") + traits.description + ")";
        return text;
    });
}

}  // namespace firepoint::tools

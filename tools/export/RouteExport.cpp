#include "RouteExport.h"

#include "MavlinkExport.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace firepoint::tools {
namespace {

struct FormatInfo {
    RouteFormat format;
    const char* extension;
    const char* driver;
};

constexpr FormatInfo kFormats[] = {
    {RouteFormat::GeoJson, ".geojson", "GeoJSON"}, {RouteFormat::GeoJson, ".json", "GeoJSON"},
    {RouteFormat::Kml, ".kml", "KML"},             {RouteFormat::Gpx, ".gpx", "GPX"},
    {RouteFormat::GeoPackage, ".gpkg", "GPKG"},
    {RouteFormat::MavlinkPlan, ".plan", nullptr},
    {RouteFormat::MavlinkWaypoints, ".waypoints", nullptr},
};

const char* driverName(RouteFormat format) {
    for (const FormatInfo& info : kFormats) {
        if (info.format == format && info.driver != nullptr) return info.driver;
    }
    return "GeoJSON";
}

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using DatasetPointer = std::unique_ptr<GDALDataset, DatasetCloser>;

[[noreturn]] void failWith(const std::string& what) {
    const std::string reason = CPLGetLastErrorMsg();
    throw std::runtime_error(what + (reason.empty() ? std::string() : ": " + reason));
}

void addField(OGRLayer& layer, const char* name, OGRFieldType type) {
    OGRFieldDefn field(name, type);
    if (layer.CreateField(&field) != OGRERR_NONE) failWith(std::string("cannot create field ") + name);
}

// Every layer has the same attributes, so that GeoJSON can hold points and line in one
// collection and readers see one schema everywhere.
void addRouteFields(OGRLayer& layer) {
    addField(layer, "index", OFTInteger);
    addField(layer, "name", OFTString);
    addField(layer, "kind", OFTString);
    addField(layer, "motionType", OFTInteger64);
    addField(layer, "orbitRadius", OFTReal);
    addField(layer, "orbitTime", OFTInteger64);
    addField(layer, "photoType", OFTString);
}

void setNullable(OGRFeature& feature, const char* field, const std::optional<long long>& value) {
    if (value) {
        feature.SetField(field, static_cast<GIntBig>(*value));
    } else {
        feature.SetFieldNull(feature.GetFieldIndex(field));
    }
}

void setNullable(OGRFeature& feature, const char* field, const std::optional<double>& value) {
    if (value) {
        feature.SetField(field, *value);
    } else {
        feature.SetFieldNull(feature.GetFieldIndex(field));
    }
}

void setNullable(OGRFeature& feature, const char* field, const std::optional<std::string>& value) {
    if (value) {
        feature.SetField(field, value->c_str());
    } else {
        feature.SetFieldNull(feature.GetFieldIndex(field));
    }
}

void addFeature(OGRLayer& layer, OGRFeature& feature, const std::string& what) {
    if (layer.CreateFeature(&feature) != OGRERR_NONE) failWith("cannot write " + what);
}

void writePoints(OGRLayer& layer, const PlannedRoute& route) {
    for (const RoutePoint& point : route.points) {
        OGRFeature feature(layer.GetLayerDefn());
        feature.SetField("index", point.index);
        feature.SetField("name", point.name.c_str());
        feature.SetField("kind", point.kind.c_str());
        setNullable(feature, "motionType", point.motionType);
        setNullable(feature, "orbitRadius", point.orbitRadius);
        setNullable(feature, "orbitTime", point.orbitTime);
        setNullable(feature, "photoType", point.photoType);
        // GPX writes a waypoint's height from its standard "ele" field, not from the geometry.
        if (const int ele = feature.GetFieldIndex("ele"); ele >= 0) feature.SetField(ele, point.place.height);
        OGRPoint place(point.place.longitude, point.place.latitude, point.place.height);
        feature.SetGeometry(&place);
        addFeature(layer, feature, "point \"" + point.name + "\"");
    }
}

void writeLine(OGRLayer& layer, const PlannedRoute& route) {
    OGRFeature feature(layer.GetLayerDefn());
    feature.SetFieldNull(feature.GetFieldIndex("index"));
    feature.SetField("name", (route.mission + " route").c_str());
    feature.SetField("kind", "Route");
    for (const char* field : {"motionType", "orbitRadius", "orbitTime", "photoType"}) {
        feature.SetFieldNull(feature.GetFieldIndex(field));
    }
    OGRLineString line;
    for (const RoutePoint& point : route.points) {
        line.addPoint(point.place.longitude, point.place.latitude, point.place.height);
    }
    feature.SetGeometry(&line);
    addFeature(layer, feature, "the route line");
}

OGRLayer& createLayer(GDALDataset& dataset, const char* name, const OGRSpatialReference& srs,
                      OGRwkbGeometryType type, CSLConstList options) {
    OGRLayer* layer = dataset.CreateLayer(name, const_cast<OGRSpatialReference*>(&srs), type,
                                          const_cast<char**>(options));
    if (layer == nullptr) failWith(std::string("cannot create layer ") + name);
    addRouteFields(*layer);
    return *layer;
}

}  // namespace

std::optional<RouteFormat> routeFormatForPath(const std::string& path) {
    for (const FormatInfo& info : kFormats) {
        const std::size_t length = std::strlen(info.extension);
        if (path.size() > length && EQUAL(path.c_str() + path.size() - length, info.extension)) {
            return info.format;
        }
    }
    return std::nullopt;
}

std::string knownRouteExtensions() {
    std::string known;
    for (const FormatInfo& info : kFormats) {
        known += known.empty() ? "" : ", ";
        known += info.extension;
    }
    return known;
}

void writeRoute(const PlannedRoute& route, RouteFormat format, const std::string& gdalPath) {
    for (const RoutePoint& point : route.points) {
        if (!std::isfinite(point.place.longitude) || !std::isfinite(point.place.latitude) ||
            !std::isfinite(point.place.height)) {
            throw std::runtime_error("point \"" + point.name + "\" has no finite position");
        }
    }
    if (format == RouteFormat::MavlinkPlan || format == RouteFormat::MavlinkWaypoints) {
        writeMavlinkMission(route, format == RouteFormat::MavlinkPlan ? MavlinkFormat::PlanFile
                                                                      : MavlinkFormat::WaypointList,
                            gdalPath);
        return;
    }
    GDALAllRegister();
    const char* name = driverName(format);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(name);
    if (driver == nullptr) throw std::runtime_error(std::string("this GDAL has no ") + name + " driver");

    CPLStringList datasetOptions;
    CPLStringList layerOptions;
    if (format == RouteFormat::Gpx) datasetOptions.SetNameValue("GPX_USE_EXTENSIONS", "YES");
    if (format == RouteFormat::GeoJson) layerOptions.SetNameValue("RFC7946", "YES");

    CPLErrorReset();
    DatasetPointer dataset(driver->Create(gdalPath.c_str(), 0, 0, 0, GDT_Unknown, datasetOptions.List()));
    if (!dataset) failWith("cannot create " + std::string(name) + " output");

    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

    if (format == RouteFormat::GeoJson) {
        OGRLayer& layer = createLayer(*dataset, "route", wgs84, wkbUnknown, layerOptions.List());
        writePoints(layer, route);
        writeLine(layer, route);
    } else {
        OGRLayer& points = createLayer(*dataset, "waypoints", wgs84, wkbPoint25D, layerOptions.List());
        writePoints(points, route);
        OGRLayer& line = createLayer(*dataset, "route", wgs84, wkbLineString25D, layerOptions.List());
        writeLine(line, route);
    }
    // Most drivers write their file on closing; a failure then is the write's failure.
    CPLErrorReset();
    dataset.reset();
    if (CPLGetLastErrorType() == CE_Failure) failWith("cannot finish " + std::string(name) + " output");
}

}  // namespace firepoint::tools

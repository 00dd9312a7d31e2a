#include "export/RouteExport.h"

#include "export/MavlinkExport.h"
#include "files/CheckedFileWrites.h"
#include "files/OutputFile.h"
#include "messages/GdalMessages.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "common/CaseFolding.h"
#include "common/PrintableText.h"
#include "common/XmlText.h"
#include "export/AntimeridianSplit.h"
#include "export/FlightLine.h"
#include "export/HeldLines.h"
#include "export/KmlSchemas.h"
#include "export/LayerStyles.h"
#include "export/RouteAttributes.h"
#include "export/text/AttributeValue.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

// The most columns a table of this SQLite may have (SQLITE_MAX_COLUMN as the library was built;
// 2000 unless changed), asked of the library that GDAL's GeoPackage driver uses too.
std::size_t sqliteColumnLimit() {
    static const std::size_t limit = [] {
        constexpr std::size_t kSqliteDefaultColumns = 2000;
        sqlite3* database = nullptr;
        std::size_t found = kSqliteDefaultColumns;
        if (sqlite3_open_v2(":memory:", &database, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            const int columns = sqlite3_limit(database, SQLITE_LIMIT_COLUMN, -1);
            if (columns > 0) found = static_cast<std::size_t>(columns);
        }
        sqlite3_close(database);
        return found;
    }();
    return limit;
}

[[noreturn]] void failWith(const std::string& what) {
    const std::string reason = CPLGetLastErrorMsg();
    throw std::runtime_error(what + (reason.empty() ? std::string() : ": " + reason));
}

void addField(OGRLayer& layer, const char* name, OGRFieldType type, OGRFieldSubType subType = OFSTNone) {
    OGRFieldDefn field(name, type);
    field.SetSubType(subType);
    if (layer.CreateField(&field) != OGRERR_NONE) failWith(std::string("cannot create field ") + name);
}

constexpr char kLegsLayer[] = "legs";

// The fields of the legs' own attributes.
const std::vector<ExtraField>& legOwnFields() {
    static const std::vector<ExtraField> fields = [] {
        std::vector<ExtraField> own;
        for (const LegAttribute& attribute : legAttributes()) own.push_back(attribute.field);
        return own;
    }();
    return fields;
}

void addFields(OGRLayer& layer, const std::vector<ExtraField>& fields) {
    for (const ExtraField& extra : fields) {
        using Kind = vek::qor::qnt::Property::Kind;
        switch (extra.kind) {
            case Kind::Integer: addField(layer, extra.name.c_str(), OFTInteger); break;
            case Kind::Integer64: addField(layer, extra.name.c_str(), OFTInteger64); break;
            case Kind::Real: addField(layer, extra.name.c_str(), OFTReal); break;
            case Kind::Boolean: addField(layer, extra.name.c_str(), OFTInteger, OFSTBoolean); break;
            default: addField(layer, extra.name.c_str(), OFTString); break;
        }
    }
}

// Where a layer keeps each of the route's attributes, looked up once per layer instead of by
// name for every value of every point; by name, because KML and GPX layers hold fields of their
// own before the ones added.
std::vector<int> fieldIndices(const OGRFeatureDefn& definition, const std::vector<ExtraField>& fields) {
    std::vector<int> indices;
    for (const ExtraField& field : fields) {
        indices.push_back(definition.GetFieldIndex(field.name.c_str()));
        if (indices.back() < 0) throw std::runtime_error("the layer lost attribute " + field.name);
    }
    return indices;
}

// NaN and infinity have no word in any route format that its readers take: what is unknown is
// null.
void setReal(OGRFeature& feature, int index, double value) {
    if (std::isfinite(value)) {
        feature.SetField(index, value);
    } else {
        feature.SetFieldNull(index);
    }
}

void setValues(OGRFeature& feature, const std::vector<int>& at, const std::vector<ExtraField>& fields,
               const std::vector<text::AttributeValue>& values) {
    using Kind = text::AttributeValue::Kind;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int index = at[i];
        const text::AttributeValue& value = values[i];
        switch (value.kind) {
            case Kind::Null: feature.SetFieldNull(index); break;
            case Kind::Integer:
                if (fields[i].kind == vek::qor::qnt::Property::Kind::Integer) {
                    feature.SetField(index, static_cast<int>(value.integer));
                } else {
                    feature.SetField(index, static_cast<GIntBig>(value.integer));
                }
                break;
            case Kind::Real: setReal(feature, index, value.real); break;
            case Kind::Boolean: feature.SetField(index, value.boolean ? 1 : 0); break;
            case Kind::String: feature.SetField(index, value.string.c_str()); break;
        }
    }
}

// What a GPS receiver shows a point as, by its kind: where the camera works (an Actpoint) as a
// red flag, the others as plain waypoints; both names are in the symbol lists of common receivers.
const char* symbolOf(const std::string& kind) {
    return kind == "Actpoint" ? "Flag, Red" : "Waypoint";
}

void addFeature(OGRLayer& layer, OGRFeature& feature, const std::string& what) {
    if (layer.CreateFeature(&feature) != OGRERR_NONE) failWith("cannot write " + what);
}

}  // namespace

class RouteWriter::Impl {
public:
    Impl(RouteFormat format, const std::string& gdalPath, bool withClearance, std::vector<ExtraField> extraFields,
         bool wholeFlight)
            : traits_(traitsOf(format)),
              withClearance_(withClearance),
              wholeFlight_(wholeFlight),
              attributes_(routeAttributes(withClearance)),
              extraFields_(std::move(extraFields)) {
        if (!traits_.holdsManyRoutes) {
            throw std::runtime_error("a MAVLink mission holds one route; write routes to a vector format");
        }
        for (const RouteAttribute& attribute : attributes_) fields_.push_back(attribute.field);
        for (const ExtraField& extra : extraFields_) {
            for (const ExtraField& field : fields_) {
                if (equalsIgnoringAsciiCase(field.name, extra.name)) {
                    throw std::runtime_error("attribute " + extra.name + " is named twice");
                }
            }
            fields_.push_back(extra);
        }
        if (format == RouteFormat::Kml) {
            kmlPath_ = gdalPath;
            beyondInt32_.assign(fields_.size(), false);
        }
        splitsAtAntimeridian_ = traits_.antimeridian == AntimeridianCut::Always ||
                                (wholeFlight && traits_.antimeridian == AntimeridianCut::WithWholeFlight);
        multiLines_ = wholeFlight && traits_.layers == FormatLayers::Tables;
        driverName_ = traits_.driver;
        for (std::size_t i = attributes_.size(); i < fields_.size(); ++i) {
            fields_[i].name = textFor(fields_[i].name, fields_[i].name, true);
            extraFields_[i - attributes_.size()].name = fields_[i].name;
        }
        if (format == RouteFormat::GeoPackage) refuseMoreColumnsThanSqliteHolds(gdalPath);
        openDataset(gdalPath);
        createLayers();
        pointFields_ = fieldIndices(*points_->GetLayerDefn(), fields_);
        pointEle_ = points_->GetLayerDefn()->GetFieldIndex("ele");
        if (lines_ != nullptr) lineFields_ = fieldIndices(*lines_->GetLayerDefn(), fields_);
        if (flights_ != nullptr) flightFields_ = fieldIndices(*flights_->GetLayerDefn(), fields_);
        // Thousands of rows in one transaction instead of one each.
        if (dataset_->TestCapability(ODsCTransactions) && dataset_->StartTransaction() == OGRERR_NONE) {
            inTransaction_ = true;
        }
    }

    void add(const PlannedRoute& route, const std::vector<vek::qor::qnt::Property>& extraValues) {
        requireFinitePlaces(route);
        const std::vector<text::AttributeValue> extras = convertExtras(extraValues);
        anyFeature_ = true;
        writePoints(route, extras);
        if (lines_ == nullptr && !holdLines_) return;
        if (legs_ != nullptr) writeLegs(route, extras);
        if (traits_.routePointsLayer != nullptr) {
            holdRoutePoints(route, extras);
            addFlight(route, extras);
            return;
        }
        HeldLines::Line line;
        for (std::size_t i = 0; i < attributes_.size(); ++i)
            line.values.push_back(fitted(attributes_[i].ofLine(route), i));
        line.values.insert(line.values.end(), extras.begin(), extras.end());
        line.places.reserve(route.points.size());
        for (const RoutePoint& point : route.points) line.places.push_back(point.place);
        addLine(line);
        addFlight(route, extras);
    }

    // The whole flight, origin to destination, as a line of its own.
    void addFlight(const PlannedRoute& route, const std::vector<text::AttributeValue>& extras) {
        if (!wholeFlight_ || (flights_ == nullptr && !holdLines_)) return;
        HeldLines::Line flight;
        flight.places = flightLinePlaces(route);
        if (flight.places.empty()) return;
        const std::vector<text::AttributeValue> values = flightLineValues(route, attributes_);
        for (std::size_t i = 0; i < values.size(); ++i) flight.values.push_back(fitted(values[i], i));
        flight.values.insert(flight.values.end(), extras.begin(), extras.end());
        if (holdLines_) {
            heldFlights_.hold(flight);
        } else {
            writeLine(flight, *flights_, flightFields_, "the flight line");
        }
    }

    void addLine(const PlannedRoute& flight, const std::vector<GeoPosition>& places,
                 const std::vector<vek::qor::qnt::Property>& extraValues) {
        if (lines_ == nullptr && !holdLines_) return;
        for (const GeoPosition& place : places) {
            if (!std::isfinite(place.longitude) || !std::isfinite(place.latitude) || !std::isfinite(place.height)) {
                throw std::runtime_error("the line of " + flight.missionName +
                                         " has a place without a finite position");
            }
        }
        HeldLines::Line line;
        for (std::size_t i = 0; i < attributes_.size(); ++i)
            line.values.push_back(fitted(attributes_[i].ofLine(flight), i));
        const std::vector<text::AttributeValue> extras = convertExtras(extraValues);
        line.values.insert(line.values.end(), extras.begin(), extras.end());
        line.places = places;
        anyFeature_ = true;
        // Where routes are their points, a line of no route's is a flight: a track of its own.
        if (traits_.routePointsLayer != nullptr && holdLines_) {
            heldFlights_.hold(line);
            ++heldFlightCount_;
            return;
        }
        addLine(line);
    }

    void finish() {
        if (holdLines_) {
            // A format that writes its routes as points keeps this layer for the lines that are
            // no route's (a sortie's flight).
            if (traits_.routePointsLayer == nullptr || heldLineCount_ > 0) {
                lines_ = &createLayer("route", wkbLineString25D);
                lineFields_ = fieldIndices(*lines_->GetLayerDefn(), fields_);
                heldLines_.release([this](const HeldLines::Line& line) { writeLine(line); });
            }
            if (traits_.routePointsLayer != nullptr) writeRoutePoints();
            // GPX keeps each flight as a track, KML in a folder of its own.
            if (wholeFlight_ || heldFlightCount_ > 0) {
                flights_ = &createLayer(kFlightLayer, wkbMultiLineString25D);
                flightFields_ = fieldIndices(*flights_->GetLayerDefn(), fields_);
                heldFlights_.release([this](const HeldLines::Line& line) {
                    writeLine(line, *flights_, flightFields_, "the flight line");
                });
            }
        }
        if (traits_.stylesInside) {
            std::vector<StyledTable> tables = {{"waypoints", StyledLayer::Waypoints}, {"route", StyledLayer::Route}};
            if (flights_ != nullptr) tables.push_back({kFlightLayer, StyledLayer::Flight});
            if (legs_ != nullptr) tables.push_back({kLegsLayer, StyledLayer::Legs});
            writeGeoPackageStyles(*dataset_, tables);
        }
        if (inTransaction_ && dataset_->CommitTransaction() != OGRERR_NONE) {
            failWith("cannot finish " + driverName_ + " output");
        }
        inTransaction_ = false;
        // Most drivers write their file on closing; a failure then is the write's failure.
        CPLErrorReset();
        const bool emptyFlatGeobuf = traits_.format == RouteFormat::FlatGeobuf && !anyFeature_;
        dataset_.reset();
        if (CPLGetLastErrorType() == CE_Failure) failWith("cannot finish " + driverName_ + " output");
        // GDAL streams a FlatGeobuf file's header with its first feature, and leaves a file
        // without features empty, which no reader opens; with an index it writes one.
        if (emptyFlatGeobuf) {
            // Through the checks' file name only writes reach the file; the name itself removes it.
            VSIUnlink(path_.c_str());
            dataset_.reset(driver_->Create(openPath_.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
            if (!dataset_) failWith("cannot create " + driverName_ + " output");
            layerOptions_.SetNameValue("SPATIAL_INDEX", "YES");
            createLayer("route", wkbSetZ(wkbUnknown));
            CPLErrorReset();
            dataset_.reset();
            if (CPLGetLastErrorType() == CE_Failure) failWith("cannot finish " + driverName_ + " output");
        }
        if (checks_ && !checks_->failure().empty()) {
            throw std::runtime_error("cannot write " + shownPath_ + ": " + checks_->failure());
        }
        if (!kmlPath_.empty() && kmlPath_.rfind("/vsi", 0) != 0) {
            // KML declares 32-bit integers only: a 64-bit field is an "int" when its values fit.
            std::set<std::string> integers;
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                if (fields_[i].kind == vek::qor::qnt::Property::Kind::Integer64 && !beyondInt32_[i])
                    integers.insert(fields_[i].name);
            }
            putKmlSchemasFirst(kmlPath_, integers, shownPath_);
        }
    }

private:
    // The format's driver and its file, written through the checks of its writes.
    void openDataset(const std::string& gdalPath) {
        const char* name = traits_.driver;
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(name);
        // Registering rewrites GDAL's process-wide tables: only once, not on every thread that
        // renders routes.
        if (driver == nullptr) {
            GDALAllRegister();
            driver = GetGDALDriverManager()->GetDriverByName(name);
        }
        if (driver == nullptr) throw std::runtime_error(std::string("this GDAL has no ") + name + " driver");
        CPLStringList datasetOptions;
        for (const FormatOption& option : traits_.datasetOptions)
            datasetOptions.SetNameValue(option.name, option.value);
        for (const FormatOption& option : traits_.layerOptions) layerOptions_.SetNameValue(option.name, option.value);

        // The other drivers' writes are checked here.
        openPath_ = gdalPath;
        if (!traits_.checksOwnWrites && CheckedFileWrites::canCheck(gdalPath)) {
            checks_ = std::make_unique<CheckedFileWrites>(gdalPath);
            openPath_ = checks_->gdalPath();
        }
        shownPath_ = OutputFile::shownName(gdalPath);

        CPLErrorReset();
        driver_ = driver;
        path_ = gdalPath;
        dataset_.reset(driver->Create(openPath_.c_str(), 0, 0, 0, GDT_Unknown, datasetOptions.List()));
        if (!dataset_) failWith("cannot create " + std::string(name) + " output");
        wgs84_.SetWellKnownGeogCS("WGS84");
        wgs84_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }

    // The layers of the format's layout.
    void createLayers() {
        switch (traits_.layers) {
            case FormatLayers::OneCollection:
                points_ = &createLayer("route", wkbUnknown);
                lines_ = points_;
                if (wholeFlight_) flights_ = points_;
                break;
            case FormatLayers::OneLayerWithHeights:
                points_ = &createLayer("route", wkbSetZ(wkbUnknown));
                lines_ = points_;
                if (wholeFlight_) flights_ = points_;
                break;
            case FormatLayers::PointsOnly: points_ = &createLayer("waypoints", wkbPoint25D); break;
            case FormatLayers::Tables:
                // Each line follows its points, and no line waits in memory for the end of a long
                // list.
                points_ = &createLayer("waypoints", wkbPoint25D);
                // A table holds one kind of geometry: a line cut at the antimeridian is two pieces.
                lines_ = &createLayer("route", wholeFlight_ ? wkbMultiLineString25D : wkbLineString25D);
                if (wholeFlight_) flights_ = &createLayer(kFlightLayer, wkbMultiLineString25D);
                // A table of its own holds every leg as flown; the other formats have no place for
                // one.
                if (withClearance_) createLegsLayer();
                // GDAL makes a GeoPackage's tables when their first row comes, and readers list
                // them in the order they were made: made now, they come as created whatever the
                // rows' order.
                for (OGRLayer* layer : {points_, lines_, flights_, legs_}) {
                    if (layer != nullptr && layer->SyncToDisk() != OGRERR_NONE) failWith("cannot create GPKG output");
                }
                break;
            case FormatLayers::PointsThenLines:
                points_ = &createLayer("waypoints", wkbPoint25D);
                holdLines_ = true;
                break;
            case FormatLayers::MissionItems: throw std::logic_error("a MAVLink mission has no layers");
        }
    }

    void addLine(const HeldLines::Line& line) {
        if (holdLines_) {
            heldLines_.hold(line);
            ++heldLineCount_;
        } else {
            writeLine(line);
        }
    }

    // SQLite refuses a table wider than its column limit only when GDAL creates it, in a message
    // that quotes the whole CREATE TABLE statement; the widest table is told here instead, before
    // anything is written. Its columns: the feature id, the geometry and every field.
    void refuseMoreColumnsThanSqliteHolds(const std::string& gdalPath) const {
        const std::size_t columns = 2 + fields_.size();
        const std::size_t limit = sqliteColumnLimit();
        if (columns <= limit) return;
        throw std::runtime_error("cannot write " + OutputFile::shownName(gdalPath) +
                                 ": a GeoPackage table holds at most " + std::to_string(limit) +
                                 " columns (SQLite's limit), and the routes' would have " + std::to_string(columns) +
                                 ", " + std::to_string(extraFields_.size()) +
                                 " of them the fires' attributes; write them to .geojson or .csv, or keep fewer of the "
                                 "list's columns");
    }

    OGRLayer& createLayer(const char* name, OGRwkbGeometryType type) {
        OGRLayer* layer = dataset_->CreateLayer(name, &wgs84_, type, layerOptions_.List());
        if (layer == nullptr) failWith(std::string("cannot create layer ") + name);
        // Every layer has the same attributes, so that GeoJSON can hold points and line in one
        // collection and readers see one schema everywhere.
        addFields(*layer, fields_);
        return *layer;
    }

    // A route's extra values, converted to their fields' kinds and their texts made fit for the
    // format once for all its features.
    std::vector<text::AttributeValue> convertExtras(const std::vector<vek::qor::qnt::Property>& values) {
        std::vector<text::AttributeValue> converted(extraFields_.size());
        for (std::size_t i = 0; i < extraFields_.size() && i < values.size(); ++i) {
            converted[i] = fitted(text::convertAttributeValue(extraFields_[i], values[i]), attributes_.size() + i);
        }
        return converted;
    }

    // `value` of the `field`th field, its text made fit for the format.
    text::AttributeValue fitted(text::AttributeValue value, std::size_t field) {
        if (value.kind == text::AttributeValue::Kind::String)
            value.string = textFor(value.string, fields_[field].name, false);
        return value;
    }

    void writePoints(const PlannedRoute& route, const std::vector<text::AttributeValue>& extraValues) {
        std::vector<text::AttributeValue> values(fields_.size());
        std::copy(extraValues.begin(), extraValues.end(),
                  values.begin() + static_cast<std::ptrdiff_t>(attributes_.size()));
        for (const RoutePoint& point : route.points) {
            for (std::size_t i = 0; i < attributes_.size(); ++i) {
                const RouteAttribute& attribute = attributes_[i];
                values[i] = fitted(traits_.layers == FormatLayers::PointsOnly && attribute.rowsTakeLineValue
                                       ? attribute.ofLine(route)
                                       : attribute.ofPoint(point),
                                   i);
            }
            OGRFeature feature(points_->GetLayerDefn());
            noteIntegerRanges(values);
            setValues(feature, pointFields_, fields_, values);
            // GPX writes a waypoint's height from its standard "ele" field, not from the geometry.
            if (pointEle_ >= 0) feature.SetField(pointEle_, point.place.height);
            if (traits_.pointSymbols) {
                feature.SetField("type", point.kind.c_str());
                feature.SetField("sym", symbolOf(point.kind));
            }
            OGRPoint place(point.place.longitude, point.place.latitude, point.place.height);
            feature.SetGeometry(&place);
            addFeature(*points_, feature, "point \"" + point.name + "\"");
        }
    }

    // Every point of `route` with its values, then the route's number and name, to be written as
    // its named route points when every waypoint is written.
    void holdRoutePoints(const PlannedRoute& route, const std::vector<text::AttributeValue>& extras) {
        ++routeNumber_;
        text::AttributeValue number;
        number.kind = text::AttributeValue::Kind::Integer;
        number.integer = routeNumber_;
        const std::size_t nameAt = fieldNamed("name");
        const text::AttributeValue name = fitted(attributes_[nameAt].ofLine(route), nameAt);
        for (const RoutePoint& point : route.points) {
            HeldLines::Line held;
            held.places = {point.place};
            for (std::size_t i = 0; i < attributes_.size(); ++i)
                held.values.push_back(fitted(attributes_[i].ofPoint(point), i));
            held.values.insert(held.values.end(), extras.begin(), extras.end());
            held.values.push_back(number);
            held.values.push_back(name);
            heldRoutePoints_.hold(held);
        }
    }

    // Where the route's own attribute `name` is among the fields.
    std::size_t fieldNamed(const char* name) const {
        const auto found = std::find_if(attributes_.begin(), attributes_.end(),
                                        [&](const RouteAttribute& attribute) { return attribute.field.name == name; });
        if (found == attributes_.end()) throw std::logic_error(std::string("the route has no attribute ") + name);
        return static_cast<std::size_t>(found - attributes_.begin());
    }

    void writeRoutePoints() {
        OGRLayer& layer = createLayer(traits_.routePointsLayer, wkbPoint25D);
        for (const char* name : {"route_fid", "route_name"}) {
            if (layer.GetLayerDefn()->GetFieldIndex(name) < 0) {
                addField(layer, name, std::strcmp(name, "route_fid") == 0 ? OFTInteger64 : OFTString);
            }
        }
        const OGRFeatureDefn& definition = *layer.GetLayerDefn();
        const std::vector<int> at = fieldIndices(definition, fields_);
        const int routeAt = definition.GetFieldIndex("route_fid");
        const int routeNameAt = definition.GetFieldIndex("route_name");
        const int eleAt = definition.GetFieldIndex("ele");
        const std::size_t kindAt = fieldNamed("kind");
        heldRoutePoints_.release([&](const HeldLines::Line& held) {
            OGRFeature feature(layer.GetLayerDefn());
            const std::vector<text::AttributeValue> values(held.values.begin(), held.values.begin() + fields_.size());
            noteIntegerRanges(values);
            setValues(feature, at, fields_, values);
            feature.SetField(routeAt, static_cast<GIntBig>(held.values[fields_.size()].integer));
            feature.SetField(routeNameAt, held.values[fields_.size() + 1].string.c_str());
            const GeoPosition& place = held.places.front();
            if (eleAt >= 0) feature.SetField(eleAt, place.height);
            const std::string kind = values[kindAt].string;
            feature.SetField("type", kind.c_str());
            feature.SetField("sym", symbolOf(kind));
            OGRPoint point(place.longitude, place.latitude, place.height);
            feature.SetGeometry(&point);
            addFeature(layer, feature, "a route point");
        });
    }

    void createLegsLayer() {
        legs_ = dataset_->CreateLayer(kLegsLayer, &wgs84_, multiLines_ ? wkbMultiLineString25D : wkbLineString25D,
                                      layerOptions_.List());
        if (legs_ == nullptr) failWith(std::string("cannot create layer ") + kLegsLayer);
        addFields(*legs_, legOwnFields());
        legFields_ = fieldIndices(*legs_->GetLayerDefn(), legOwnFields());
        const int ownFields = legs_->GetLayerDefn()->GetFieldCount();
        // The routes' extra attributes (a fire's id) link each leg to its route; one named like a
        // leg's own attribute stays on the points and lines only.
        for (std::size_t i = 0; i < extraFields_.size(); ++i) {
            bool taken = false;
            for (int field = 0; field < ownFields; ++field) {
                taken = taken || equalsIgnoringAsciiCase(legs_->GetLayerDefn()->GetFieldDefn(field)->GetNameRef(),
                                                         extraFields_[i].name);
            }
            if (taken) continue;
            legExtraFields_.push_back(extraFields_[i]);
            legExtraIndices_.push_back(i);
        }
        addFields(*legs_, legExtraFields_);
        for (const ExtraField& extra : legExtraFields_) {
            legExtraAt_.push_back(legs_->GetLayerDefn()->GetFieldIndex(extra.name.c_str()));
        }
    }

    void writeLegs(const PlannedRoute& route, const std::vector<text::AttributeValue>& extraValues) {
        std::vector<text::AttributeValue> values;
        values.reserve(legExtraIndices_.size());
        for (const std::size_t i : legExtraIndices_) values.push_back(extraValues[i]);
        for (std::size_t i = 0; i < route.legs.size(); ++i) {
            const MeasuredLeg& leg = route.legs[i];
            OGRFeature feature(legs_->GetLayerDefn());
            std::vector<text::AttributeValue> own;
            for (const LegAttribute& attribute : legAttributes()) own.push_back(attribute.ofLeg(leg, i));
            setValues(feature, legFields_, legOwnFields(), own);
            setValues(feature, legExtraAt_, legExtraFields_, values);
            // A leg across the antimeridian is cut there as the lines are, in a table of
            // MultiLineStrings.
            std::unique_ptr<OGRGeometry> geometry;
            if (multiLines_) {
                geometry.reset(
                    OGRGeometryFactory::forceToMultiLineString(splitAtAntimeridian({leg.start, leg.end}).release()));
            } else {
                auto line = std::make_unique<OGRLineString>();
                line->addPoint(leg.start.longitude, leg.start.latitude, leg.start.height);
                line->addPoint(leg.end.longitude, leg.end.latitude, leg.end.height);
                geometry = std::move(line);
            }
            feature.SetGeometryDirectly(geometry.release());
            addFeature(*legs_, feature, "leg " + std::to_string(i));
        }
    }

    void writeLine(const HeldLines::Line& held) { writeLine(held, *lines_, lineFields_, "the route line"); }

    void writeLine(const HeldLines::Line& held, OGRLayer& layer, const std::vector<int>& at, const char* what) {
        OGRFeature feature(layer.GetLayerDefn());
        noteIntegerRanges(held.values);
        setValues(feature, at, fields_, held.values);
        std::unique_ptr<OGRGeometry> geometry;
        const bool multiLineLayer = wkbFlatten(layer.GetGeomType()) == wkbMultiLineString;
        if (splitsAtAntimeridian_ || (traits_.antimeridian == AntimeridianCut::MultiLineLayers && multiLineLayer)) {
            geometry = splitAtAntimeridian(held.places);
        } else {
            auto line = std::make_unique<OGRLineString>();
            for (const GeoPosition& place : held.places) line->addPoint(place.longitude, place.latitude, place.height);
            geometry = std::move(line);
        }
        if (multiLines_ || wkbFlatten(layer.GetGeomType()) == wkbMultiLineString)
            geometry.reset(OGRGeometryFactory::forceToMultiLineString(geometry.release()));
        feature.SetGeometryDirectly(geometry.release());
        addFeature(layer, feature, what);
    }

    // Which integer fields of a KML file hold a value beyond 32 bits.
    void noteIntegerRanges(const std::vector<text::AttributeValue>& values) {
        if (beyondInt32_.empty()) return;
        for (std::size_t i = 0; i < values.size() && i < beyondInt32_.size(); ++i) {
            if (values[i].kind == text::AttributeValue::Kind::Integer &&
                (values[i].integer < INT32_MIN || values[i].integer > INT32_MAX)) {
                beyondInt32_[i] = true;
            }
        }
    }

    // KML and GPX are XML: text it cannot hold is replaced, with one warning for each attribute:
    // for its name (`isName`) or for the first of its values.
    std::string textFor(const std::string& text, const std::string& field, bool isName) {
        if (traits_.xmlNaming == XmlNaming::None) return text;
        bool replaced = false;
        std::string safe = xmlText(text, &replaced);
        if (replaced && warnedFields_.insert((isName ? "name:" : "value:") + field).second) {
            const std::string column = "column \"" + printableText(field) + "\"";
            const std::string what =
                isName ? "the name of " + column : "a value of " + column + " (\"" + printableText(text) + "\")";
            CPLError(
                CE_Warning, kOwnGdalMessage,
                "%s holds text that %s cannot hold (XML has no place for it); it is written with U+FFFD in its place",
                what.c_str(), driverName_.c_str());
        }
        return safe;
    }

    const RouteFormatTraits& traits_;
    bool withClearance_;
    bool wholeFlight_;
    const std::vector<RouteAttribute>& attributes_;
    std::vector<ExtraField> extraFields_;
    /// The route's attributes, then the extra fields: every feature's fields in order.
    std::vector<ExtraField> fields_;
    // The KML file to put in KML 2.2's order when it is complete; empty for other formats.
    std::string kmlPath_;
    std::vector<bool> beyondInt32_;
    bool splitsAtAntimeridian_ = false;
    // Lines always as MultiLineStrings, so that a table holds one kind of geometry.
    bool multiLines_ = false;
    std::set<std::string> warnedFields_;
    std::string driverName_;
    std::string shownPath_;
    GDALDriver* driver_ = nullptr;
    std::string openPath_;
    std::string path_;
    bool anyFeature_ = false;
    std::unique_ptr<CheckedFileWrites> checks_;
    // The layers may keep the reference system: it outlives the dataset.
    OGRSpatialReference wgs84_;
    CPLStringList layerOptions_;
    GDALDatasetUniquePtr dataset_;
    OGRLayer* points_ = nullptr;
    OGRLayer* lines_ = nullptr;
    OGRLayer* flights_ = nullptr;
    OGRLayer* legs_ = nullptr;
    std::vector<int> legFields_;  // the legs' own attributes in the legs layer
    std::vector<ExtraField> legExtraFields_;
    std::vector<std::size_t> legExtraIndices_;  // in the routes' extra fields
    std::vector<int> legExtraAt_;               // in the legs layer
    std::vector<int> pointFields_;
    std::vector<int> lineFields_;
    std::vector<int> flightFields_;
    int pointEle_ = -1;
    bool holdLines_ = false;
    bool inTransaction_ = false;
    HeldLines heldLines_;
    HeldLines heldFlights_;
    std::size_t heldLineCount_ = 0;
    std::size_t heldFlightCount_ = 0;
    // A format's routes as their points (GPX), numbered in the file's order.
    HeldLines heldRoutePoints_;
    long long routeNumber_ = 0;
};

// GDAL's messages while the file is written are said to concern it.
RouteWriter::RouteWriter(RouteFormat format, const std::string& gdalPath, bool withClearance,
                         std::vector<ExtraField> extraFields, bool wholeFlight)
        : shownPath_(OutputFile::shownName(gdalPath)) {
    const GdalMessageSubject about(shownPath_);
    impl_ = std::make_unique<Impl>(format, gdalPath, withClearance, std::move(extraFields), wholeFlight);
}

RouteWriter::~RouteWriter() = default;

void RouteWriter::add(const PlannedRoute& route, const std::vector<vek::qor::qnt::Property>& extraValues) {
    const GdalMessageSubject about(shownPath_);
    impl_->add(route, extraValues);
}

void RouteWriter::addLine(const PlannedRoute& flight, const std::vector<GeoPosition>& places,
                          const std::vector<vek::qor::qnt::Property>& extraValues) {
    const GdalMessageSubject about(shownPath_);
    impl_->addLine(flight, places, extraValues);
}

void RouteWriter::finish() {
    const GdalMessageSubject about(shownPath_);
    impl_->finish();
}

const std::vector<std::string>& routeFieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const RouteAttribute& attribute : routeAttributes(true)) all.push_back(attribute.field.name);
        return all;
    }();
    return names;
}

void writeRoute(const PlannedRoute& route, RouteFormat format, const std::string& gdalPath) {
    requireFinitePlaces(route);
    if (!formatHoldsManyRoutes(format)) {
        writeMavlinkMission(route,
                            format == RouteFormat::MavlinkPlan ? MavlinkFormat::PlanFile : MavlinkFormat::WaypointList,
                            gdalPath);
        return;
    }
    RouteWriter writer(format, gdalPath, route.measuredAgainstTerrain, {}, true);
    writer.add(route);
    writer.finish();
}

}  // namespace firepoint::tools

#include "routetext/GeoJsonRouteText.h"

#include <cpl_error.h>
#include <cpl_json.h>
#include <ogr_geometry.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "export/AntimeridianSplit.h"
#include "export/FlightLine.h"
#include "export/RouteAttributes.h"
#include "export/text/AttributeValue.h"
#include "routetext/text/JsonText.h"
#include "routetext/text/NumberText.h"

namespace firepoint::tools {
namespace {

using text::appendInteger;
using text::appendJsonReal;
using text::appendJsonString;
using text::appendSevenDecimalCoordinate;

// GDAL's GeoJSON writer takes a string that is a JSON object or array for JSON and writes the
// value, so that it reads back as JSON; its own parser decides what is one.
bool writtenAsJson(std::string& out, std::string_view value) {
    CPLJSONDocument document;
    CPLErrorStateBackuper keepErrorState;
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    if (!document.LoadMemory(std::string(value))) return false;
    out += document.GetRoot().Format(CPLJSONObject::PrettyFormat::Spaced);
    return true;
}

// `value` up to its first NUL byte, as OGR keeps strings.
void appendStringValue(std::string& out, std::string_view value) {
    const bool jsonLike = value.size() >= 2 && ((value.front() == '{' && value.back() == '}') ||
                                                (value.front() == '[' && value.back() == ']'));
    if (jsonLike && writtenAsJson(out, value)) return;
    appendJsonString(out, value);
}

// A value as GDAL's writer writes it; false for a real that is not finite, which it leaves
// out of the feature with its key: GeoJSON has no such number.
bool appendValue(std::string& out, const text::AttributeValue& value) {
    switch (value.kind) {
        case text::AttributeValue::Kind::Null: out += "null"; break;
        case text::AttributeValue::Kind::Integer: appendInteger(out, value.integer); break;
        case text::AttributeValue::Kind::Real:
            if (!std::isfinite(value.real)) return false;
            appendJsonReal(out, value.real);
            break;
        case text::AttributeValue::Kind::Boolean: out += value.boolean ? "true" : "false"; break;
        case text::AttributeValue::Kind::String: appendStringValue(out, value.string); break;
    }
    return true;
}

void appendPosition(std::string& out, const GeoPosition& place) {
    out += "[ ";
    appendSevenDecimalCoordinate(out, place.longitude);
    out += ", ";
    appendSevenDecimalCoordinate(out, place.latitude);
    out += ", ";
    appendSevenDecimalCoordinate(out, place.height);
    out += " ]";
}

bool samePlace(const GeoPosition& a, const GeoPosition& b) {
    return std::memcmp(&a.longitude, &b.longitude, sizeof(double)) == 0 &&
           std::memcmp(&a.latitude, &b.latitude, sizeof(double)) == 0 &&
           std::memcmp(&a.height, &b.height, sizeof(double)) == 0;
}

}  // namespace

// The texts of the route points' positions, made once: each is written in the point's feature,
// in the route line and again where the flight line passes the point.
class GeoJsonRouteText::PositionTexts {
public:
    explicit PositionTexts(const std::vector<RoutePoint>& points) : points_(points) {
        ends_.reserve(points.size());
        for (const RoutePoint& point : points) {
            appendPosition(texts_, point.place);
            ends_.push_back(texts_.size());
        }
    }

    void appendPoint(std::string& out, std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : ends_[index - 1];
        out.append(texts_, start, ends_[index] - start);
    }

    // `place` as the point of the same bits writes it, looked for first at `hint`; formatted
    // afresh when no point is there.
    void append(std::string& out, const GeoPosition& place, std::size_t hint) const {
        if (hint < points_.size() && samePlace(points_[hint].place, place)) return appendPoint(out, hint);
        for (std::size_t i = 0; i < points_.size(); ++i) {
            if (samePlace(points_[i].place, place)) return appendPoint(out, i);
        }
        appendPosition(out, place);
    }

private:
    const std::vector<RoutePoint>& points_;
    std::string texts_;
    std::vector<std::size_t> ends_;
};

namespace {

void appendPositions(std::string& out, const OGRLineString& line) {
    if (line.getNumPoints() == 0) {
        out += "[ ]";
        return;
    }
    out += "[ ";
    for (int i = 0; i < line.getNumPoints(); ++i) {
        if (i > 0) out += ", ";
        appendPosition(out, GeoPosition{line.getX(i), line.getY(i), line.getZ(i)});
    }
    out += " ]";
}

// About what a feature's text takes beside its extra values.
constexpr std::size_t kFeatureBytes = 420;

// GDAL's RFC 7946 writer runs every geometry through its own antimeridian cutting, which acts
// only within this many degrees of the antimeridian (its DATELINEOFFSET).
constexpr double kGdalDatelineOffsetDegrees = 10.0;

// Whether a leg may cross the antimeridian (a step of more than half the globe in longitude)
// or GDAL's cutting may act on the line.
bool mayMeetAntimeridian(const std::vector<GeoPosition>& places) {
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (std::fabs(places[i].longitude) > 180.0 - kGdalDatelineOffsetDegrees) return true;
        if (i > 0 && std::fabs(places[i].longitude - places[i - 1].longitude) > 180.0) return true;
    }
    return false;
}

// No route point is the likely one: every point is looked at.
constexpr std::size_t kNoHint = std::numeric_limits<std::size_t>::max();

// The line's geometry: split as OGR's output splits it, then passed through GDAL's own cutting,
// as its writer passes it, so that the pieces are the ones OGR writes.
void appendLineGeometry(std::string& out, const std::vector<GeoPosition>& places,
                        const GeoJsonRouteText::PositionTexts& known, std::size_t firstHint) {
    if (!mayMeetAntimeridian(places)) {
        // Neither split nor cut: the line is the points as they are.
        out += "{ \"type\": \"LineString\", \"coordinates\": ";
        if (places.empty()) out += "[ ]";
        for (std::size_t i = 0; i < places.size(); ++i) {
            out += i == 0 ? "[ " : ", ";
            // A place before the first point (the flight's take-off) has no likely point.
            known.append(out, places[i], i >= firstHint ? i - firstHint : kNoHint);
        }
        if (!places.empty()) out += " ]";
        out += " }";
        return;
    }
    std::unique_ptr<OGRGeometry> split = splitAtAntimeridian(places);
    const char* const options[] = {"WRAPDATELINE=YES", nullptr};
    split.reset(OGRGeometryFactory::transformWithOptions(split.get(), nullptr, const_cast<char**>(options)));
    if (!split) throw std::runtime_error("cannot cut a line at the antimeridian");
    const OGRGeometry& geometry = *split;
    if (wkbFlatten(geometry.getGeometryType()) == wkbMultiLineString) {
        const OGRMultiLineString& pieces = *geometry.toMultiLineString();
        out += "{ \"type\": \"MultiLineString\", \"coordinates\": [ ";
        for (int i = 0; i < pieces.getNumGeometries(); ++i) {
            if (i > 0) out += ", ";
            appendPositions(out, *pieces.getGeometryRef(i));
        }
        out += " ] }";
        return;
    }
    if (wkbFlatten(geometry.getGeometryType()) != wkbLineString) {
        throw std::runtime_error("a line cut at the antimeridian is no line");
    }
    out += "{ \"type\": \"LineString\", \"coordinates\": ";
    appendPositions(out, *geometry.toLineString());
    out += " }";
}

}  // namespace

GeoJsonRouteText::GeoJsonRouteText(bool withClearance, std::vector<ExtraField> extraFields)
        : attributes_(routeAttributes(withClearance)), extraFields_(std::move(extraFields)) {
    const auto keyOf = [this](const std::string& name) {
        std::string key = keys_.empty() ? "" : ", ";
        appendJsonString(key, name);
        key += ": ";
        keys_.push_back(std::move(key));
    };
    for (const RouteAttribute& attribute : attributes_) keyOf(attribute.field.name);
    for (const ExtraField& field : extraFields_) keyOf(field.name);
}

void GeoJsonRouteText::appendProperty(std::string& out, std::size_t field, const text::AttributeValue& value) const {
    const std::size_t start = out.size();
    out += keys_[field];
    if (!appendValue(out, value)) out.resize(start);
}

void GeoJsonRouteText::append(std::string& out, const PlannedRoute& route,
                              const std::vector<vek::qor::qnt::Property>& extraValues) const {
    requireFinitePlaces(route);
    // Every feature of the route carries the same extra values: their text is made once.
    std::string extras;
    for (std::size_t i = 0; i < extraFields_.size(); ++i) {
        appendProperty(extras, attributes_.size() + i,
                       i < extraValues.size() ? text::convertAttributeValue(extraFields_[i], extraValues[i])
                                              : text::AttributeValue());
    }

    const PositionTexts positions(route.points);
    // Room for the whole text at once, not grown piece by piece.
    out.reserve(out.size() + (route.points.size() + 2) * (kFeatureBytes + extras.size()));
    for (std::size_t p = 0; p < route.points.size(); ++p) {
        out += "{ \"type\": \"Feature\", \"properties\": { ";
        for (std::size_t i = 0; i < attributes_.size(); ++i) {
            appendProperty(out, i, attributes_[i].ofPoint(route.points[p]));
        }
        out += extras;
        out += " }, \"geometry\": { \"type\": \"Point\", \"coordinates\": ";
        positions.appendPoint(out, p);
        out += " } },\n";
    }
    std::vector<text::AttributeValue> values;
    values.reserve(attributes_.size());
    for (const RouteAttribute& attribute : attributes_) values.push_back(attribute.ofLine(route));
    std::vector<GeoPosition> places;
    places.reserve(route.points.size());
    for (const RoutePoint& point : route.points) places.push_back(point.place);
    appendLine(out, values, extras, places, positions, 0);

    // The whole flight follows the route line, as `RouteWriter` writes it with `wholeFlight`:
    // from the take-off, so its stops come one after the route's points.
    places = flightLinePlaces(route);
    if (places.empty()) return;
    out += ",\n";
    appendLine(out, flightLineValues(route, attributes_), extras, places, positions, 1);
}

void GeoJsonRouteText::appendLine(std::string& out, const std::vector<text::AttributeValue>& values,
                                  const std::string& extras, const std::vector<GeoPosition>& places,
                                  const PositionTexts& known, std::size_t firstHint) const {
    out += "{ \"type\": \"Feature\", \"properties\": { ";
    for (std::size_t i = 0; i < attributes_.size(); ++i) appendProperty(out, i, values[i]);
    out += extras;
    out += " }, \"geometry\": ";
    appendLineGeometry(out, places, known, firstHint);
    out += " }";
}

}  // namespace firepoint::tools

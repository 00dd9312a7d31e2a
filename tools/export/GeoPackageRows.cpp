/*
 * Encodes one planned route as rows ready to bind to SQLite statements: geometry blobs and
 * attribute values for the waypoints, legs, route and flight tables. All rows share three growing
 * buffers: a row marks where its values begin, and a text or blob value marks its span of the
 * bytes. A row is therefore begun first, then given its geometry, then its attributes in column
 * order. Rows carry no length, so what is appended must match the count that the layout gives for
 * the table.
 */
#include "export/GeoPackageRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "export/AntimeridianSplit.h"
#include "export/FlightLine.h"
#include "export/RouteAttributes.h"
#include "export/text/AttributeValue.h"

namespace firepoint::tools {
namespace {

using Value = GeoPackageRows::Value;

// The GeoPackage binary header: "GP", version 0, flags, then the reference system's id. Flags:
// bit 0 little-endian, bits 1-3 the envelope (0 none, 1 x/y, 2 x/y/z), bit 4 an empty geometry.
constexpr std::uint8_t kLittleEndian = 0x01;
// The envelope code sits in bits 1-3, so code 2 is stored as 2 << 1 = 4.
constexpr std::uint8_t kXyzEnvelope = 0x04;
constexpr std::uint8_t kEmptyGeometry = 0x10;
// EPSG:4326, the only reference system a route table has.
constexpr std::uint32_t kWgs84 = 4326;
// ISO WKB types with heights (OGR's GeoPackage writer writes ISO WKB).
constexpr std::uint32_t kPointZ = 1001;
// ISO WKB adds 1000 to the plain type for heights: 2 becomes 1002 and 5 becomes 1005.
constexpr std::uint32_t kLineStringZ = 1002;
constexpr std::uint32_t kMultiLineStringZ = 1005;
// A line without points has no heights either: OGR writes it as a plain line in a plain
// MultiLineString.
constexpr std::uint32_t kLineString = 2;
constexpr std::uint32_t kMultiLineString = 5;

using Pieces = std::vector<std::vector<vek::qor::qnt::GeoPosition>>;

// Lowest byte first whatever the machine's own order: 4326 (0x10E6) goes out as E6 10 00 00.
void appendUint32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

void appendDouble(std::string& out, double value) {
    std::uint64_t bits = 0;
    // Copying the bits lets the shifts below write the double little-endian on any host; 1.0 ends
    // in the bytes F0 3F.
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) out += static_cast<char>((bits >> shift) & 0xff);
}

void appendHeader(std::string& out, std::uint8_t flags) {
    out += "GP";
    // The version byte needs its own append, because appending a literal stops at a NUL. The
    // header is 8 bytes: 2 + 1 + 1 + 4.
    out += '\0';
    out += static_cast<char>(flags);
    appendUint32(out, kWgs84);
}

void appendPosition(std::string& out, const vek::qor::qnt::GeoPosition& place) {
    appendDouble(out, place.longitude);
    appendDouble(out, place.latitude);
    appendDouble(out, place.height);
}

GeoPackageExtent extentOf(const vek::qor::qnt::GeoPosition& place) {
    // The order is minX, maxX, minY, maxY, so a single place fills both ends of each axis.
    return {place.longitude, place.longitude, place.latitude, place.latitude, false};
}

GeoPackageExtent extentOf(const Pieces& pieces) {
    GeoPackageExtent extent;
    for (const auto& piece : pieces) {
        for (const vek::qor::qnt::GeoPosition& place : piece) extent.include(extentOf(place));
    }
    return extent;
}

// Values of one route, appended row by row.
class RowBuilder {
public:
    explicit RowBuilder(GeoPackageRows& rows) : rows_(rows) {}

    // Call this before adding any of the row's values: it records the current end of the values as
    // the row's start. After a first row of 9 values, the second starts at 9.
    void startRow(GeoPackageTable table, const GeoPackageExtent& extent) {
        rows_.rows.push_back({table, static_cast<std::uint32_t>(rows_.values.size()), extent});
    }

    // Points have no envelope in their header: OGR leaves it out, since it is the point itself.
    void pointGeometry(const vek::qor::qnt::GeoPosition& place) {
        Value& value = startBytes(Value::Kind::Blob);
        appendHeader(rows_.bytes, kLittleEndian);
        // The WKB has a byte-order mark of its own, where 1 also means little-endian. The blob
        // comes to 8 + 1 + 4 + 24 = 37 bytes.
        rows_.bytes += static_cast<char>(kLittleEndian);
        appendUint32(rows_.bytes, kPointZ);
        appendPosition(rows_.bytes, place);
        endBytes(value);
    }

    // A MultiLineString of `pieces` with its envelope, heights included, as OGR writes one.
    void linesGeometry(const Pieces& pieces, const GeoPackageExtent& extent) {
        // `extent` must be that of `pieces`, since it decides between the empty and the full form.
        // One piece of two places takes 8 bytes of header, 48 of envelope, 9 to open the
        // collection, 9 to open the line and 48 of coordinates: 122 in all.
        Value& value = startBytes(Value::Kind::Blob);
        if (extent.empty) {
            appendHeader(rows_.bytes, kLittleEndian | kEmptyGeometry);
        } else {
            // The extent holds only x and y, so the heights are scanned here; starting from the
            // infinities lets the first height set both ends.
            double lowest = std::numeric_limits<double>::infinity();
            double highest = -lowest;
            for (const auto& piece : pieces) {
                for (const vek::qor::qnt::GeoPosition& place : piece) {
                    lowest = std::min(lowest, place.height);
                    highest = std::max(highest, place.height);
                }
            }
            appendHeader(rows_.bytes, kLittleEndian | kXyzEnvelope);
            appendDouble(rows_.bytes, extent.minX);
            appendDouble(rows_.bytes, extent.maxX);
            appendDouble(rows_.bytes, extent.minY);
            appendDouble(rows_.bytes, extent.maxY);
            appendDouble(rows_.bytes, lowest);
            appendDouble(rows_.bytes, highest);
        }
        rows_.bytes += static_cast<char>(kLittleEndian);
        appendUint32(rows_.bytes, extent.empty ? kMultiLineString : kMultiLineStringZ);
        appendUint32(rows_.bytes, static_cast<std::uint32_t>(pieces.size()));
        for (const auto& piece : pieces) {
            rows_.bytes += static_cast<char>(kLittleEndian);
            // Each piece states its own type, so a piece without places is written as a plain line
            // with a count of 0.
            appendUint32(rows_.bytes, piece.empty() ? kLineString : kLineStringZ);
            appendUint32(rows_.bytes, static_cast<std::uint32_t>(piece.size()));
            for (const vek::qor::qnt::GeoPosition& place : piece) appendPosition(rows_.bytes, place);
        }
        endBytes(value);
    }

    void null() { rows_.values.emplace_back(); }

    void integer(long long whole) {
        Value& value = rows_.values.emplace_back();
        value.kind = Value::Kind::Integer;
        value.integer = whole;
    }

    void real(double number) {
        // SQLite keeps an infinity as a real no reader takes for a number: unknown is null.
        if (!std::isfinite(number)) {
            null();
            return;
        }
        Value& value = rows_.values.emplace_back();
        value.kind = Value::Kind::Real;
        value.real = number;
    }

    // Up to its first NUL byte, as OGR keeps strings.
    void text(const std::string& string) {
        Value& value = startBytes(Value::Kind::Text);
        rows_.bytes.append(string.c_str());
        endBytes(value);
    }

    // Every kind handled adds exactly one value, Null included; skipping one would shift the rest
    // of the row into the wrong columns.
    void extra(const text::AttributeValue& value) {
        switch (value.kind) {
            case text::AttributeValue::Kind::Null: null(); break;
            case text::AttributeValue::Kind::Integer: integer(value.integer); break;
            case text::AttributeValue::Kind::Real: real(value.real); break;
            // GeoPackage booleans are integers 0 and 1.
            case text::AttributeValue::Kind::Boolean: integer(value.boolean ? 1 : 0); break;
            case text::AttributeValue::Kind::String: text(value.string); break;
        }
    }

private:
    // The reference lasts only until another value is added, so between this and endBytes only the
    // bytes may grow. Offsets are 32 bits wide, which limits one set of rows to less than 4 GiB of
    // bytes.
    Value& startBytes(Value::Kind kind) {
        Value& value = rows_.values.emplace_back();
        value.kind = kind;
        value.span.offset = static_cast<std::uint32_t>(rows_.bytes.size());
        return value;
    }

    void endBytes(Value& value) {
        value.span.size = static_cast<std::uint32_t>(rows_.bytes.size() - value.span.offset);
    }

    GeoPackageRows& rows_;
};

}  // namespace

void GeoPackageExtent::include(const GeoPackageExtent& other) {
    // An empty box is recognised by its flag alone, so its coordinates never enter the minimum and
    // maximum below. Boxes at x 10 and x 12 join into 10 to 12.
    if (other.empty) return;
    if (empty) {
        *this = other;
        return;
    }
    minX = std::min(minX, other.minX);
    maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY);
    maxY = std::max(maxY, other.maxY);
}

// The three are emptied together because rows index into the values and values into the bytes.
void GeoPackageRows::clear() {
    rows.clear();
    values.clear();
    bytes.clear();
}

std::size_t GeoPackageLayout::valuesPerRow(GeoPackageTable table) const {
    // The leading 1 is the geometry. The fid is not counted, since SQLite assigns it. With 6
    // attributes and 2 extra fields a row has 9 values.
    if (table == GeoPackageTable::Legs) return 1 + legAttributes().size() + legExtras.size();
    return 1 + routeAttributes(withClearance).size() + extraFields.size();
}

GeoPackageRowMaker::GeoPackageRowMaker(GeoPackageLayout layout) : layout_(std::move(layout)) {}

void GeoPackageRowMaker::make(const PlannedRoute& route, const std::vector<vek::qor::qnt::Property>& extraValues,
                              GeoPackageRows& rows) const {
    // Checked before the rows are cleared, so a throw here leaves the caller's earlier rows as
    // they were.
    requireFinitePlaces(route);
    rows.clear();
    std::vector<text::AttributeValue> extras(layout_.extraFields.size());
    // Extra values are converted once and repeated in the route's rows. Surplus values are
    // ignored, and fields without one keep their default: one value for three fields leaves two
    // defaults.
    for (std::size_t i = 0; i < extras.size() && i < extraValues.size(); ++i) {
        extras[i] = text::convertAttributeValue(layout_.extraFields[i], extraValues[i]);
    }
    // The 2 stands for the route and flight lines: 10 points and 9 legs reserve 21 rows.
    rows.rows.reserve(route.points.size() + route.legs.size() + 2);
    rows.values.reserve(route.points.size() * layout_.valuesPerRow(GeoPackageTable::Waypoints) +
                        route.legs.size() * layout_.valuesPerRow(GeoPackageTable::Legs) +
                        2 * layout_.valuesPerRow(GeoPackageTable::Route));
    RowBuilder row(rows);

    const std::vector<RouteAttribute>& attributes = routeAttributes(layout_.withClearance);
    std::vector<vek::qor::qnt::GeoPosition> places;
    places.reserve(route.points.size());
    for (const RoutePoint& point : route.points) {
        const GeoPackageExtent extent = extentOf(point.place);
        places.push_back(point.place);
        row.startRow(GeoPackageTable::Waypoints, extent);
        row.pointGeometry(point.place);
        for (const RouteAttribute& attribute : attributes) row.extra(attribute.ofPoint(point));
        for (const text::AttributeValue& value : extras) row.extra(value);
    }

    if (layout_.withLegs) {
        for (std::size_t i = 0; i < route.legs.size(); ++i) {
            const MeasuredLeg& leg = route.legs[i];
            // However many pieces a leg is split into, it stays one row with one geometry.
            const Pieces pieces = antimeridianPieces({leg.start, leg.end});
            const GeoPackageExtent extent = extentOf(pieces);
            row.startRow(GeoPackageTable::Legs, extent);
            row.linesGeometry(pieces, extent);
            for (const LegAttribute& attribute : legAttributes()) row.extra(attribute.ofLeg(leg, i));
            // These are positions in the layout's extra fields: 0 and 2 pick the first and third,
            // leaving out the second.
            for (const std::size_t at : layout_.legExtras) row.extra(extras[at]);
        }
    }

    // Writes only the start and geometry of a row; the caller must add the attributes and then the
    // extras to complete it.
    const auto line = [&](GeoPackageTable table, const std::vector<vek::qor::qnt::GeoPosition>& through) {
        const Pieces pieces = antimeridianPieces(through);
        const GeoPackageExtent extent = extentOf(pieces);
        row.startRow(table, extent);
        row.linesGeometry(pieces, extent);
    };
    line(GeoPackageTable::Route, places);
    for (const RouteAttribute& attribute : attributes) row.extra(attribute.ofLine(route));
    for (const text::AttributeValue& value : extras) row.extra(value);

    // The vector is reused, which is possible only because the route line has already been
    // written.
    places = flightLinePlaces(route);
    // Leaving before the row is started means a route without a flight adds nothing to that table.
    if (places.empty()) return;
    line(GeoPackageTable::Flight, places);
    // One value comes back per attribute, in order, so the flight row has the same width as the
    // route row.
    for (const text::AttributeValue& value : flightLineValues(route, attributes)) row.extra(value);
    for (const text::AttributeValue& value : extras) row.extra(value);
}

}  // namespace firepoint::tools

#include "routetext/CsvRouteText.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/RouteAttributes.h"
#include "export/text/AttributeValue.h"
#include "routetext/text/NumberText.h"

namespace firepoint::tools {
namespace {

using text::appendCsvReal;
using text::appendInteger;

// About what a row's text takes beside its extra values.
constexpr std::size_t kRowBytes = 120;

// Whether a cell may need GDAL's quoting: a superset of the characters its CSV escaping
// quotes for, so that every other cell is written as it is without asking GDAL.
bool mayNeedQuoting(std::string_view cell) {
    for (const char c : cell) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '"' || c == ',' || c == ';') return true;
    }
    return false;
}

// `cell` up to its first NUL byte, as OGR keeps strings.
void appendStringCell(std::string& out, std::string_view cell) {
    if (!mayNeedQuoting(cell)) {
        out += cell;
        return;
    }
    const std::string whole(cell);
    char* escaped = CPLEscapeString(whole.c_str(), -1, CPLES_CSV);
    if (escaped == nullptr) throw std::runtime_error("cannot quote a CSV cell");
    out += escaped;
    CPLFree(escaped);
}

// A cell as GDAL's writer writes it: nothing for a null.
void appendCell(std::string& out, const text::AttributeValue& value) {
    switch (value.kind) {
        case text::AttributeValue::Kind::Null: break;
        case text::AttributeValue::Kind::Integer: appendInteger(out, value.integer); break;
        case text::AttributeValue::Kind::Real: appendCsvReal(out, value.real); break;
        // GDAL stores booleans as integers.
        case text::AttributeValue::Kind::Boolean: out += value.boolean ? '1' : '0'; break;
        case text::AttributeValue::Kind::String: appendStringCell(out, value.string); break;
    }
}

}  // namespace

CsvRouteText::CsvRouteText(bool withClearance, std::vector<ExtraField> extraFields)
        : attributes_(routeAttributes(withClearance)), extraFields_(std::move(extraFields)) {}

void CsvRouteText::append(std::string& out, const PlannedRoute& route,
                          const std::vector<vek::qor::qnt::Property>& extraValues) const {
    requireFinitePlaces(route);
    // Every row of the route ends with the same extra values: their text is made once.
    std::string extras;
    for (std::size_t i = 0; i < extraFields_.size(); ++i) {
        extras += ',';
        appendCell(extras, i < extraValues.size() ? text::convertAttributeValue(extraFields_[i], extraValues[i])
                                                  : text::AttributeValue());
    }

    // A table has no line: the line's values that every row carries (the flight time), each
    // made into its cell once.
    std::vector<std::string> lineCells(attributes_.size());
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        if (attributes_[i].rowsTakeLineValue) appendCell(lineCells[i], attributes_[i].ofLine(route));
    }

    // Room for the whole text at once, not grown piece by piece.
    out.reserve(out.size() + route.points.size() * (kRowBytes + extras.size()));
    for (const RoutePoint& point : route.points) {
        text::appendCsvPosition(out, point.place.longitude, point.place.latitude, point.place.height);
        for (std::size_t i = 0; i < attributes_.size(); ++i) {
            out += ',';
            if (attributes_[i].rowsTakeLineValue) {
                out += lineCells[i];
            } else {
                appendCell(out, attributes_[i].ofPoint(point));
            }
        }
        out += extras;
        out += '\n';
    }
}

}  // namespace firepoint::tools

#include "export/CsvRouteText.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "export/text/ExtraValue.h"
#include "export/text/NumberText.h"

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

template <typename Value, typename Append>
void appendNullable(std::string& out, const std::optional<Value>& value, Append append) {
    out += ',';
    if (value) append(out, *value);
}

}  // namespace

CsvRouteText::CsvRouteText(bool withClearance, std::vector<ExtraField> extraFields)
        : withClearance_(withClearance), extraFields_(std::move(extraFields)) {}

void CsvRouteText::append(std::string& out, const PlannedRoute& route,
                          const std::vector<vek::qor::qnt::Property>& extraValues) const {
    if (const RoutePoint* point = firstPointWithoutFinitePlace(route)) {
        throw std::runtime_error("point \"" + point->name + "\" has no finite position");
    }
    // Every row of the route ends with the same extra values: their text is made once.
    std::string extras;
    for (std::size_t i = 0; i < extraFields_.size(); ++i) {
        const text::ExtraValue value =
            i < extraValues.size() ? text::convertExtraValue(extraFields_[i], extraValues[i]) : text::ExtraValue();
        extras += ',';
        switch (value.kind) {
            case text::ExtraValue::Kind::Null: break;
            case text::ExtraValue::Kind::Integer: appendInteger(extras, value.integer); break;
            case text::ExtraValue::Kind::Real: appendCsvReal(extras, value.real); break;
            // GDAL stores booleans as integers.
            case text::ExtraValue::Kind::Boolean: extras += value.boolean ? '1' : '0'; break;
            case text::ExtraValue::Kind::String: appendStringCell(extras, value.string); break;
        }
    }

    const auto appendWhole = [](std::string& to, long long value) { appendInteger(to, value); };
    const auto appendReal = [](std::string& to, double value) { appendCsvReal(to, value); };
    // Room for the whole text at once, not grown piece by piece.
    out.reserve(out.size() + route.points.size() * (kRowBytes + extras.size()));
    const auto appendString = [](std::string& to, const std::string& value) { appendStringCell(to, value.c_str()); };
    for (const RoutePoint& point : route.points) {
        text::appendCsvPosition(out, point.place.longitude, point.place.latitude, point.place.height);
        out += ',';
        appendInteger(out, point.index);
        out += ',';
        appendStringCell(out, point.name.c_str());
        out += ',';
        appendStringCell(out, point.kind.c_str());
        appendNullable(out, point.motionType, appendWhole);
        appendNullable(out, point.orbitRadius, appendReal);
        appendNullable(out, point.orbitTime, appendWhole);
        appendNullable(out, point.photoType, appendString);
        appendNullable(out, point.arrivalSeconds, appendReal);
        // The flight time is the route line's, and a table has no line.
        out += ',';
        if (withClearance_) appendNullable(out, point.clearance, appendReal);
        out += extras;
        out += '\n';
    }
}

}  // namespace firepoint::tools

#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "export/RouteAttributes.h"
#include "export/RouteExport.h"
#include "export/text/AttributeValue.h"
#include "route/PlannedRoute.h"
#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// Writes a route's features as the GeoJSON text of a `RouteWriter` collection with
/// `wholeFlight` (RFC 7946: the points, the route line, then the whole flight's line, the lines
/// cut where they cross the antimeridian), without OGR's cost per
/// feature: the text is formatted directly, the route's extra values once for all its features.
/// OGR reads back from it the fields and coordinates it reads from OGR's own text. Immutable
/// after construction; one instance serves every thread.
class GeoJsonRouteText {
public:
    GeoJsonRouteText(bool withClearance, std::vector<ExtraField> extraFields);

    /// Appends `route`'s features to `out`, joined by ",\n", no separator before or after.
    /// Throws `std::runtime_error` for a point without a finite position or an extra value that
    /// does not convert to its field's kind.
    void append(std::string& out, const PlannedRoute& route,
                const std::vector<vek::qor::qnt::Property>& extraValues) const;

    class PositionTexts;

private:
    /// Appends the key and value of the `field`th field (the route's attributes, then the extra
    /// fields), or nothing for a value GDAL's writer leaves out.
    void appendProperty(std::string& out, std::size_t field, const text::AttributeValue& value) const;
    /// Appends a line feature with the route attributes' `values`, the extra values' text
    /// `extras` and the line through `places`, whose positions are taken from `known` where a
    /// route point is there (the `i`th place most likely the `i - firstHint`th point).
    void appendLine(std::string& out, const std::vector<text::AttributeValue>& values, const std::string& extras,
                    const std::vector<GeoPosition>& places, const PositionTexts& known, std::size_t firstHint) const;

    const std::vector<RouteAttribute>& attributes_;
    std::vector<ExtraField> extraFields_;
    /// `"<name>": `, after the first with ", " before it, for every field, escaped once.
    std::vector<std::string> keys_;
};

}  // namespace firepoint::tools

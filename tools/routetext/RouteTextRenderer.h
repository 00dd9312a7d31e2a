#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/RouteExport.h"
#include "route/PlannedRoute.h"
#include "routetext/CsvRouteText.h"
#include "routetext/GeoJsonRouteText.h"
#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// Whether files of `format` are a header, one text per feature and a footer (GeoJSON, CSV), so
/// that routes can be turned into text on several threads and joined in order by one writer.
bool formatJoinsText(RouteFormat format);

/// The text around the features of a file of a joinable `format`: the file is `header`, the
/// routes' texts joined by `separator`, then `footer`.
struct RouteTextFrame {
    std::string header;
    std::string separator;
    std::string footer;
};

/// The frame of a file that a `RouteWriter` with these arguments writes, taken from the text
/// GDAL writes for a file without features. Throws `std::runtime_error` for a format that does
/// not join text, for extra field names a `RouteWriter` refuses, or when GDAL lays its file out
/// in a way the joining does not know.
RouteTextFrame routeTextFrame(RouteFormat format, bool withClearance, const std::vector<ExtraField>& extraFields);

/// Turns routes into the text of their features in a joinable format, on the calling thread,
/// without OGR's cost per feature (`GeoJsonRouteText`, `CsvRouteText`): a file joined from
/// `routeTextFrame` and these texts reads back through OGR as the file a `RouteWriter` with the
/// same arguments and `wholeFlight` writes. Immutable after construction; one instance serves every thread.
class RouteTextRenderer {
public:
    RouteTextRenderer(RouteFormat format, bool withClearance, std::vector<ExtraField> extraFields);

    const RouteTextFrame& frame() const noexcept { return frame_; }

    /// The text of `route`'s features, without a separator before or after; throws
    /// `std::runtime_error` as `RouteWriter::add` does for a route it cannot write.
    std::string render(const PlannedRoute& route, const std::vector<vek::qor::qnt::Property>& extraValues = {}) const;

private:
    RouteTextFrame frame_;
    std::optional<GeoJsonRouteText> geoJson_;
    std::optional<CsvRouteText> csv_;
};

}  // namespace firepoint::tools

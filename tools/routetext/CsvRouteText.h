#pragma once

#include <string>
#include <vector>

#include "export/RouteAttributes.h"
#include "export/RouteExport.h"
#include "route/PlannedRoute.h"
#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// Writes a route's points as the CSV rows of a `RouteWriter` table (X, Y, Z, the route
/// attributes, the clearance when asked for, the extra fields), without OGR's cost per row: the
/// text is formatted directly, the route's extra values once for all its rows. Numbers are the
/// shortest texts that read back exactly; strings are quoted by GDAL's own CSV escaping where
/// they need it. Immutable after construction; one instance serves every thread.
class CsvRouteText {
public:
    CsvRouteText(bool withClearance, std::vector<ExtraField> extraFields);

    /// Appends one row per point of `route` to `out`, each ending with "\n". Throws
    /// `std::runtime_error` for a point without a finite position or an extra value that does
    /// not convert to its field's kind.
    void append(std::string& out, const PlannedRoute& route,
                const std::vector<vek::qor::qnt::Property>& extraValues) const;

private:
    const std::vector<RouteAttribute>& attributes_;
    std::vector<ExtraField> extraFields_;
};

}  // namespace firepoint::tools

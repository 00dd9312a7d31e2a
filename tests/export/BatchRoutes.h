#pragma once

#include <vector>

#include "export/RouteExport.h"
#include "route/PlannedRoute.h"
#include "vek/qor/qnt/Property.h"

namespace firepoint::testing {

/// Extra fields of every kind a fire list brings; "terrain" is also a leg's own attribute, so a
/// GeoPackage's legs leave it out.
extern const std::vector<tools::ExtraField> kBatchFields;

/// The values of `kBatchFields` for route `number`: nulls, extremes, hostile texts, text for a
/// real field.
std::vector<vek::qor::qnt::Property> batchValues(int number);

/// Route `number` of a batch: routes spread over a few kilometres, with and without values, legs,
/// terrain, hostile names, each with an origin and a destination beside it. With
/// `withOddRoutes`, route 7 has no points and so an empty line, which OGR writes without
/// heights, and route 9 lies across the antimeridian.
tools::PlannedRoute batchRoute(int number, bool withOddRoutes);

}  // namespace firepoint::testing

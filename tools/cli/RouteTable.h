#pragma once

#include <cstdio>

#include "route/PlannedRoute.h"

namespace firepoint::tools {

/// Prints `route` to `stream` as a table of its points (empty values as "-"), followed by the
/// entry, the direction and the length of the whole flight; for a route measured against the
/// terrain, then a table of every leg as a mission flies it with its least clearance, and the
/// route's lift and level transit or arrival where it has them.
void printRouteTable(const PlannedRoute& route, std::FILE* stream);

}  // namespace firepoint::tools

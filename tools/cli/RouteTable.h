#pragma once

#include <cstdio>

#include "PlannedRoute.h"

namespace firepoint::tools {

/// Prints `route` to `stream` as a table of its points (empty values as "-"), followed by the
/// entry, the direction and the length of the whole flight.
void printRouteTable(const PlannedRoute& route, std::FILE* stream);

}  // namespace firepoint::tools

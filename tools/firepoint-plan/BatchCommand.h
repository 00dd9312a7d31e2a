#pragma once

#include <optional>
#include <string>

#include "RouteExport.h"
#include "RouteTerrain.h"
#include "vek/qor/msn/PlannerDriver.h"

namespace firepoint::tools {

/// `firepoint-plan --fires`: what the command line asked for, already checked for sense.
struct BatchCommand {
    std::string fires;
    std::string missionTemplate;
    /// A file name, or "-" for GeoJSON on standard output.
    std::string output;
    RouteFormat format = RouteFormat::GeoJson;
    unsigned threads = 1;
    std::optional<std::string> terrain;
    double minClearanceMetres = kDefaultMinClearanceMetres;
};

/// Plans every fire of the command's list with `driver` and writes all routes to one output.
/// Messages go to standard error, naming the fire list's row of each fire that was not planned.
/// Returns the exit status: 0 when every fire was planned and the output written, 1 when some
/// fires were not planned (the others are written), 2 when the template, the list, the terrain
/// model or the output cannot be used.
int runBatchCommand(const BatchCommand& command, vek::qor::msn::PlannerDriver& driver);

}  // namespace firepoint::tools

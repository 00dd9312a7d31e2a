#pragma once

#include "cli/CommandOptions.h"
#include "cli/Streams.h"
#include "vek/qor/msn/PlannerDriver.h"

namespace firepoint::tools {

/// `firepoint-plan --fires`: plans every fire of the list with `driver` and writes all routes to
/// one output. Messages go to `streams.err`, naming the fire list's row of each fire that was not planned.
/// Returns the exit status: 0 when every fire was planned and the output written, 1 when some
/// fires were not planned (the others are written), 2 when the template, the list, the terrain
/// model or the output cannot be used.
int runBatchCommand(const CommandOptions& options, vek::qor::msn::PlannerDriver& driver, const Streams& streams);

}  // namespace firepoint::tools

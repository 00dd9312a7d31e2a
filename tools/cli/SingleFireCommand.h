#pragma once

#include "cli/CommandOptions.h"
#include "cli/Streams.h"
#include "messages/GdalMessages.h"
#include "vek/qor/msn/PlannerDriver.h"

namespace firepoint::tools {

/// `firepoint-plan MISSION.json`: plans the mission with `driver`, prints its table (or writes
/// the route to standard output for `-o -`), and writes the outputs asked for, whole or not at
/// all. `messages` is the calling thread's GDAL message sink. Returns the exit status.
int runSingleFireCommand(const CommandOptions& options, vek::qor::msn::PlannerDriver& driver, const Streams& streams,
                         GdalMessages& messages);

}  // namespace firepoint::tools

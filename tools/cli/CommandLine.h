#pragma once

#include <string>
#include <vector>

#include "cli/Streams.h"

namespace firepoint::tools {

/// The whole of `firepoint-plan`: `arguments` are the ones after the program's name. Loads the
/// planner module, then plans one mission or a list of fires; the table and routes for
/// standard output go to `streams.out`, every message to `streams.err`. Returns the exit
/// status (see ExitStatus.h); throws nothing.
int runCommandLine(const std::vector<std::string>& arguments, const Streams& streams = Streams());

}  // namespace firepoint::tools

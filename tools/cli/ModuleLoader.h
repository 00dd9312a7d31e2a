#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "vek/qor/msn/PlannerDriver.h"

namespace firepoint::tools {

/// A planner module that cannot be used; the message names the file and what went wrong.
class ModuleLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The places the module is looked for when neither `--plugin` nor `FIREPOINT_PLUGIN` names
/// one, relative to this program's own file: the install tree's library directory, then the
/// build tree's module directory.
std::vector<std::string> defaultModuleCandidates();

/// Loads the module at `path`, calls its registration function and returns the "Firepoint"
/// driver it registered. The module stays loaded for the rest of the process, as the registry
/// keeps pointers into it. Throws `ModuleLoadError` when the file cannot be opened, lacks the
/// registration function, or registers no such driver.
vek::qor::msn::PlannerDriver& loadFirepointDriver(const std::string& path);

}  // namespace firepoint::tools

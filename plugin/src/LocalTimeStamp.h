#pragma once

#include <cpl_string.h>

namespace vek::qor::msn {

/// The current local time as "YYYY/MM/DD hh:mm:ss", for failure lines. Safe on any thread.
CPLString localTimeStamp();

}  // namespace vek::qor::msn

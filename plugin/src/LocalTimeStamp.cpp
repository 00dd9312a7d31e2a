#include "LocalTimeStamp.h"

#include <ctime>

#include "vek/qor/msn/FirepointDriver.h"

namespace vek::qor::msn {

CPLString localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r, not localtime: plans run on several threads at once.
    if (localtime_r(&now, &local) == nullptr) return CPLString();
    char stamp[20];
    if (std::strftime(stamp, sizeof stamp, kFailureLineTimeFormat, &local) == 0) return CPLString();
    return CPLString(stamp);
}

}  // namespace vek::qor::msn

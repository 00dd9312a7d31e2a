#include "LocalTimeStamp.h"

#include <ctime>

namespace vek::qor::msn {

CPLString localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r, not localtime: plans run on several threads at once.
    if (localtime_r(&now, &local) == nullptr) return CPLString();
    char stamp[20];
    if (std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local) == 0) return CPLString();
    return CPLString(stamp);
}

}  // namespace vek::qor::msn

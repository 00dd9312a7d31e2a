/*
 * Tries GDAL's last message, then a stat of the path, then the caller's text.
 */
#include "messages/GdalReason.h"

#include <cpl_error.h>
#include <cpl_vsi.h>

#include <cerrno>
#include <cstring>

namespace firepoint::tools {

std::string gdalReason(const std::string& path, const char* otherwise) {
    std::string reason = CPLGetLastErrorMsg();
    if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
    if (!reason.empty()) return reason;
    VSIStatBufL status;
    // Cleared so that an older error is not reported when the stat fails without setting errno.
    errno = 0;
    if (VSIStatL(path.c_str(), &status) != 0) return std::strerror(errno != 0 ? errno : ENOENT);
    return otherwise;
}

}  // namespace firepoint::tools

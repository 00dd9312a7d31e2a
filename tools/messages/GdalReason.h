#pragma once

#include <string>

namespace firepoint::tools {

/// Why GDAL failed on `path`, for a message that names the file already: GDAL's last message
/// on this thread without the file name it may start with, else the system's reason for the
/// file (its `stat`), else `otherwise`.
std::string gdalReason(const std::string& path, const char* otherwise);

}  // namespace firepoint::tools

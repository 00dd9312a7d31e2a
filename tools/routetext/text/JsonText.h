#pragma once

#include <string>
#include <string_view>

namespace firepoint::tools::text {

/// Appends `text` as a JSON string, quotes included: the escapes of nlohmann-json's writer for
/// quotes, backslashes and control characters; every other byte as it is, so that text that is
/// not UTF-8 reaches the file as GDAL's GeoJSON writer passes it on, not replaced.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace firepoint::tools::text

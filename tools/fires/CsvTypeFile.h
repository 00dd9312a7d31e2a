#pragma once

#include <string>
#include <vector>

namespace firepoint::tools {

/// For each column of the CSV file `path`, whether its type file (the `.csvt` beside it, which
/// GDAL's CSV driver reads for the columns' types) declares it text: "String", also with a
/// width ("String(20)"). Such a column is text by its maker's word, however its cells look.
/// Empty when there is no type file; shorter than the columns when it names fewer.
std::vector<bool> typeFileDeclaresText(const std::string& path);

}  // namespace firepoint::tools

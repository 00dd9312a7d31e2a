#include "fires/CsvTypeFile.h"

#include <cpl_conv.h>
#include <cpl_csv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include <cstring>

namespace firepoint::tools {
namespace {

// A type file is one line; anything longer is no type file the driver would use either.
constexpr std::size_t kMaxTypeLine = 1 << 20;

// A type as the driver reads it: a width or precision in brackets after it is not part of it.
bool isTextType(std::string type) {
    const std::size_t bracket = type.find('(');
    if (bracket != std::string::npos && bracket > 0 && bracket + 1 < type.size() && type[bracket + 1] >= '0' &&
        type[bracket + 1] <= '9') {
        type.resize(type[bracket - 1] == ' ' ? bracket - 1 : bracket);
    }
    return EQUAL(type.c_str(), "String");
}

}  // namespace

std::vector<bool> typeFileDeclaresText(const std::string& path) {
    std::vector<bool> text;
    // The driver looks for a type file only beside a file that has an extension.
    if (CPLGetExtension(path.c_str())[0] == '\0') return text;
    const std::string directory = CPLGetDirname(path.c_str());
    const std::string base = CPLGetBasename(path.c_str());
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    VSILFILE* file = VSIFOpenL(CPLFormFilename(directory.c_str(), base.c_str(), ".csvt"), "rb");
    if (file == nullptr) return text;
    char** types = CSVReadParseLine3L(file, kMaxTypeLine, ",", true, false, false, true);
    VSIFCloseL(file);
    for (char** type = types; type != nullptr && *type != nullptr; ++type) text.push_back(isTextType(*type));
    CSLDestroy(types);
    return text;
}

}  // namespace firepoint::tools

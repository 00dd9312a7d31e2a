/*
 * Makes scratch directories and moves whole files to and from strings byte for byte; a file that
 * cannot be opened reads as an empty string.
 */
#include "ScratchFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace firepoint::testing {

std::filesystem::path makeScratchDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so `pattern` then names the new directory.
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace firepoint::testing

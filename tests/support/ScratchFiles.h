#pragma once

#include <filesystem>
#include <string>

namespace firepoint::testing {

/// A new, empty directory under the test framework's temporary directory, named after
/// `prefix`; empty when none can be made.
std::filesystem::path makeScratchDirectory(const std::string& prefix);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace firepoint::testing

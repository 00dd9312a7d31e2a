/*
 * Gives writers a path inside a fresh hidden directory beside the target and moves the finished
 * file over the target on commit. The name of that directory doubles as the state: while it is
 * set, the destructor still has something to remove.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <stdlib.h>

namespace firepoint::tools {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    const std::filesystem::path target(path_);
    if (target.filename().empty()) throw std::runtime_error("cannot write " + path_ + ": no file name");
    std::error_code error;
    if (std::filesystem::is_directory(target, error)) {
        throw std::runtime_error("cannot write " + path_ + ": is a directory");
    }
    const std::filesystem::path directory = target.parent_path();
    // For "out/a.kml" this is "out/.a.kml.XXXXXX". mkdtemp writes the final name over the X's,
    // hence the writable, NUL-ended copy below.
    const std::string pattern =
        ((directory.empty() ? std::filesystem::path(".") : directory) /
         ("." + target.filename().string() + ".XXXXXX"))
            .string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    }
    workDirectory_ = buffer.data();
    workPath_ = (std::filesystem::path(workDirectory_) / target.filename()).string();
}

OutputFile::~OutputFile() {
    if (workDirectory_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(workDirectory_, ignored);
}

void OutputFile::commit() {
    // When this throws, the directory's name stays set and the destructor clears up.
    if (std::rename(workPath_.c_str(), path_.c_str()) != 0) {
        throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    }
    std::error_code ignored;
    std::filesystem::remove_all(workDirectory_, ignored);
    workDirectory_.clear();
}

}  // namespace firepoint::tools

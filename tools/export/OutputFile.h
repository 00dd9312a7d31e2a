#pragma once

#include <string>

namespace firepoint::tools {

/// A file that appears whole or not at all. Writers write to `workPath()`, a name in a fresh
/// directory beside the target (so that sidecar files such as a database journal stay out of
/// the target's directory and the final rename stays on one file system); `commit()` moves it
/// into place. Without a commit, the destructor removes everything written.
class OutputFile {
public:
    /// Throws `std::runtime_error` naming `path` when its directory cannot take the file.
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    const std::string& path() const noexcept { return path_; }
    const std::string& workPath() const noexcept { return workPath_; }

    /// Renames the written file to `path()`; throws `std::runtime_error` when it cannot.
    void commit();

private:
    std::string path_;
    std::string workDirectory_;
    std::string workPath_;
};

}  // namespace firepoint::tools

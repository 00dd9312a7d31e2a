#pragma once

#include <memory>
#include <string>

namespace firepoint::tools {

/// Watches what GDAL writes to one file and the files beside it that its driver makes. Drivers
/// ignore the result of their writes and of closing their files, so a full disk would leave a
/// cut-short file that looks like a finished one; a driver given `gdalPath()` instead of the
/// file name writes through this check, which keeps the first write, flush or close that failed.
class CheckedFileWrites {
public:
    /// `path`: a file name outside GDAL's virtual file systems.
    explicit CheckedFileWrites(const std::string& path);
    CheckedFileWrites(const CheckedFileWrites&) = delete;
    CheckedFileWrites& operator=(const CheckedFileWrites&) = delete;
    ~CheckedFileWrites();

    /// The name that reaches `path` through the check.
    const std::string& gdalPath() const noexcept { return gdalPath_; }

    /// Empty while every write, flush and close through `gdalPath()` succeeded; otherwise the
    /// reason of the first that failed ("No space left on device").
    std::string failure() const;

    /// Whether GDAL opens `path` as an ordinary file, so that its writes can be checked.
    static bool canCheck(const std::string& path);

    struct Record;

private:
    std::shared_ptr<Record> record_;
    unsigned long long ticket_ = 0;
    std::string gdalPath_;
};

}  // namespace firepoint::tools

#pragma once

#include <string>

namespace firepoint::tools {

/// One run at a time in a folder of missions: while a `FolderLock` lives, its process holds an
/// exclusive lock on the file `kFileName` in the folder, which names the process by its id. A
/// second run that finds the lock held is refused, naming the holder, rather than moving the
/// first run's missions aside or indexing missions the first moves away. The lock ends with the
/// process however it ends (a lock of the system's, not the file's presence): a lock file left
/// by a killed run stops nobody.
class FolderLock {
public:
    /// The lock file's name inside the folder.
    static constexpr const char* kFileName = ".firepoint-plan.lock";

    /// Takes the lock of `folder` (which exists). Throws `std::runtime_error` naming the folder
    /// and the process that holds it, or the system's reason when the lock file cannot be made.
    explicit FolderLock(const std::string& folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    /// Removes the lock file and releases the lock.
    ~FolderLock();

private:
    std::string path_;
    int descriptor_ = -1;
};

}  // namespace firepoint::tools

#pragma once

#include <sys/types.h>

#include <string>

namespace firepoint::tools {

/// A file that appears whole or not at all. Writers write to `workPath()`, a name in a fresh
/// directory (so that sidecar files such as a database journal stay out of the target's
/// directory); `commit()` checks that the written file reached the disk and puts it in place.
/// Without a commit, the destructor removes everything written.
///
/// Where the content goes:
/// - a new name or an existing regular file: the work directory lies beside the file and the
///   commit renames the work file over it, with the replaced file's permissions and owner;
/// - a symbolic link: the file it leads to, by the rule above, and the link stays a link;
/// - a device, a pipe, or a link into /proc (such as /dev/stdout): written through in place at
///   the commit, from a work directory in the temporary folder. Such a target cannot be
///   replaced as a whole: a write that fails half way leaves what was written.
///
/// The work directory is remembered for `removeWorkDirectoriesOnSignals` while it exists.
class OutputFile {
public:
    /// Throws `std::runtime_error` naming `path` when it cannot take the file: a directory, a
    /// name too long for its file system, a folder that cannot take the work directory.
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    const std::string& path() const noexcept { return path_; }
    /// The file to write: the same file name as `path()`, so that writers choosing by the
    /// extension choose alike.
    const std::string& workPath() const noexcept { return workPath_; }

    /// Checks the written file, flushes it to the disk and puts it in place; throws
    /// `std::runtime_error` naming `path()` with the reason when any of it fails, the target
    /// then as it was (or, written through in place, with what reached it).
    void commit();

    /// All of `commit()` that can fail before the target is touched: the written file checked,
    /// flushed to the disk, given the replaced file's owner and permissions. Several outputs of
    /// one run are all prepared before any is committed, so that one that fails replaces none.
    /// `commit()` prepares what was not.
    void prepare();

    /// Whether the target is written through in place (a device, a pipe): its commit writes to
    /// it and may fail there, so such outputs are committed before those that only move a file.
    bool writesThrough() const noexcept { return writeThrough_; }

    /// The name for messages about `file`: the target's `path()` when `file` is the work
    /// file of a live output, else `file` itself.
    static std::string shownName(const std::string& file);

private:
    [[noreturn]] void fail(const std::string& reason) const;
    void resolveTarget();
    void makeWorkDirectory();
    void copyIntoTarget() const;
    void replaceTarget() const;
    void syncWork() const;
    void discardWork() noexcept;

    std::string path_;
    // The file that receives the content: `path_`, or where its links lead.
    std::string target_;
    bool writeThrough_ = false;
    // The descriptor of this process that `target_` names (/proc/self/fd/N), else -1.
    int ownDescriptor_ = -1;
    bool replacesFile_ = false;
    mode_t replacedMode_ = 0;
    uid_t replacedOwner_ = 0;
    gid_t replacedGroup_ = 0;
    std::string workDirectory_;
    std::string workPath_;
    int cleanupTicket_ = -1;
    bool prepared_ = false;
};

/// Writes `text` as the whole of the file at `path` (an output's work file). Throws
/// `std::runtime_error` naming the output (`OutputFile::shownName`) and the system's reason.
void writeWholeText(const std::string& path, const std::string& text);

}  // namespace firepoint::tools

#include "files/OutputFile.h"

#include "files/SignalCleanup.h"
#include "files/SqliteNeighbours.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <stdlib.h>

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;

// As the kernel counts them before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// Where the system does not say.
constexpr long kDefaultNameMax = 255;

// What mkdtemp fills in, after the target's name.
constexpr char kWorkSuffix[] = ".XXXXXX";

constexpr std::size_t kCopyBlockBytes = 1u << 16;

std::mutex shownNamesMutex;
std::map<std::string, std::string> shownNames;

std::string reasonOf(int error) {
    return std::strerror(error);
}

long nameMaxIn(const fs::path& directory) {
    const long limit = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    return limit > 0 ? limit : kDefaultNameMax;
}

// At most `bytes` bytes of `name`, not cutting a UTF-8 character in two.
std::string shortened(const std::string& name, std::size_t bytes) {
    if (name.size() <= bytes) return name;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u) --end;
    return name.substr(0, end);
}

class Descriptor {
public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) ::close(value_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return value_; }
    /// Closes now and says whether the close succeeded (written data may fail only here).
    bool close() noexcept {
        const int value = value_;
        value_ = -1;
        return ::close(value) == 0 || errno == EINTR;
    }

private:
    int value_;
};

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    if (fs::path(path_).filename().empty()) fail("no file name");
    resolveTarget();
    if (!writeThrough_) {
        if (const std::optional<std::string> hazard = sqliteHazardOf(target_)) fail(*hazard);
    }
    makeWorkDirectory();
    std::lock_guard<std::mutex> lock(shownNamesMutex);
    shownNames[workPath_] = path_;
}

OutputFile::~OutputFile() {
    discardWork();
}

void OutputFile::fail(const std::string& reason) const {
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
}

void OutputFile::resolveTarget() {
    fs::path current = path_;
    for (int hops = 0;; ++hops) {
        struct stat link {};
        if (lstat(current.c_str(), &link) != 0) {
            if (errno == ENOENT) break;
            fail(reasonOf(errno));
        }
        if (!S_ISLNK(link.st_mode)) break;
        if (hops == kMaxLinks) fail(reasonOf(ELOOP));
        // /dev/stdout and its kind lead through /proc to an open descriptor, whose file the
        // caller already holds open: replacing it would leave the caller writing elsewhere.
        std::error_code error;
        const fs::path folder =
            fs::canonical(current.parent_path().empty() ? fs::path(".") : current.parent_path(), error);
        if (!error && folder.string().compare(0, 6, "/proc/") == 0) {
            struct stat reached {};
            if (stat(current.c_str(), &reached) != 0) fail(reasonOf(errno));
            if (S_ISDIR(reached.st_mode)) fail("is a directory");
            target_ = current.string();
            writeThrough_ = true;
            const fs::path ownDescriptors = fs::canonical("/proc/self/fd", error);
            const std::string number = current.filename().string();
            if (!error && folder == ownDescriptors && !number.empty() &&
                number.find_first_not_of("0123456789") == std::string::npos) {
                ownDescriptor_ = std::stoi(number);
            }
            return;
        }
        const fs::path next = fs::read_symlink(current, error);
        if (error) fail(error.message());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    target_ = current.string();
    struct stat existing {};
    if (lstat(target_.c_str(), &existing) != 0) return;
    if (S_ISDIR(existing.st_mode)) fail("is a directory");
    if (S_ISREG(existing.st_mode)) {
        replacesFile_ = true;
        replacedMode_ = existing.st_mode & 07777;
        replacedOwner_ = existing.st_uid;
        replacedGroup_ = existing.st_gid;
    } else {
        writeThrough_ = true;
    }
}

void OutputFile::makeWorkDirectory() {
    const fs::path given(path_);
    const fs::path target(target_);
    fs::path directory;
    if (writeThrough_) {
        std::error_code error;
        directory = fs::temp_directory_path(error);
        if (error) fail("no temporary folder to write in: " + error.message());
    } else {
        directory = target.parent_path();
    }
    const long nameMax = nameMaxIn(directory.empty() ? fs::path(".") : directory);
    const std::string fileName = given.filename().string();
    if (static_cast<long>(fileName.size()) > nameMax) fail(reasonOf(ENAMETOOLONG));
    // A hidden name that says whose it is, as long as the file system allows.
    const std::size_t room = static_cast<std::size_t>(nameMax) - (sizeof kWorkSuffix - 1) - 1;
    const std::string pattern = ((directory.empty() ? fs::path(".") : directory) /
                                 ("." + shortened(target.filename().string(), room) + kWorkSuffix))
                                    .string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    {
        // No signal may end the program between making the directory and remembering it.
        const OutsideSignalsHeld held;
        if (mkdtemp(buffer.data()) == nullptr) fail(reasonOf(errno));
        workDirectory_ = buffer.data();
        std::error_code error;
        const fs::path absolute = fs::absolute(workDirectory_, error);
        cleanupTicket_ = rememberWorkDirectory(error ? workDirectory_.c_str() : absolute.c_str());
    }
    workPath_ = (fs::path(workDirectory_) / fileName).string();
}

void OutputFile::discardWork() noexcept {
    if (workDirectory_.empty()) return;
    {
        std::lock_guard<std::mutex> lock(shownNamesMutex);
        shownNames.erase(workPath_);
    }
    std::error_code ignored;
    fs::remove_all(workDirectory_, ignored);
    forgetWorkDirectory(cleanupTicket_);
    cleanupTicket_ = -1;
    workDirectory_.clear();
}

void OutputFile::prepare() {
    if (workDirectory_.empty()) throw std::logic_error("output " + path_ + " committed twice");
    if (prepared_) return;
    struct stat written {};
    if (stat(workPath_.c_str(), &written) != 0) {
        fail(errno == ENOENT ? std::string("the writer made no file") : reasonOf(errno));
    }
    if (!S_ISREG(written.st_mode)) fail("the writer made no single file");
    if (!writeThrough_) syncWork();
    prepared_ = true;
}

void OutputFile::commit() {
    prepare();
    if (writeThrough_) {
        copyIntoTarget();
    } else {
        replaceTarget();
    }
    discardWork();
}

void OutputFile::syncWork() const {
    {
        // Some file systems find out only on the flush that the disk is full (delayed
        // allocation, quotas, network volumes): a file that is not on the disk replaces nothing.
        Descriptor file(open(workPath_.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.get() < 0) fail(reasonOf(errno));
        if (fsync(file.get()) != 0) fail(reasonOf(errno));
        if (replacesFile_) {
            // Taking the owner back needs the right to; without it the file is the writer's,
            // as any newly written file is.
            if (fchown(file.get(), replacedOwner_, replacedGroup_) != 0 && errno != EPERM) fail(reasonOf(errno));
            if (fchmod(file.get(), replacedMode_) != 0) fail(reasonOf(errno));
        }
        if (!file.close()) fail(reasonOf(errno));
    }
}

void OutputFile::replaceTarget() const {
    {
        // Looked at again as late as possible, and no SQLite writer let in until the new file is there.
        std::optional<SqliteWritersHeldOff> writersHeldOff;
        try {
            writersHeldOff.emplace(target_);
        } catch (const std::runtime_error& hazard) {
            fail(hazard.what());
        }
        if (std::rename(workPath_.c_str(), target_.c_str()) != 0) fail(reasonOf(errno));
    }
    // The new name is in place now whatever the directory's flush says: a failure here could
    // not leave the old file either, so it is not reported.
    const fs::path directory = fs::path(target_).parent_path();
    Descriptor folder(open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) fsync(folder.get());
}

void OutputFile::copyIntoTarget() const {
    Descriptor in(open(workPath_.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) fail(reasonOf(errno));
    // One of this program's own descriptors is written as it is, after what the program's
    // streams hold back, so that the file's position stays shared with them. Another is
    // appended to: a regular file behind it may hold what its owner wrote before.
    if (ownDescriptor_ >= 0) std::fflush(nullptr);
    Descriptor out(ownDescriptor_ >= 0 ? fcntl(ownDescriptor_, F_DUPFD_CLOEXEC, 0)
                                       : open(target_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC));
    if (out.get() < 0) fail(reasonOf(errno));
    std::vector<char> block(kCopyBlockBytes);
    for (;;) {
        const ssize_t got = read(in.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(reasonOf(errno));
        if (got == 0) break;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t put = write(out.get(), block.data() + sent, static_cast<std::size_t>(got - sent));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) fail(reasonOf(errno));
            if (put == 0) fail(reasonOf(EIO));
            sent += put;
        }
    }
    struct stat reached {};
    if (fstat(out.get(), &reached) == 0 && S_ISREG(reached.st_mode) && fsync(out.get()) != 0) fail(reasonOf(errno));
    if (!out.close()) fail(reasonOf(errno));
}

std::string OutputFile::shownName(const std::string& file) {
    std::lock_guard<std::mutex> lock(shownNamesMutex);
    const auto found = shownNames.find(file);
    return found == shownNames.end() ? file : found->second;
}

void writeWholeText(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        throw std::runtime_error("cannot create " + OutputFile::shownName(path) + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int writeError = errno;
    if (std::fclose(out) != 0 || !written) {
        throw std::runtime_error("cannot write " + OutputFile::shownName(path) + ": " +
                                 std::strerror(written ? errno : writeError));
    }
}

}  // namespace firepoint::tools

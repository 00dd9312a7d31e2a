#include "batch/FolderLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "common/PrintableText.h"

namespace firepoint::tools {
namespace {

struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

// The process id the lock file names, as its holder wrote it; empty when it names none yet.
std::string namedProcess(int descriptor) {
    char text[32] = {};
    const ssize_t got = pread(descriptor, text, sizeof text - 1, 0);
    if (got <= 0) return std::string();
    std::string named(text, static_cast<std::size_t>(got));
    named.erase(named.find_last_not_of("\n") + 1);
    return named.find_first_not_of("0123456789") == std::string::npos ? named : std::string();
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
    path_ = (std::filesystem::path(folder.empty() ? "." : folder) / kFileName).string();
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error("cannot hold the folder " + printableText(folder.empty() ? "." : folder) + ": " +
                                 reason);
    };
    // A holder removes the file as it lets go, so the file locked may no longer be the one of
    // that name: locked again until the two are one.
    for (int attempt = 0;; ++attempt) {
        descriptor_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
        if (descriptor_ < 0) fail(std::string("cannot make its lock file: ") + std::strerror(errno));
        struct flock lock = wholeFile(F_WRLCK);
        if (fcntl(descriptor_, F_SETLK, &lock) != 0) {
            const int reason = errno;
            struct flock holder = wholeFile(F_WRLCK);
            const bool known = fcntl(descriptor_, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
            std::string process = known ? std::to_string(holder.l_pid) : namedProcess(descriptor_);
            close(descriptor_);
            descriptor_ = -1;
            if (reason != EACCES && reason != EAGAIN) fail(std::string("cannot lock it: ") + std::strerror(reason));
            if (!known && attempt < 3) continue;
            fail("another run writes its missions there (process " + (process.empty() ? "unknown" : process) +
                 ", which holds " + kFileName + "); wait for it to end, or give this run another folder");
        }
        struct stat locked {};
        struct stat named {};
        if (fstat(descriptor_, &locked) == 0 && stat(path_.c_str(), &named) == 0 && locked.st_ino == named.st_ino &&
            locked.st_dev == named.st_dev) {
            break;
        }
        close(descriptor_);
        descriptor_ = -1;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(descriptor_, 0) != 0 ||
        pwrite(descriptor_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        const int reason = errno;
        unlink(path_.c_str());
        close(descriptor_);
        descriptor_ = -1;
        fail(std::string("cannot write its lock file: ") + std::strerror(reason));
    }
}

FolderLock::~FolderLock() {
    if (descriptor_ < 0) return;
    // Removed while still held, so that no other run locks a file about to disappear.
    unlink(path_.c_str());
    close(descriptor_);
}

}  // namespace firepoint::tools

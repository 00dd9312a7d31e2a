#include "files/SqliteNeighbours.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace firepoint::tools {
namespace {

// SQLite's lock bytes (os_unix.c): a writer holds the reserved byte from its first change to
// its commit; a reader only ever takes the pending byte for a moment and the shared range.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;

// A journal whose first byte is 0 has been finished (journal_mode=PERSIST zeroes its header);
// SQLite rolls back only a journal that has content and a header.
bool isHotJournal(const std::string& journal) {
    const int file = open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) return false;
    char first = 0;
    const bool hot = read(file, &first, 1) == 1 && first != 0;
    close(file);
    return hot;
}

// SQLite opens a write-ahead log of the database's name whatever the database says of its
// journal mode; an empty one holds nothing.
bool holdsWriteAheadLog(const std::string& log) {
    struct stat status {};
    return stat(log.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

struct flock reservedByte(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedByte;
    lock.l_len = 1;
    return lock;
}

std::string writerReason(pid_t holder) {
    return "process " + std::to_string(holder) +
           " is writing it as an SQLite database; its commit would go to the replaced file and its journal "
           "would belong to the new one: let it finish first";
}

// The process holding SQLite's reserved lock on the file open as `descriptor`, if any.
std::optional<pid_t> reservedLockHolder(int descriptor) {
    struct flock lock = reservedByte(F_WRLCK);
    if (fcntl(descriptor, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return std::nullopt;
    return lock.l_pid;
}

std::optional<std::string> neighbourHazard(const std::string& target) {
    const std::string journal = target + "-journal";
    if (isHotJournal(journal)) {
        return journal +
               " beside it holds an SQLite transaction that did not finish, which the next reader "
               "would roll into the new file; open " +
               target + " with SQLite once (sqlite3 '" + target +
               "' 'PRAGMA integrity_check') to roll it back, or remove the journal if the old file is not wanted";
    }
    const std::string log = target + "-wal";
    if (holdsWriteAheadLog(log)) {
        return log +
               " beside it holds SQLite changes not yet in the file, which the next reader would apply "
               "to the new file; close what has " +
               target + " open, or open it with SQLite once to move them into it";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> sqliteHazardOf(const std::string& target) {
    const int file = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file >= 0) {
        struct stat status {};
        const bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
        const std::optional<pid_t> holder = regular ? reservedLockHolder(file) : std::nullopt;
        close(file);
        if (holder) return writerReason(*holder);
    }
    return neighbourHazard(target);
}

SqliteWritersHeldOff::SqliteWritersHeldOff(const std::string& target) {
    descriptor_ = open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status {};
    if (descriptor_ >= 0 && (fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(descriptor_);
        descriptor_ = -1;
    }
    if (descriptor_ >= 0) {
        struct flock lock = reservedByte(F_WRLCK);
        if (fcntl(descriptor_, F_SETLK, &lock) != 0) {
            const std::optional<pid_t> holder = reservedLockHolder(descriptor_);
            close(descriptor_);
            descriptor_ = -1;
            // Released between the two calls: the holder has just finished, and is looked at again below.
            if (holder) throw std::runtime_error(writerReason(*holder));
        }
    }
    std::optional<std::string> hazard = descriptor_ >= 0 ? neighbourHazard(target) : sqliteHazardOf(target);
    if (hazard) {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = -1;
        throw std::runtime_error(*hazard);
    }
}

SqliteWritersHeldOff::~SqliteWritersHeldOff() {
    // Closing the descriptor releases the lock.
    if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace firepoint::tools

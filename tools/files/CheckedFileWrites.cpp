/*
 * Passes file operations on to the real file through a GDAL virtual file system and remembers the
 * first write that failed. The constructor enters a record in the registry under a new ticket and
 * puts that ticket into the path for the driver. Opening such a path finds the record by its
 * ticket and shares it with the handle, where the write, flush, truncate and close callbacks leave
 * their errors for failure() to read. Ask for the failure after the driver has closed its files,
 * since closing can be what fails.
 */
#include "files/CheckedFileWrites.h"

#include <cpl_vsi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

namespace firepoint::tools {

// A file's failures outlive the check that asked for them: a driver may close its file later.
struct CheckedFileWrites::Record {
    std::mutex mutex;
    // Empty stands for no failure so far, so whatever is stored here must have some text.
    std::string failure;

    void fail(int error) {
        std::lock_guard<std::mutex> lock(mutex);
        // The first reason stays; later failures often only follow from it.
        if (!failure.empty()) return;
        failure = error != 0 ? std::strerror(error) : "a write was cut short";
    }
};

namespace {

using Record = CheckedFileWrites::Record;

// GDAL hands every name under this prefix to the callbacks below: "<prefix><ticket><absolute path>".
constexpr char kPrefix[] = "/vsifirepoint_checked/";

// Guards both the map and the ticket counter below.
std::mutex registryMutex;
std::map<unsigned long long, std::shared_ptr<Record>> registry;
// Only ever counts up, so a name left over from a finished check does not reach the record of a
// newer one.
unsigned long long nextTicket = 1;

// What GDAL holds as the open file: made by openCallback, freed by closeCallback. Its share of the
// record keeps the record alive after the check is gone.
struct Handle {
    VSILFILE* file;
    std::shared_ptr<Record> record;
};

// The file a checked name stands for, and the record its writes go to; null for a name that
// is not one of ours or whose check is gone.
const char* realName(const char* name, std::shared_ptr<Record>* record = nullptr) {
    // For "7/data/a.shp" the number ends at the slash and the result is "/data/a.shp", a pointer
    // into `name` that lasts no longer than `name` does. The ticket is looked up only for a caller
    // that asks for the record.
    char* end = nullptr;
    // An overflowing number shows only in errno, which strtoull does not reset on success.
    errno = 0;
    const unsigned long long ticket = std::strtoull(name, &end, 10);
    if (end == name || *end != '/' || errno != 0) return nullptr;
    if (record != nullptr) {
        std::lock_guard<std::mutex> lock(registryMutex);
        const auto found = registry.find(ticket);
        if (found == registry.end()) return nullptr;
        *record = found->second;
    }
    return end;
}

int statCallback(void*, const char* name, VSIStatBufL* buffer, int flags) {
    const char* real = realName(name);
    return real == nullptr ? -1 : VSIStatExL(real, buffer, flags);
}

int unlinkCallback(void*, const char* name) {
    const char* real = realName(name);
    return real == nullptr ? -1 : VSIUnlink(real);
}

int renameCallback(void*, const char* from, const char* to) {
    // Both names carry the prefix; GDAL strips it from the first only.
    const std::size_t prefixLength = std::strlen(kPrefix);
    // Leaves "7/data/b.shp", the form realName reads; a name that comes without the prefix passes
    // unchanged.
    if (std::strncmp(to, kPrefix, prefixLength) == 0) to += prefixLength;
    const char* realFrom = realName(from);
    const char* realTo = realName(to);
    return realFrom == nullptr || realTo == nullptr ? -1 : VSIRename(realFrom, realTo);
}

int mkdirCallback(void*, const char* name, long mode) {
    const char* real = realName(name);
    return real == nullptr ? -1 : VSIMkdir(real, mode);
}

int rmdirCallback(void*, const char* name) {
    const char* real = realName(name);
    return real == nullptr ? -1 : VSIRmdir(real);
}

char** readDirCallback(void*, const char* name, int maxFiles) {
    const char* real = realName(name);
    return real == nullptr ? nullptr : VSIReadDirEx(real, maxFiles);
}

void* openCallback(void*, const char* name, const char* access) {
    std::shared_ptr<Record> record;
    const char* real = realName(name, &record);
    if (real == nullptr) {
        errno = ENOENT;
        return nullptr;
    }
    VSILFILE* file = VSIFOpenExL(real, access, FALSE);
    // A failed open is not put in the record; the caller learns of it from the null alone.
    if (file == nullptr) return nullptr;
    return new Handle{file, std::move(record)};
}

vsi_l_offset tellCallback(void* handle) {
    return VSIFTellL(static_cast<Handle*>(handle)->file);
}

int seekCallback(void* handle, vsi_l_offset offset, int whence) {
    return VSIFSeekL(static_cast<Handle*>(handle)->file, offset, whence);
}

size_t readCallback(void* handle, void* buffer, size_t size, size_t count) {
    return VSIFReadL(buffer, size, count, static_cast<Handle*>(handle)->file);
}

int eofCallback(void* handle) {
    return VSIFEofL(static_cast<Handle*>(handle)->file);
}

size_t writeCallback(void* handle, const void* buffer, size_t size, size_t count) {
    auto* checked = static_cast<Handle*>(handle);
    // Cleared so that an older error is not given as the reason; if it is still 0 after a short
    // write, the record says the write was cut short.
    errno = 0;
    const size_t written = VSIFWriteL(buffer, size, count, checked->file);
    // Both numbers count items of `size` bytes, not bytes. The driver still gets the true count.
    if (written != count) checked->record->fail(errno);
    return written;
}

int flushCallback(void* handle) {
    auto* checked = static_cast<Handle*>(handle);
    errno = 0;
    const int result = VSIFFlushL(checked->file);
    if (result != 0) checked->record->fail(errno);
    return result;
}

int truncateCallback(void* handle, vsi_l_offset size) {
    auto* checked = static_cast<Handle*>(handle);
    errno = 0;
    const int result = VSIFTruncateL(checked->file, size);
    if (result != 0) checked->record->fail(errno);
    return result;
}

int closeCallback(void* handle) {
    auto* checked = static_cast<Handle*>(handle);
    errno = 0;
    // Buffered bytes reach the file only now: on a full disk this is often the first failure.
    const int result = VSIFCloseL(checked->file);
    if (result != 0) checked->record->fail(errno);
    // Freed even when the close failed, so the handle must not be used again either way.
    delete checked;
    return result;
}

void installHandler() {
    static std::once_flag installed;
    // However many checks are made, the prefix is registered once per process; other threads wait
    // here until that is done.
    std::call_once(installed, [] {
        // GDAL keeps the callbacks for the life of the process.
        static VSIFilesystemPluginCallbacksStruct* callbacks = VSIAllocFilesystemPluginCallbacksStruct();
        callbacks->stat = statCallback;
        callbacks->unlink = unlinkCallback;
        callbacks->rename = renameCallback;
        callbacks->mkdir = mkdirCallback;
        callbacks->rmdir = rmdirCallback;
        callbacks->read_dir = readDirCallback;
        callbacks->open = openCallback;
        callbacks->tell = tellCallback;
        callbacks->seek = seekCallback;
        callbacks->read = readCallback;
        callbacks->eof = eofCallback;
        callbacks->write = writeCallback;
        callbacks->flush = flushCallback;
        callbacks->truncate = truncateCallback;
        callbacks->close = closeCallback;
        // Comes last, so that the handler goes in with its callbacks already set.
        VSIInstallPluginHandler(kPrefix, callbacks);
    });
}

}  // namespace

CheckedFileWrites::CheckedFileWrites(const std::string& path) : record_(std::make_shared<Record>()) {
    installHandler();
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        ticket_ = nextTicket++;
        registry.emplace(ticket_, record_);
    }
    // The absolute path supplies the slash that ends the ticket, and a later change of working
    // directory does not move the file. With ticket 3, "a.shp" in /data gives
    // "/vsifirepoint_checked/3/data/a.shp".
    gdalPath_ = kPrefix + std::to_string(ticket_) + std::filesystem::absolute(path).lexically_normal().string();
}

CheckedFileWrites::~CheckedFileWrites() {
    std::lock_guard<std::mutex> lock(registryMutex);
    // From here on an open under this ticket fails, while files already open go on writing to the
    // record they share.
    registry.erase(ticket_);
}

std::string CheckedFileWrites::failure() const {
    std::lock_guard<std::mutex> lock(record_->mutex);
    return record_->failure;
}

bool CheckedFileWrites::canCheck(const std::string& path) {
    // Goes by the first four characters, so the path of another check is turned down as well as
    // GDAL's own, such as "/vsimem/".
    return !path.empty() && path.compare(0, 4, "/vsi") != 0;
}

}  // namespace firepoint::tools

// Preloaded into firepoint-plan, stands in for the C library's flushes to the disk: every one
// fails as a dying disk or a lost network volume makes it fail.
#include <cerrno>

extern "C" __attribute__((visibility("default"))) int fsync(int) {
    errno = EIO;
    return -1;
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int) {
    errno = EIO;
    return -1;
}

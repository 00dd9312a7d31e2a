#include "files/SignalCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace firepoint::tools {
namespace {

// A program writes two outputs at most; tests make more, one after another.
constexpr int kPlaces = 64;

// Work directories hold the writer's file and its sidecars; a driver that writes a folder
// of files nests one level more.
constexpr int kMaxDepth = 4;

// Entries can be skipped while a directory is changed under its reader: read it again until a
// pass removes nothing.
constexpr int kMaxPasses = 8;

// Every signal whose default action ends the program (the real-time signals besides, which
// are counted at run time), save the two below.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                  SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// Signals that say a write failed (a closed pipe, the file size limit): ignored, so that the
// write fails with EPIPE or EFBIG and the program says so and cleans up as on any failed write;
// a closed standard error then ends nothing.
constexpr int kWriteFailureSignals[] = {SIGPIPE, SIGXFSZ};

// Of those, the ones a fault raises in the thread that caused it.
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

template <typename Each>
void forEachEndingSignal(Each each) {
    for (const int signal : kEndingSignals) each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// One remembered directory. A signal handler may read it while another thread changes it, so
// its text is read like a sequence lock: `version` is odd while the place is being changed,
// and a reader that sees it change meanwhile drops what it read.
struct Place {
    std::atomic<bool> taken{false};
    std::atomic<unsigned> version{0};
    std::atomic<bool> live{false};
    std::atomic<char> path[PATH_MAX] = {};
};

Place places[kPlaces];

void removeEntries(int directory, int depth) noexcept {
    alignas(struct dirent64) char buffer[4096];
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (lseek(directory, 0, SEEK_SET) < 0) return;
        bool removed = false;
        for (;;) {
            const ssize_t length = getdents64(directory, buffer, sizeof buffer);
            if (length <= 0) break;
            for (ssize_t offset = 0; offset < length;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
                offset += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                if (unlinkat(directory, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (depth >= kMaxDepth) continue;
                const int inner = openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner < 0) continue;
                removeEntries(inner, depth + 1);
                close(inner);
                if (unlinkat(directory, name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
        if (!removed) return;
    }
}

void removeDirectory(const char* path) noexcept {
    const int directory = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0) return;
    removeEntries(directory, 0);
    close(directory);
    rmdir(path);
}

// Signals a person sends to stop a program, which it may answer by stopping in good order.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> stopRequestsTaken{false};
std::atomic<int> stopRequest{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read and written by a signal handler");

bool isStopSignal(int signal) {
    for (const int stop : kStopSignals) {
        if (stop == signal) return true;
    }
    return false;
}

[[noreturn]] void endNow(int signal) noexcept {
    removeWorkDirectories();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
    raise(signal);
    // Only reached if the signal did not end the program after all.
    _exit(128 + signal);
}

void endBySignal(int signal) {
    // The first request to stop, while one is taken, is left to the program; a second ends it.
    if (stopRequestsTaken.load() && isStopSignal(signal)) {
        int none = 0;
        if (stopRequest.compare_exchange_strong(none, signal)) return;
    }
    endNow(signal);
}

#if defined(__SANITIZE_THREAD__)
#define FIREPOINT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FIREPOINT_THREAD_SANITIZER 1
#endif
#endif

// ThreadSanitizer's runtime (GCC 12's among them) holds a signal that comes to a thread outside
// a blocking call until the thread reaches one of its own entry points, in per-thread
// bookkeeping made on first use, normally at the thread's first blocking call. A signal that comes
// while that bookkeeping is being made is recorded in a second one, which the first then
// overwrites: the handler never runs and the program goes on as if no signal had come. The main
// thread, which takes nearly every signal sent to the program, makes its first blocking call
// only when a batch waits for its first route, right after the work folder appears; one blocking
// call here, before any handler is installed, makes the bookkeeping while a signal still ends the
// program by its default action. A thread started later makes its own at its first blocking
// call; it takes a signal sent to the program only while the main thread holds that signal
// blocked.
void prepareSanitizerSignalState() noexcept {
#ifdef FIREPOINT_THREAD_SANITIZER
    const timespec none{0, 0};
    nanosleep(&none, nullptr);
#endif
}

bool isFaultSignal(int signal) {
    for (const int fault : kFaultSignals) {
        if (fault == signal) return true;
    }
    return false;
}

}  // namespace

StopRequestsTaken::StopRequestsTaken() noexcept {
    stopRequestsTaken.store(true);
}

StopRequestsTaken::~StopRequestsTaken() {
    stopRequestsTaken.store(false);
}

int requestedStop() noexcept {
    return stopRequest.load();
}

void endByRequestedStop(int signal) noexcept {
    endNow(signal);
}

OutsideSignalsHeld::OutsideSignalsHeld() noexcept {
    sigset_t held;
    sigemptyset(&held);
    forEachEndingSignal([&](int signal) {
        if (!isFaultSignal(signal)) sigaddset(&held, signal);
    });
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

OutsideSignalsHeld::~OutsideSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int rememberWorkDirectory(const char* directory) noexcept {
    const std::size_t length = std::strlen(directory);
    if (length >= PATH_MAX) return -1;
    for (int ticket = 0; ticket < kPlaces; ++ticket) {
        Place& place = places[ticket];
        bool expected = false;
        if (!place.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) continue;
        const unsigned version = place.version.load(std::memory_order_relaxed);
        place.version.store(version + 1, std::memory_order_relaxed);
        // Released one by one: a reader that sees any new character sees the odd version too.
        for (std::size_t i = 0; i <= length; ++i) place.path[i].store(directory[i], std::memory_order_release);
        place.live.store(true, std::memory_order_release);
        place.version.store(version + 2, std::memory_order_release);
        return ticket;
    }
    return -1;
}

void forgetWorkDirectory(int ticket) noexcept {
    if (ticket < 0 || ticket >= kPlaces) return;
    Place& place = places[ticket];
    const unsigned version = place.version.load(std::memory_order_relaxed);
    place.version.store(version + 1, std::memory_order_relaxed);
    place.live.store(false, std::memory_order_release);
    place.version.store(version + 2, std::memory_order_release);
    place.taken.store(false, std::memory_order_release);
}

void removeWorkDirectories() noexcept {
    char path[PATH_MAX];
    for (Place& place : places) {
        const unsigned before = place.version.load(std::memory_order_acquire);
        if (before % 2 != 0 || !place.live.load(std::memory_order_acquire)) continue;
        std::size_t i = 0;
        for (; i + 1 < sizeof path; ++i) {
            // Acquired one by one, so that the version is read again only after all of them.
            path[i] = place.path[i].load(std::memory_order_acquire);
            if (path[i] == '\0') break;
        }
        path[i] = '\0';
        if (place.version.load(std::memory_order_relaxed) != before) continue;
        removeDirectory(path);
    }
}

bool removeWorkDirectoriesOnSignals() noexcept {
    prepareSanitizerSignalState();
    bool installed = true;
    struct sigaction action {};
    action.sa_handler = endBySignal;
    // A handler that returns (a request to stop) lets the call it cut into go on.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // One cleanup at a time, whichever of the signals comes.
    forEachEndingSignal([&](int signal) { sigaddset(&action.sa_mask, signal); });
    // Only a signal left at its default: one the program was started ignoring stays ignored,
    // and a handler already there (a sanitizer's, the handler itself) stays.
    const auto atDefault = [&](int signal) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0) {
            installed = false;
            return false;
        }
        return (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL;
    };
    forEachEndingSignal([&](int signal) {
        if (atDefault(signal) && sigaction(signal, &action, nullptr) != 0) installed = false;
    });
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signal : kWriteFailureSignals) {
        if (atDefault(signal) && sigaction(signal, &ignore, nullptr) != 0) installed = false;
    }
    return installed;
}

}  // namespace firepoint::tools

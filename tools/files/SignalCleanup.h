#pragma once

#include <signal.h>

namespace firepoint::tools {

/// Work directories of outputs being written, kept where a signal handler can reach them: an
/// interrupted program removes them before it ends, so that nothing but the targets as they
/// were remains. A fixed number of them is held at once; beyond that a directory is simply
/// not removed on a signal.

/// Remembers `directory` (an absolute path) until `forgetWorkDirectory(ticket)`. Returns the
/// ticket, or -1 when the path is too long or every place is taken.
int rememberWorkDirectory(const char* directory) noexcept;

/// Forgets the directory of `ticket` (nothing for -1).
void forgetWorkDirectory(int ticket) noexcept;

/// Removes every remembered directory with the files in it, now. Safe to call from a signal
/// handler: it allocates nothing and takes no lock.
void removeWorkDirectories() noexcept;

/// From now on every signal whose default action ends the program (SIGINT, SIGTERM, SIGHUP,
/// SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGSEGV, SIGBUS, SIGABRT, ..., the real-time signals)
/// removes the remembered directories and then ends the program by the same signal, as it
/// would have ended without the handler (a shell reports 128 + the signal's number; a core is
/// dumped where it would be). SIGPIPE and SIGXFSZ are ignored instead: the write that raised
/// them fails with EPIPE or EFBIG, which the writer reports like any failed write. A signal the
/// program was started ignoring, or that has a handler already, is left as it is. Returns false
/// when a handler could not be installed.
bool removeWorkDirectoriesOnSignals() noexcept;

/// While one lives, the first SIGINT, SIGTERM or SIGHUP (a user's Ctrl-C, kill, a closed terminal)
/// asks the program to stop instead of ending it: `requestedStop` then names the signal, and the
/// program winds down in its own time and ends with `endByRequestedStop`. A second of them, and
/// every other signal, ends the program at once as `removeWorkDirectoriesOnSignals` says. Made
/// around work that looks at `requestedStop` often and can leave something whole when it stops.
class StopRequestsTaken {
public:
    StopRequestsTaken() noexcept;
    ~StopRequestsTaken();
    StopRequestsTaken(const StopRequestsTaken&) = delete;
    StopRequestsTaken& operator=(const StopRequestsTaken&) = delete;
};

/// The signal that asked the program to stop while a `StopRequestsTaken` lived; 0 for none.
int requestedStop() noexcept;

/// Removes the remembered work directories and ends the program by `signal`, as the signal would
/// have ended it (a shell reports 128 + its number).
[[noreturn]] void endByRequestedStop(int signal) noexcept;

/// While it exists, the calling thread holds back every signal that `removeWorkDirectoriesOnSignals`
/// handles and that comes from outside (a user's Ctrl-C or kill, a timer, a resource limit), and
/// so does every thread it starts meanwhile, for their whole life: a signal sent to the program
/// then waits for a thread that takes it, or until this ends. Made around a step that must not be
/// cut in two (a work directory made and not yet remembered), and around starting threads that
/// take no signals, so that the thread that started them takes each one. The signals a fault
/// raises in the faulting thread itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
/// SIGABRT) are not held: they cannot wait, and the system ends the program without its cleanup
/// if they are.
class OutsideSignalsHeld {
public:
    OutsideSignalsHeld() noexcept;
    ~OutsideSignalsHeld();
    OutsideSignalsHeld(const OutsideSignalsHeld&) = delete;
    OutsideSignalsHeld& operator=(const OutsideSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace firepoint::tools

/*
 * Runs a program as a child process under controlled conditions and reports how it ended and what
 * it wrote. Each runner prepares the environment and argument arrays first, starts the child with
 * default signals and an empty standard input, collects its output and then returns an `Outcome`.
 * Output goes through files where the caller may act while the child runs, and through pipes where
 * the size of files is limited. A failed start is told in the outcome's error text instead of
 * being thrown.
 */
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace firepoint::testing {

namespace {

// The caller's environment without FIREPOINT_PLUGIN and without what `environment` sets (a
// program reads the first of two entries of one name), then `environment`.
std::vector<std::string> environmentFor(const std::vector<std::string>& environment) {
    const auto setHere = [&](const char* entry) {
        const char* equals = std::strchr(entry, '=');
        // The length takes in the equals sign, so names match only as a whole: for `HOME=/tmp`
        // five characters are compared, and `HOMEDIR=/tmp` is no match.
        const std::size_t name = equals == nullptr ? std::strlen(entry) : static_cast<std::size_t>(equals - entry) + 1;
        for (const std::string& variable : environment) {
            if (variable.compare(0, name, entry, name) == 0) return true;
        }
        return false;
    };
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // 17 is the length of the prefix with its equals sign. A caller can still set this
        // variable, since `environment` is appended unfiltered.
        if (std::strncmp(*entry, "FIREPOINT_PLUGIN=", 17) != 0 && !setHere(*entry)) variables.emplace_back(*entry);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    return variables;
}

// The pointers lead into the strings' own storage, so `words` must outlive the result and stay
// unchanged while it is used. The closing null marks the end of the array for exec.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A program under test starts as it does from a terminal: every signal at its default action
// and none blocked. A suite started in the background or under nohup ignores SIGINT, SIGQUIT
// or SIGHUP; a child inherits that across exec, and a program keeps a signal it was started
// ignoring, so a test's signal would end nothing.
class DefaultSignals {
public:
    DefaultSignals() {
        posix_spawnattr_init(&attributes_);
        sigset_t all;
        sigfillset(&all);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        // Without these flags posix_spawn ignores both sets given above.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~DefaultSignals() { posix_spawnattr_destroy(&attributes_); }
    // A copy would destroy the same attributes a second time.
    DefaultSignals(const DefaultSignals&) = delete;
    DefaultSignals& operator=(const DefaultSignals&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

    // The same in a forked child, before exec: only calls that are safe there.
    static void setInForkedChild() {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        // The call fails for SIGKILL and SIGSTOP, whose action cannot be changed; the result is
        // not looked at, so the loop simply goes on.
        for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &fallback, nullptr);
        sigset_t none;
        sigemptyset(&none);
        // The mask is emptied only after the actions are reset, so a signal let through here meets
        // the default action and not a handler inherited from the parent.
        sigprocmask(SIG_SETMASK, &none, nullptr);
    }

private:
    posix_spawnattr_t attributes_;
};

// Follows the shell's convention, so one number tells both endings: exit code 3 gives 3, death by
// SIGTERM (15) gives 143. It also reaps the child, so it may be called only once for each.
int statusOf(pid_t child) {
    int status = 0;
    // A signal to the caller can interrupt the wait. Without the retry `status` would still be 0
    // and read as a successful exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Outcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::filesystem::path& scratch) {
    return runProgramWhile(program, arguments, environment, scratch, [](pid_t) {});
}

Outcome runProgramWhile(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment, const std::filesystem::path& scratch,
                        const std::function<void(pid_t)>& whileRunning) {
    std::vector<std::string> variables = environmentFor(environment);
    std::vector<char*> envp = pointersTo(variables);
    // By convention the first argument is the program itself.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(words);

    const std::string outPath = (scratch / ".stdout").string();
    const std::string errPath = (scratch / ".stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input meets the end at once instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // With files the child cannot stall on a full pipe while `whileRunning` has control and nobody
    // reads.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    Outcome outcome;
    const DefaultSignals signals;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, signals.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is built from that and not from
    // errno.
    if (spawned != 0) {
        outcome.err = std::string("spawn failed: ") + std::strerror(spawned);
        return outcome;
    }
    // The child has not been waited for yet, so its process id stays valid here even if it has
    // already ended. The callback must not wait for it, or `statusOf` would find nothing to reap.
    whileRunning(child);
    outcome.status = statusOf(child);
    outcome.out = readFile(outPath);
    outcome.err = readFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return outcome;
}

Outcome runProgramWithFileLimit(const std::string& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& scratch, std::size_t fileBytes) {
    // Built before the fork, because allocating memory in the child of a process with several
    // threads could block on a lock held by another thread.
    std::vector<std::string> variables = environmentFor({});
    std::vector<char*> envp = pointersTo(variables);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(words);
    Outcome outcome;
    int out[2];
    int err[2];
    // The close-on-exec flag drops the original ends at exec, while the copies made by dup2 on 1
    // and 2 do not carry it and stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        outcome.err = std::string("no pipe: ") + std::strerror(errno);
        return outcome;
    }
    const pid_t child = fork();
    if (child == 0) {
        // Only what is safe between fork and exec.
        DefaultSignals::setInForkedChild();
        const int input = open("/dev/null", O_RDONLY);
        // Setting the hard limit too keeps an unprivileged program from raising it again.
        const rlimit limit{fileBytes, fileBytes};
        // An ignored signal stays ignored across exec, so a write past the limit fails with EFBIG
        // instead of killing the program. This must follow the reset to default actions, which
        // would undo it. The limit does not apply to pipes, so the output still arrives whole.
        if (input < 0 || dup2(input, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0 ||
            setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR ||
            chdir(scratch.c_str()) != 0) {
            // `_exit` skips the exit handlers and buffered output copied from the parent. A failed
            // preparation and a failed exec both show as status 127.
            _exit(127);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a writing end, its reads would never meet the end of the stream.
    close(out[1]);
    close(err[1]);
    if (child < 0) {
        close(out[0]);
        close(err[0]);
        outcome.err = std::string("fork failed: ") + std::strerror(errno);
        return outcome;
    }
    // Both streams at once, so that a full pipe never stops the child.
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&outcome.out, &outcome.err};
    int openStreams = 2;
    char buffer[4096];
    while (openStreams > 0) {
        if (poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event counts, a hang-up included: the read then returns what is left, or 0 at
            // the end.
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(streams[i].fd);
                // poll passes over negative descriptors, so the other stream can go on alone.
                streams[i].fd = -1;
                --openStreams;
            }
        }
    }
    // Waiting before the pipes are drained could leave both sides stuck, the child on a full pipe
    // and the parent on the child.
    outcome.status = statusOf(child);
    return outcome;
}

Outcome runProgramIn(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, StandardError standardError) {
    std::vector<std::string> variables = environmentFor({});
    std::vector<char*> envp = pointersTo(variables);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(words);

    const std::string errPath = (folder / ".stderr").string();
    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Actions run in the order they are added and before exec, so a relative `program` is looked
    // up from `folder`.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Outcome outcome;
    if (standardError == StandardError::ClosedPipe) {
        if (pipe(pipeEnds) != 0) {
            outcome.err = std::string("pipe failed: ") + std::strerror(errno);
            return outcome;
        }
        // The child must not keep the reading end: it would count as a reader itself, and writes
        // would fill the pipe instead of failing.
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t child = 0;
    const DefaultSignals signals;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, signals.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The reading end goes at once: whatever the program writes to standard error meets no reader.
    for (const int end : pipeEnds) {
        // Both ends are still -1 when standard error goes to a file.
        if (end >= 0) close(end);
    }
    if (spawned != 0) {
        outcome.err = std::string("spawn failed: ") + std::strerror(spawned);
        return outcome;
    }
    // With the closed pipe, a program that leaves SIGPIPE at its default dies on writing to
    // standard error, which gives 128 + 13 = 141.
    outcome.status = statusOf(child);
    if (standardError == StandardError::Captured) {
        outcome.err = readFile(errPath);
        std::filesystem::remove(errPath);
    }
    return outcome;
}

}  // namespace firepoint::testing

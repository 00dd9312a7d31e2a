#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScratchFiles.h"

namespace firepoint::testing {

/// How a program run ended: its exit status (128 + signal when killed) and both streams.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs `program` with `arguments`, without the caller's FIREPOINT_PLUGIN unless `environment`
/// sets one, standard input from /dev/null, and collects its exit status and both output
/// streams (captured in files inside `scratch`, removed afterwards).
Outcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::filesystem::path& scratch);

/// As `runProgram`, calling `whileRunning` with the child's process id once it has started and
/// before waiting for it, so that a test can signal it.
Outcome runProgramWhile(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment, const std::filesystem::path& scratch,
                        const std::function<void(pid_t)>& whileRunning);

/// As `runProgram`, in a child whose files may grow to `fileBytes` and no further
/// (`RLIMIT_FSIZE`), with SIGXFSZ ignored: a write past the limit fails with EFBIG, as a write
/// to a full disk fails with ENOSPC, and no privilege is needed. Both streams come through pipes,
/// which the limit does not touch.
Outcome runProgramWithFileLimit(const std::string& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& scratch, std::size_t fileBytes);

/// Where a run's standard error goes: into a file read back as `Outcome::err`, or into a pipe
/// nobody reads any more, as `2>&1 | head -1` leaves it once head is done.
enum class StandardError { Captured, ClosedPipe };

/// As `runProgram`, with `folder` as the program's working directory, so that names relative to
/// it are as a user types them there, and standard error as `standardError` says.
Outcome runProgramIn(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, StandardError standardError = StandardError::Captured);

}  // namespace firepoint::testing

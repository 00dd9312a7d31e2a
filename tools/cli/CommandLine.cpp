#include "cli/CommandLine.h"

#include <cpl_vsi.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "cli/BatchCommand.h"
#include "cli/CommandOptions.h"
#include "cli/ExitStatus.h"
#include "cli/ModuleLoader.h"
#include "cli/SingleFireCommand.h"
#include "common/PrintableText.h"
#include "files/SignalCleanup.h"
#include "messages/GdalMessages.h"

namespace firepoint::tools {
namespace {

// The first reason a write to standard output through GDAL failed; GDAL drops it.
std::atomic<int> standardOutputError{0};

std::size_t writeStandardOutput(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    const std::size_t written = std::fwrite(data, size, count, stream);
    // The buffer is written out here, not at a flush inside GDAL whose result is lost.
    if (written != count || std::fflush(stream) != 0) {
        int none = 0;
        standardOutputError.compare_exchange_strong(none, errno != 0 ? errno : EIO);
    }
    return written;
}

std::string chooseModule(const CommandOptions& options) {
    if (options.plugin) return *options.plugin;
    if (const char* fromEnvironment = std::getenv("FIREPOINT_PLUGIN");
        fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    std::string looked;
    for (const std::string& candidate : defaultModuleCandidates()) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
        looked += (looked.empty() ? "" : ", ") + candidate;
    }
    throw ModuleLoadError("no planner module found beside the program (looked for " + looked +
                          "); name one with --plugin or FIREPOINT_PLUGIN");
}

int run(const std::vector<std::string>& arguments, const Streams& streams) {
    // An interrupted run leaves the targets as they were and no work folders beside them.
    removeWorkDirectoriesOnSignals();
    CommandOptions options;
    try {
        options = parseCommandOptions(arguments);
    } catch (const UsageError& error) {
        std::fprintf(streams.err, "%s: %s\nTry '%s --help' for more information.\n", kProgramName,
                     printableText(error.what()).c_str(), kProgramName);
        return kExitError;
    }
    if (options.help) {
        std::fputs(commandUsage().c_str(), streams.out);
        return kExitPlanned;
    }
    if (options.version) {
        std::fprintf(streams.out, "%s %s\n", kProgramName, FIREPOINT_VERSION);
        return kExitPlanned;
    }

    // GDAL's messages on this thread, the planner's lines among them, go to the command's stream.
    GdalMessages messages(streams.err);
    vek::qor::msn::PlannerDriver* driver = nullptr;
    try {
        driver = &loadFirepointDriver(chooseModule(options));
    } catch (const ModuleLoadError& error) {
        std::fprintf(streams.err, "%s: %s\n", kProgramName, printableText(error.what()).c_str());
        return kExitError;
    }
    // GDAL's standard output is this command's.
    standardOutputError = 0;
    VSIStdoutSetRedirection(writeStandardOutput, streams.out);
    const int status = options.fires ? runBatchCommand(options, *driver, streams)
                                     : runSingleFireCommand(options, *driver, streams, messages);
    // A full disk or a closed descriptor shows only here: GDAL's writes to standard output do
    // not report it, and a buffered write fails at the flush.
    errno = 0;
    if (std::fflush(streams.out) != 0 || std::ferror(streams.out) != 0 || standardOutputError != 0) {
        const int reason = standardOutputError != 0 ? standardOutputError.load() : errno != 0 ? errno : EIO;
        std::fprintf(streams.err, "%s: cannot write to standard output: %s\n", kProgramName, std::strerror(reason));
        return kExitError;
    }
    return status;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments, const Streams& streams) {
    try {
        return run(arguments, streams);
    } catch (const std::exception& error) {
        std::fprintf(streams.err, "%s: %s\n", kProgramName, printableText(error.what()).c_str());
    } catch (...) {
        std::fprintf(streams.err, "%s: unknown failure\n", kProgramName);
    }
    return kExitError;
}

}  // namespace firepoint::tools

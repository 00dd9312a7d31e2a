#include "CommandLine.h"

#include <cpl_vsi.h>

#include <cstdlib>
#include <exception>
#include <filesystem>

#include "BatchCommand.h"
#include "CommandOptions.h"
#include "ExitStatus.h"
#include "GdalMessages.h"
#include "MissionCommand.h"
#include "ModuleLoader.h"

namespace firepoint::tools {
namespace {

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
    CommandOptions options;
    try {
        options = parseCommandOptions(arguments);
    } catch (const UsageError& error) {
        std::fprintf(streams.err, "%s: %s\nTry '%s --help' for more information.\n", kProgramName, error.what(),
                     kProgramName);
        return kExitError;
    }
    if (options.help) {
        std::fputs(commandUsage(), streams.out);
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
        std::fprintf(streams.err, "%s: %s\n", kProgramName, error.what());
        return kExitError;
    }
    // GDAL's standard output is this command's.
    VSIStdoutSetRedirection(std::fwrite, streams.out);
    return options.fires ? runBatchCommand(options, *driver, streams) : runMissionCommand(options, *driver, streams, messages);
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments, const Streams& streams) {
    try {
        return run(arguments, streams);
    } catch (const std::exception& error) {
        std::fprintf(streams.err, "%s: %s\n", kProgramName, error.what());
    } catch (...) {
        std::fprintf(streams.err, "%s: unknown failure\n", kProgramName);
    }
    return kExitError;
}

}  // namespace firepoint::tools

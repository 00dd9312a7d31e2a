#include "BatchCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "BatchOutput.h"
#include "ExitStatus.h"
#include "FireBatch.h"
#include "FireList.h"
#include "MissionFile.h"
#include "OutputFile.h"

namespace firepoint::tools {
namespace {

constexpr const char* kProgram = kProgramName;

// A line that updates in place while a person watches; nothing at all for a pipe or a file.
class Progress {
public:
    Progress(std::size_t total, std::FILE* stream)
        : total_(total), stream_(stream), shown_(isatty(fileno(stream)) != 0) {}

    void update(std::size_t done) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (done != total_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        std::fprintf(stream_, "\r%s: planned %zu of %zu fires", kProgram, done, total_);
        std::fflush(stream_);
        visible_ = true;
    }

    // Clears the line before a message, so that the message stands on a line of its own.
    void clear() {
        if (!visible_) return;
        std::fputs("\r\033[K", stream_);
        visible_ = false;
    }

    void end() {
        if (visible_) std::fputc('\n', stream_);
        visible_ = false;
    }

private:
    std::size_t total_;
    std::FILE* stream_;
    bool shown_;
    bool visible_ = false;
    std::chrono::steady_clock::time_point last_{};
};

std::string fireLabel(const std::string& list, const FireRecord& fire) {
    return list + ": row " + std::to_string(fire.row) + " (fireId " + std::to_string(fire.id) + ")";
}

}  // namespace

int runBatchCommand(const CommandOptions& options, vek::qor::msn::PlannerDriver& driver, const Streams& streams) {
    std::FILE* const err = streams.err;
    const std::string& missionTemplate = *options.missionTemplate;
    const std::string& fireList = *options.fires;
    const std::string& output = *options.output;
    MissionFileOptions templateOptions;
    templateOptions.fireOptional = true;
    std::optional<MissionFile> mission;
    try {
        mission.emplace(readMissionFile(missionTemplate, templateOptions));
    } catch (const MissionFileError& error) {
        std::fprintf(err, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }
    for (const std::string& warning : mission->warnings) std::fprintf(err, "%s: %s\n", kProgram, warning.c_str());
    if (mission->hasFire) {
        std::fprintf(err, "%s: %s: /fire: warning: not used; every fire comes from %s\n", kProgram,
                     missionTemplate.c_str(), fireList.c_str());
    }

    std::optional<FireList> fires;
    try {
        fires.emplace(readFires(fireList));
    } catch (const std::exception& error) {
        std::fprintf(err, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }
    for (const std::string& warning : overrideLetterCaseWarnings(*fires)) {
        std::fprintf(err, "%s: %s: warning: %s\n", kProgram, fireList.c_str(), warning.c_str());
    }
    if (fires->fires.empty()) {
        std::fprintf(err, "%s: %s: warning: holds no fires\n", kProgram, fireList.c_str());
    }
    if (const std::size_t heightless = firesWithoutHeight(*fires); heightless > 0 && !options.dem) {
        std::fprintf(err,
                     "%s: %s: warning: %zu of %zu fires give no height; their loops are placed above 0 m "
                     "(give --dem to take the terrain's height)\n",
                     kProgram, fireList.c_str(), heightless, fires->fires.size());
    }

    const FireFields fields = describeFireFields(*fires);
    BatchSettings settings;
    settings.threads = options.threads;
    settings.terrainPath = options.dem.value_or(std::string());
    settings.minClearanceMetres = options.minClearanceMetres;
    settings.messageStream = err;

    const bool toStandardOutput = output == kStandardOutputName;
    std::size_t planned = 0;
    std::size_t notPlanned = 0;
    Progress progress(fires->fires.size(), err);
    try {
        std::unique_ptr<OutputFile> file;
        if (!toStandardOutput) file = std::make_unique<OutputFile>(output);
        if (toStandardOutput) std::fflush(streams.out);
        BatchOutput writer(options.outputFormat.value_or(RouteFormat::GeoJson),
                           toStandardOutput ? std::string("/vsistdout/") : file->workPath(),
                           options.dem.has_value(), fields);
        settings.renderAs = writer.renderAs();
        planFireBatch(*fires, *mission, fields, driver.pfnReplan, settings, [&](FireOutcome& outcome) {
            if (!outcome.route) {
                ++notPlanned;
                progress.clear();
                std::fprintf(err, "%s: %s: not planned: %s\n", kProgram,
                             fireLabel(fireList, *outcome.fire).c_str(), outcome.problem.c_str());
            } else {
                ++planned;
                if (!outcome.notes.empty()) progress.clear();
                for (const std::string& note : outcome.notes) {
                    std::fprintf(err, "%s: %s: warning: %s\n", kProgram,
                                 fireLabel(fireList, *outcome.fire).c_str(), note.c_str());
                }
                writer.add(outcome);
            }
            progress.update(planned + notPlanned);
        });
        writer.finish();
        if (file) file->commit();
    } catch (const std::exception& error) {
        progress.end();
        std::fprintf(err, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }
    progress.end();

    if (!toStandardOutput) {
        std::fprintf(streams.out, "%zu of %zu fires planned, %zu not; routes written to %s\n", planned, planned + notPlanned,
                    notPlanned, output.c_str());
        if (std::fflush(streams.out) != 0) {
            std::fprintf(err, "%s: cannot write to standard output\n", kProgram);
            return kExitError;
        }
    }
    return notPlanned == 0 ? kExitPlanned : kExitNotPlanned;
}

}  // namespace firepoint::tools

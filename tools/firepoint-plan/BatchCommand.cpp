/*
 * Plans a list of fires against one mission template and writes the planned routes to a single
 * output. Template and list are read first, and a failure in either ends the run before an output
 * exists. `planFireBatch` then hands each outcome to a callback that counts it, reports its
 * problem or notes on standard error and passes planned routes to the `BatchOutput`. The writer
 * must be finished before the `OutputFile` is committed. `Progress` shares standard error with
 * those messages, so its line is cleared before one is printed.
 */
#include "BatchCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "BatchOutput.h"
#include "FireBatch.h"
#include "FireList.h"
#include "MissionFile.h"
#include "OutputFile.h"

namespace firepoint::tools {
namespace {

constexpr char kProgram[] = "firepoint-plan";
constexpr int kExitAllPlanned = 0;
constexpr int kExitSomeNotPlanned = 1;
constexpr int kExitError = 2;

// A line that updates in place while a person watches; nothing at all for a pipe or a file.
class Progress {
public:
    // Whether standard error is a terminal is asked once here; without one `visible_` never
    // becomes true, so `clear()` and `end()` print nothing either.
    Progress(std::size_t total) : total_(total), shown_(isatty(fileno(stderr)) != 0) {}

    void update(std::size_t done) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        // Redraws at most every 100 ms, except for the last fire: with 250 fires, the call with
        // 250 is drawn even 5 ms after the one before, so the line ends on the full count.
        if (done != total_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        std::fprintf(stderr, "\r%s: planned %zu of %zu fires", kProgram, done, total_);
        std::fflush(stderr);
        visible_ = true;
    }

    // Clears the line before a message, so that the message stands on a line of its own.
    void clear() {
        if (!visible_) return;
        std::fputs("\r\033[K", stderr);
        visible_ = false;
    }

    // Leaves the last count standing and moves to the next line, where `clear()` would wipe it.
    void end() {
        if (visible_) std::fputc('\n', stderr);
        visible_ = false;
    }

private:
    std::size_t total_;
    bool shown_;
    bool visible_ = false;
    std::chrono::steady_clock::time_point last_{};
};

std::string fireLabel(const std::string& list, const FireRecord& fire) {
    return list + ": row " + std::to_string(fire.row) + " (fireId " + std::to_string(fire.id) + ")";
}

}  // namespace

int runBatchCommand(const BatchCommand& command, vek::qor::msn::PlannerDriver& driver) {
    MissionFileOptions templateOptions;
    // The fires come from the list, so a template without one is accepted; a fire it does hold
    // only draws the warning below.
    templateOptions.fireOptional = true;
    std::optional<MissionFile> mission;
    try {
        mission.emplace(readMissionFile(command.missionTemplate, templateOptions));
    } catch (const MissionFileError& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }
    for (const std::string& warning : mission->warnings) std::fprintf(stderr, "%s: %s\n", kProgram, warning.c_str());
    if (mission->hasFire) {
        std::fprintf(stderr, "%s: %s: /fire: warning: not used; every fire comes from %s\n", kProgram,
                     command.missionTemplate.c_str(), command.fires.c_str());
    }

    std::optional<FireList> fires;
    try {
        fires.emplace(readFires(command.fires));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }
    for (const std::string& warning : overrideLetterCaseWarnings(*fires)) {
        std::fprintf(stderr, "%s: %s: warning: %s\n", kProgram, command.fires.c_str(), warning.c_str());
    }
    if (fires->fires.empty()) {
        std::fprintf(stderr, "%s: %s: warning: holds no fires\n", kProgram, command.fires.c_str());
    }
    if (const std::size_t heightless = firesWithoutHeight(*fires); heightless > 0 && !command.terrain) {
        std::fprintf(stderr,
                     "%s: %s: warning: %zu of %zu fires give no height; their loops are placed above 0 m "
                     "(give --dem to take the terrain's height)\n",
                     kProgram, command.fires.c_str(), heightless, fires->fires.size());
    }

    // Described once from the whole list, so that the writer and the planner work from the same
    // fields.
    const FireFields fields = describeFireFields(*fires);
    BatchSettings settings;
    settings.threads = command.threads;
    settings.terrainPath = command.terrain.value_or(std::string());
    settings.minClearanceMetres = command.minClearanceMetres;

    const bool toStandardOutput = command.output == "-";
    std::size_t planned = 0;
    std::size_t notPlanned = 0;
    Progress progress(fires->fires.size());
    try {
        // Declared before the writer and so destroyed after it: when something throws, the writer
        // goes first, and then the uncommitted `OutputFile` removes its work directory.
        std::unique_ptr<OutputFile> output;
        if (!toStandardOutput) output = std::make_unique<OutputFile>(command.output);
        if (toStandardOutput) std::fflush(stdout);
        // Standard output takes GeoJSON whatever `command.format` says.
        BatchOutput writer(toStandardOutput ? RouteFormat::GeoJson : command.format,
                           toStandardOutput ? std::string("/vsistdout/") : output->workPath(),
                           command.terrain.has_value(), fields);
        // Taken from the writer, which therefore has to exist before planning starts.
        settings.renderAs = writer.renderAs();
        planFireBatch(*fires, *mission, fields, driver.pfnReplan, settings, [&](FireOutcome& outcome) {
            // An outcome without a route does not stop the batch: it is reported and counted, and
            // it decides the exit status at the end.
            if (!outcome.route) {
                ++notPlanned;
                progress.clear();
                std::fprintf(stderr, "%s: %s: not planned: %s\n", kProgram,
                             fireLabel(command.fires, *outcome.fire).c_str(), outcome.problem.c_str());
            } else {
                ++planned;
                if (!outcome.notes.empty()) progress.clear();
                for (const std::string& note : outcome.notes) {
                    std::fprintf(stderr, "%s: %s: warning: %s\n", kProgram,
                                 fireLabel(command.fires, *outcome.fire).c_str(), note.c_str());
                }
                writer.add(outcome);
            }
            progress.update(planned + notPlanned);
        });
        // The order matters: `commit()` checks the work file and puts it in place, so the writer
        // has to be done with it. Standard output has nothing to commit.
        writer.finish();
        if (output) output->commit();
    } catch (const std::exception& error) {
        progress.end();
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }
    progress.end();

    if (!toStandardOutput) {
        std::printf("%zu of %zu fires planned, %zu not; routes written to %s\n", planned, planned + notPlanned,
                    notPlanned, command.output.c_str());
        // `printf` only fills a buffer, so a failed write may show first at this flush. The routes
        // are already in place by then.
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "%s: cannot write to standard output\n", kProgram);
            return kExitError;
        }
    }
    // A list without fires counts nothing as not planned and so returns `kExitAllPlanned`.
    return notPlanned == 0 ? kExitAllPlanned : kExitSomeNotPlanned;
}

}  // namespace firepoint::tools

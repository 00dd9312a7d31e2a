#include "cli/BatchCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "batch/BatchOutput.h"
#include "batch/FireBatch.h"
#include "cli/ExitStatus.h"
#include "export/RouteExport.h"
#include "files/OutputFile.h"
#include "fires/FireList.h"
#include "fires/FireReader.h"
#include "mission/MissionFile.h"

namespace firepoint::tools {
namespace {

constexpr const char* kProgram = kProgramName;

// A line that updates in place while a person watches; nothing at all for a pipe or a file.
class Progress {
public:
    /// `total` when the list's length is known before its fires are read.
    Progress(std::optional<std::size_t> total, std::FILE* stream)
            : total_(total), stream_(stream), shown_(isatty(fileno(stream)) != 0) {}

    void update(std::size_t done) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (done != total_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        if (total_) {
            std::fprintf(stream_, "\r%s: planned %zu of %zu fires", kProgram, done, *total_);
        } else {
            std::fprintf(stream_, "\r%s: planned %zu fires", kProgram, done);
        }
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
    std::optional<std::size_t> total_;
    std::FILE* stream_;
    bool shown_;
    bool visible_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// One mission file per fire, named by putting its fire id in the output name; each appears
// whole or not at all, and no fire's file replaces another's.
class MissionPerFire {
public:
    MissionPerFire(std::string pattern, RouteFormat format) : pattern_(std::move(pattern)), format_(format) {}

    // Why a planned fire gets no file: another fire of the list (a layer of its own) had its id.
    std::string refusalOf(const FireRecord& fire) const {
        if (written_.count(fire.id) == 0) return std::string();
        return "fireId " + std::to_string(fire.id) + " is taken by an earlier fire, whose mission " + pathFor(fire.id) +
               " is kept";
    }

    void write(const FireRecord& fire, const PlannedRoute& route) {
        OutputFile file(pathFor(fire.id));
        writeRoute(route, format_, file.workPath());
        file.commit();
        written_.insert(fire.id);
    }

private:
    std::string pathFor(long long fireId) const {
        std::string path = pattern_;
        const std::string id = std::to_string(fireId);
        for (std::size_t at = path.find(kFireIdPlaceholder); at != std::string::npos;
             at = path.find(kFireIdPlaceholder, at + id.size())) {
            path.replace(at, std::char_traits<char>::length(kFireIdPlaceholder), id);
        }
        return path;
    }

    std::string pattern_;
    RouteFormat format_;
    std::set<long long> written_;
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

    // The fires are read while they are planned; only the columns and their kinds come first.
    std::optional<FireReader> fires;
    try {
        fires.emplace(fireList);
    } catch (const std::exception& error) {
        std::fprintf(err, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }
    for (const std::string& warning : overrideLetterCaseWarnings(fires->columns())) {
        std::fprintf(err, "%s: %s: warning: %s\n", kProgram, fireList.c_str(), warning.c_str());
    }
    const auto warnEmpty = [&] { std::fprintf(err, "%s: %s: warning: holds no fires\n", kProgram, fireList.c_str()); };
    const bool emptyKnown = fires->count() && *fires->count() == 0;
    if (emptyKnown) warnEmpty();

    const FireFields fields = describeFireFields(fires->columns());
    BatchSettings settings;
    settings.threads = options.threads;
    settings.terrainPath = options.dem.value_or(std::string());
    settings.planning = planningSetupFor(options, *mission);
    settings.messageStream = err;

    const bool toStandardOutput = output == kStandardOutputName;
    std::size_t planned = 0;
    std::size_t notPlanned = 0;
    Progress progress(fires->count(), err);
    try {
        std::unique_ptr<OutputFile> file;
        std::unique_ptr<BatchOutput> writer;
        std::optional<MissionPerFire> missions;
        if (options.outputPerFire) {
            missions.emplace(output, *options.outputFormat);
        } else {
            if (!toStandardOutput) file = std::make_unique<OutputFile>(output);
            if (toStandardOutput) std::fflush(streams.out);
            writer = std::make_unique<BatchOutput>(options.outputFormat.value_or(RouteFormat::GeoJson),
                                                   toStandardOutput ? std::string("/vsistdout/") : file->workPath(),
                                                   options.dem.has_value(), fields);
            settings.renderAs = writer->renderAs();
        }
        const std::size_t delivered =
            planFireBatch(*fires, *mission, fields, driver.pfnReplan, settings, [&](FireOutcome& outcome) {
                std::string problem = outcome.problem;
                if (outcome.route && missions) problem = missions->refusalOf(*outcome.fire);
                if (!outcome.route || !problem.empty()) {
                    ++notPlanned;
                    progress.clear();
                    std::string label = fireLabel(fireList, *outcome.fire);
                    if (!outcome.problemField.empty()) {
                        label += outcome.problemFieldFromFire
                                     ? ", column " + outcome.problemField
                                     : ", value of " + missionTemplate + ": " + missionPathOf(outcome.problemField);
                    }
                    std::fprintf(err, "%s: %s: not planned: %s\n", kProgram, label.c_str(), problem.c_str());
                } else {
                    ++planned;
                    if (!outcome.notes.empty()) progress.clear();
                    for (const std::string& note : outcome.notes) {
                        std::fprintf(err, "%s: %s: warning: %s\n", kProgram, fireLabel(fireList, *outcome.fire).c_str(),
                                     note.c_str());
                    }
                    if (missions) {
                        missions->write(*outcome.fire, *outcome.route);
                    } else {
                        writer->add(outcome);
                    }
                }
                progress.update(planned + notPlanned);
            });
        if (delivered == 0 && !emptyKnown) warnEmpty();
        if (writer) writer->finish();
        if (file) file->commit();
    } catch (const std::exception& error) {
        progress.end();
        std::fprintf(err, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }
    progress.end();

    if (!toStandardOutput) {
        if (options.outputPerFire) {
            std::fprintf(streams.out, "%zu of %zu fires planned, %zu not; %zu missions written as %s\n", planned,
                         planned + notPlanned, notPlanned, planned, output.c_str());
        } else {
            std::fprintf(streams.out, "%zu of %zu fires planned, %zu not; routes written to %s\n", planned,
                         planned + notPlanned, notPlanned, output.c_str());
        }
    }
    return notPlanned == 0 ? kExitPlanned : kExitNotPlanned;
}

}  // namespace firepoint::tools

#include "cli/BatchCommand.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/BatchOutput.h"
#include "batch/FireBatch.h"
#include "batch/MissionFolder.h"
#include "cli/ExitStatus.h"
#include "cli/MessageSummary.h"
#include "cli/SortieCommand.h"
#include "common/PrintableText.h"
#include "export/CsvSidecars.h"
#include "export/RouteExport.h"
#include "files/OutputFile.h"
#include "fires/FireList.h"
#include "fires/FireReader.h"
#include "inputs/UntrustedInput.h"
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

// Where the whole list of a run's messages goes when it writes one file: "OUT.log" beside it,
// written whole or not at all like the output, so that it always tells of the run that made OUT.
class RunLog {
public:
    explicit RunLog(const std::string& output) : file_(output + ".log") {
        stream_ = std::fopen(file_.workPath().c_str(), "wb");
        if (stream_ == nullptr) throw std::runtime_error("cannot create " + file_.path() + ": " + std::strerror(errno));
    }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
    ~RunLog() {
        if (stream_ != nullptr) std::fclose(stream_);
    }

    const std::string& path() const noexcept { return file_.path(); }

    void add(const std::string& line) {
        if (std::fprintf(stream_, "%s\n", line.c_str()) < 0)
            throw std::runtime_error("cannot write " + file_.path() + ": " + std::strerror(errno));
    }

    void commit() {
        std::FILE* stream = stream_;
        stream_ = nullptr;
        if (std::fclose(stream) != 0)
            throw std::runtime_error("cannot write " + file_.path() + ": " + std::strerror(errno));
        file_.commit();
    }

private:
    OutputFile file_;
    std::FILE* stream_ = nullptr;
};

std::vector<std::string> pointNames(const FireOutcome& outcome) {
    std::vector<std::string> names;
    if (outcome.route) {
        for (const RoutePoint& point : outcome.route->points) names.push_back(point.name);
    }
    return names;
}

// Of every kind of message a count and the first few, and where the whole list is.
void printSummary(std::FILE* err, const MessageSummary& summary, const char* what, const std::string& wholeList) {
    if (summary.hidden() == 0) return;
    const std::size_t kinds = summary.kinds().size();
    std::fprintf(err, "%s: %zu %s, of %zu kind%s; the first %zu of each are above, %s:\n", kProgram, summary.total(),
                 what, kinds, kinds == 1 ? "" : "s", MessageSummary::kShownPerKind, wholeList.c_str());
    for (const MessageSummary::Kind& kind : summary.kinds()) {
        std::fprintf(err, "%s: %9zu x %s\n", kProgram, kind.count, kind.kind.c_str());
    }
}

std::string fireLabel(const std::string& list, const FireRecord& fire) {
    return printableText(list) + ": row " + std::to_string(fire.row) + " (fireId " + std::to_string(fire.id) + ")";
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
        std::fprintf(err, "%s: %s\n", kProgram, printableText(error.what()).c_str());
        return kExitError;
    }
    for (const std::string& warning : mission->warnings) std::fprintf(err, "%s: %s\n", kProgram, warning.c_str());
    if (mission->hasFire) {
        std::fprintf(err, "%s: %s: /fire: warning: not used; every fire comes from %s\n", kProgram,
                     printableText(missionTemplate).c_str(), printableText(fireList).c_str());
    }

    // The fires are read while they are planned; only the columns and their kinds come first.
    std::optional<FireReader> fires;
    for (const std::string* input : {&fireList, options.dem ? &*options.dem : nullptr}) {
        if (input != nullptr && isNetworkPath(*input))
            std::fprintf(err, "%s: %s\n", kProgram, networkNotice(*input).c_str());
    }
    try {
        fires.emplace(fireList, options.threads);
    } catch (const std::exception& error) {
        std::fprintf(err, "%s: %s\n", kProgram, printableText(error.what()).c_str());
        return kExitError;
    }
    for (const std::string& warning : overrideLetterCaseWarnings(fires->columns())) {
        std::fprintf(err, "%s: %s: warning: %s\n", kProgram, printableText(fireList).c_str(), warning.c_str());
    }
    if (!options.dem && !options.fireHeightMetres && fires->givesNoHeights()) {
        // Said once, before any output: not a refusal repeated for every row of a hot-spot list.
        std::fprintf(err,
                     "%s: %s has no height column (height, elevation, altitude, alt or z): give --dem FILE to "
                     "take its fires' ground heights from the terrain, or --fire-height METRES to state them\n",
                     kProgram, printableText(fireList).c_str());
        return kExitError;
    }
    const auto warnEmpty = [&] {
        std::fprintf(err, "%s: %s: warning: holds no fires\n", kProgram, printableText(fireList).c_str());
    };
    const bool emptyKnown = fires->count() && *fires->count() == 0;
    if (emptyKnown) warnEmpty();

    const FireFields fields = describeFireFields(fires->columns());
    BatchSettings settings;
    settings.threads = options.threads;
    settings.terrainPath = options.dem.value_or(std::string());
    settings.planning = planningSetupFor(options, *mission);
    settings.messageStream = err;
    std::optional<SortieCommand> sorties;
    if (options.sorties) {
        if (!settings.planning.enduranceMinutes) {
            std::fprintf(err,
                         "%s: --sorties needs the battery: give --endurance MINUTES or the vehicle's "
                         "\"endurance\" in %s\n",
                         kProgram, printableText(missionTemplate).c_str());
            return kExitError;
        }
        sorties.emplace(options, *mission, settings.planning, fields);
        // Every fire is first planned alone from the base and back; the battery is the sorties'.
        settings.planning.enduranceMinutes.reset();
    }

    const bool toStandardOutput = output == kStandardOutputName;
    std::size_t planned = 0;
    std::size_t notPlanned = 0;
    std::size_t leftOut = 0;
    MessageSummary warnings;
    MessageSummary refusals;
    Progress progress(fires->count(), err);
    std::unique_ptr<MissionFolder> missions;
    std::unique_ptr<RunLog> log;
    // Tells what became of the earlier run's missions; also after a failure, so that the folder
    // never shows a mission this run did not plan as if it had.
    const auto closeMissionFolder = [&]() {
        const MissionFolder::Finished finished = missions->finish();
        if (finished.movedAside.empty()) return;
        std::string names;
        for (std::size_t i = 0; i < finished.movedAside.size() && i < MessageSummary::kShownPerKind; ++i)
            names += (i == 0 ? "" : ", ") + finished.movedAside[i];
        if (finished.movedAside.size() > MessageSummary::kShownPerKind) names += ", ...";
        std::fprintf(err, "%s: moved %zu missions this run did not plan (%s) aside into %s\n", kProgram,
                     finished.movedAside.size(), names.c_str(), finished.asideFolder.c_str());
    };
    try {
        std::unique_ptr<OutputFile> file;
        std::vector<std::unique_ptr<OutputFile>> sidecars;
        std::unique_ptr<BatchOutput> writer;
        if (options.outputPerFire) {
            const std::string index =
                (std::filesystem::path(output).parent_path() / MissionFolder::kIndexName).string();
            for (const std::string* input : {&fireList, &missionTemplate}) {
                std::error_code ignored;
                if (std::filesystem::equivalent(index, *input, ignored)) {
                    std::fprintf(
                        err, "%s: %s is the index this run writes beside its missions; give the fires another name\n",
                        kProgram, input->c_str());
                    return kExitError;
                }
            }
            missions = std::make_unique<MissionFolder>(output, kFireIdPlaceholder, *options.outputFormat);
            std::vector<std::string> inputs{fireList, missionTemplate};
            if (options.dem) inputs.push_back(*options.dem);
            missions->keepApart(std::move(inputs));
        } else if (!sorties) {
            if (!toStandardOutput) {
                file = std::make_unique<OutputFile>(output);
                if (nameTooLong(output + ".log")) {
                    std::fprintf(err,
                                 "%s: warning: %s.log is not written: its name is longer than the file system "
                                 "allows; the messages are not kept beyond standard error\n",
                                 kProgram, printableText(output).c_str());
                } else {
                    log = std::make_unique<RunLog>(output);
                }
                if (options.outputFormat == RouteFormat::Csv)
                    for (const std::string& note :
                         writeCsvSidecars(output, options.dem.has_value(), fields.fields, sidecars))
                        std::fprintf(err, "%s: warning: %s\n", kProgram, note.c_str());
            }
            if (toStandardOutput) std::fflush(streams.out);
            writer = std::make_unique<BatchOutput>(options.outputFormat.value_or(RouteFormat::GeoJson),
                                                   toStandardOutput ? std::string("/vsistdout/") : file->workPath(),
                                                   options.dem.has_value(), fields);
            settings.renderAs = writer->renderAs();
            for (const std::string& rename : writer->fieldRenames()) {
                std::fprintf(err, "%s: %s: warning: %s\n", kProgram, printableText(fireList).c_str(), rename.c_str());
            }
            settings.geoPackageRows = writer->geoPackageRows();
        }
        const auto tell = [&](MessageSummary& summary, const std::string& kind, const std::string& line) {
            if (log) log->add(line);
            if (!summary.record(kind)) return;
            progress.clear();
            std::fprintf(err, "%s: %s\n", kProgram, line.c_str());
        };
        const std::size_t delivered =
            planFireBatch(*fires, *mission, fields, driver.pfnReplan, settings, [&](FireOutcome& outcome) {
                std::string problem = outcome.problem;
                if (outcome.route && missions) problem = missions->refusalOf(*outcome.fire);
                // The route's point names only tell one message's kind from another: most routes
                // have no message, and this thread holds the batch back.
                std::optional<std::vector<std::string>> namesMade;
                const auto names = [&]() -> const std::vector<std::string>& {
                    if (!namesMade) namesMade = pointNames(outcome);
                    return *namesMade;
                };
                for (const std::string& warning : outcome.fire->warnings) {
                    tell(warnings, messageKind(warning, names()),
                         fireLabel(fireList, *outcome.fire) + ": warning: " + warning);
                }
                if (!outcome.route || !problem.empty()) {
                    ++notPlanned;
                    std::string label = fireLabel(fireList, *outcome.fire);
                    if (!outcome.problemField.empty()) {
                        label += outcome.problemFieldFromFire
                                     ? ", column " + outcome.problemField
                                     : ", value of " + missionTemplate + ": " + missionPathOf(outcome.problemField);
                    }
                    tell(refusals, messageKind(problem, names()), label + ": not planned: " + problem);
                    if (missions) missions->refuse(*outcome.fire, problem);
                } else {
                    ++planned;
                    for (const std::string& note : outcome.notes) {
                        tell(warnings, messageKind(note, names()),
                             fireLabel(fireList, *outcome.fire) + ": warning: " + note);
                    }
                    if (sorties) {
                        sorties->add(outcome);
                    } else if (missions) {
                        missions->write(*outcome.fire, *outcome.route, outcome.notes);
                    } else {
                        writer->add(outcome);
                    }
                }
                progress.update(planned + notPlanned);
            });
        if (delivered == 0 && !emptyKnown) warnEmpty();
        if (writer) writer->finish();
        if (file) file->commit();
        for (const auto& sidecar : sidecars) sidecar->commit();
        if (log) log->commit();
        if (missions) closeMissionFolder();
        if (sorties) {
            progress.end();
            leftOut = sorties->finish(driver.pfnReplan, fireList, streams);
        }
    } catch (const std::exception& error) {
        progress.end();
        std::fprintf(err, "%s: %s\n", kProgram, printableText(error.what()).c_str());
        // What stays of a run that stopped: every mission written is whole, and so is an output
        // file, which a stopped run does not write at all.
        if (missions) {
            std::fprintf(err, "%s: stopped after %zu fires planned, %zu not; %zu missions written as %s are kept\n",
                         kProgram, planned, notPlanned, missions->written(), printableText(output).c_str());
        } else if (!toStandardOutput) {
            std::fprintf(err, "%s: stopped after %zu fires planned, %zu not; %s is not written\n", kProgram, planned,
                         notPlanned, printableText(output).c_str());
        }
        if (missions) {
            try {
                closeMissionFolder();
            } catch (const std::exception& alsoError) {
                std::fprintf(err, "%s: %s\n", kProgram, printableText(alsoError.what()).c_str());
            }
        }
        return kExitError;
    }
    progress.end();

    // Where every message of the run can be read, when more were counted than shown.
    const std::string wholeList = missions ? "every one in " + missions->indexPath()
                                  : log    ? "every one in " + log->path()
                                           : "the whole list is not kept";
    printSummary(err, refusals, "fires not planned", wholeList);
    printSummary(err, warnings, "warnings", wholeList);

    if (sorties) return notPlanned + leftOut == 0 ? kExitPlanned : kExitNotPlanned;
    if (!toStandardOutput) {
        const std::string told =
            warnings.total() == 0 ? std::string() : "; " + std::to_string(warnings.total()) + " warnings";
        if (options.outputPerFire) {
            std::fprintf(streams.out, "%zu of %zu fires planned, %zu not%s; %zu missions written as %s, index %s\n",
                         planned, planned + notPlanned, notPlanned, told.c_str(), planned,
                         printableText(output).c_str(), printableText(missions->indexPath()).c_str());
        } else {
            const std::string messagesTo = log ? ", messages to " + log->path() : std::string();
            std::fprintf(streams.out, "%zu of %zu fires planned, %zu not%s; routes written to %s%s\n", planned,
                         planned + notPlanned, notPlanned, told.c_str(), printableText(output).c_str(),
                         messagesTo.c_str());
        }
    }
    return notPlanned == 0 ? kExitPlanned : kExitNotPlanned;
}

}  // namespace firepoint::tools

#include "cli/BatchCommand.h"

#include <string.h>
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

#include "batch/BatchSink.h"
#include "batch/FireBatch.h"
#include "batch/FireMissionSink.h"
#include "batch/OneFileSink.h"
#include "batch/SortieSink.h"
#include "cli/ExitStatus.h"
#include "cli/MessageSummary.h"
#include "common/PrintableText.h"
#include "export/RouteExport.h"
#include "files/OutputFile.h"
#include "files/SignalCleanup.h"
#include "fires/FireList.h"
#include "fires/FireReader.h"
#include "flight/BatteryMargin.h"
#include "flight/FlightTime.h"
#include "inputs/UntrustedInput.h"
#include "mission/MissionFile.h"
#include "preview/BatchOverview.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

constexpr const char* kProgram = kProgramName;

// A line that updates in place while a person watches; nothing at all for a pipe or a file.
class Progress {
public:
    /// `total` when the list's length is known before its fires are read.
    Progress(std::optional<std::size_t> total, std::FILE* stream)
            : total_(total), stream_(stream), shown_(isatty(fileno(stream)) != 0) {}

    // Draws at most every 100 ms, except for the last fire: of 250 fires, number 250 is drawn even
    // 5 ms after number 249. An unset `total_` never equals `done`, so a list of unknown length is
    // always held to the interval.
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
        // Without a visible line nothing is sent, which keeps the escape sequence out of a
        // redirected stream. The next `update` draws the line again.
        if (!visible_) return;
        std::fputs("\r\033[K", stream_);
        visible_ = false;
    }

    // Keeps the last count on screen and moves below it. A second call does nothing, which the run
    // relies on, as it may end the line before the sorties and again at the close.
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

// Gives an empty list for an outcome without a route, so callers can ask for the names of a
// refused fire too.
std::vector<std::string> pointNames(const FireOutcome& outcome) {
    std::vector<std::string> names;
    if (outcome.route) {
        for (const RoutePoint& point : outcome.route->points) names.push_back(point.name);
    }
    return names;
}

// Of every kind of message a count and the first few, and where the whole list is.
void printSummary(std::FILE* err, const MessageSummary& summary, const char* what, const std::string& wholeList) {
    // Nothing is hidden when every message was already printed; a summary would only repeat them.
    if (summary.hidden() == 0) return;
    const std::size_t kinds = summary.kinds().size();
    std::fprintf(err, "%s: %zu %s, of %zu kind%s; the first %zu of each are above, %s:\n", kProgram, summary.total(),
                 what, kinds, kinds == 1 ? "" : "s", MessageSummary::kShownPerKind, wholeList.c_str());
    for (const MessageSummary::Kind& kind : summary.kinds()) {
        std::fprintf(err, "%s: %9zu x %s\n", kProgram, kind.count, kind.kind.c_str());
    }
}

std::string fireLabel(const std::string& list, const FireRecord& fire) {
    return printableText(list) + ": row " + std::to_string(fire.row) + " (fireId " + printableText(fire.id) + ")";
}

// A fire list's mission template; none, having said why, when it cannot be used.
std::optional<MissionFile> readTemplate(const CommandOptions& options, std::FILE* err) {
    MissionFileOptions templateOptions;
    templateOptions.fireOptional = true;
    std::optional<MissionFile> mission;
    try {
        mission.emplace(readMissionFile(*options.missionTemplate, templateOptions));
    } catch (const MissionFileError& error) {
        std::fprintf(err, "%s: %s\n", kProgram, printableText(error.what()).c_str());
        return std::nullopt;
    }
    for (const std::string& warning : mission->warnings) std::fprintf(err, "%s: %s\n", kProgram, warning.c_str());
    if (mission->hasFire) {
        std::fprintf(err, "%s: %s: /fire: warning: not used; every fire comes from %s\n", kProgram,
                     printableText(*options.missionTemplate).c_str(), printableText(*options.fires).c_str());
    }
    return mission;
}

// The fire list opened, its columns and their kinds read (the fires themselves are read while
// they are planned); none, having said why, when it cannot be planned at all.
std::unique_ptr<FireReader> openFireList(const CommandOptions& options, std::FILE* err) {
    const std::string& fireList = *options.fires;
    for (const std::string* input : {&fireList, options.dem ? &*options.dem : nullptr}) {
        if (input != nullptr && isNetworkPath(*input))
            std::fprintf(err, "%s: %s\n", kProgram, networkNotice(*input).c_str());
    }
    std::unique_ptr<FireReader> fires;
    try {
        fires = std::make_unique<FireReader>(fireList, options.threads);
    } catch (const std::exception& error) {
        std::fprintf(err, "%s: %s\n", kProgram, printableText(error.what()).c_str());
        return nullptr;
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
        return nullptr;
    }
    try {
        // Ids first, so that a merged fire keeps its placing detection's.
        if (options.idColumn) fires->takeIdsFrom(*options.idColumn);
        if (options.mergeWithinMetres) {
            const FireMerging& merging = fires->mergeWithin(*options.mergeWithinMetres, options.threads);
            std::fprintf(err, "%s: %s: merged %zu detections closer than %g m into %zu fires, %s\n", kProgram,
                         printableText(fireList).c_str(), merging.detections, *options.mergeWithinMetres, merging.fires,
                         merging.placing == FirePlacing::GreatestFrp
                             ? "each standing at its detection with the greatest frp"
                             : "each standing at its detections' centroid (the list has no frp column of numbers)");
        }
    } catch (const std::exception& error) {
        std::fprintf(err, "%s: %s\n", kProgram, printableText(error.what()).c_str());
        return nullptr;
    }
    for (const std::string& notice : fires->notices())
        std::fprintf(err, "%s: %s: %s\n", kProgram, printableText(fireList).c_str(), notice.c_str());
    return fires;
}

// Where the run's planned fires go, as the output names them.
std::unique_ptr<BatchSink> makeSink(const CommandOptions& options, const MissionFile& mission,
                                    const BatchSettings& settings, const FireFields& fields,
                                    vek::qor::msn::PlannerDriver& driver, const Streams& streams, const SayLine& say,
                                    const FireReader& fires) {
    const bool textIds = fires.idKind() == vek::qor::qnt::Property::Kind::String;
    const bool merged = options.mergeWithinMetres.has_value();
    std::vector<std::string> inputs{*options.fires, *options.missionTemplate};
    if (options.dem) inputs.push_back(*options.dem);
    const RouteFormat format = options.outputFormat.value_or(RouteFormat::GeoJson);
    if (options.sorties) {
        SortieOutput sorties;
        sorties.output = *options.output;
        sorties.format = format;
        sorties.missionPerSortie = options.outputPerSortie;
        sorties.terrainPath = options.dem.value_or(std::string());
        sorties.closingHoldSeconds =
            options.closingHoldSeconds.value_or(static_cast<double>(vek::qor::msn::kClosingOrbitSeconds));
        sorties.planning = settings.planning;
        sorties.inputs = std::move(inputs);
        sorties.fireList = *options.fires;
        sorties.merged = merged;
        sorties.search.threads = options.threads;
        if (options.aircraft) {
            FleetFlying fleet;
            fleet.schedule.aircraft = *options.aircraft;
            fleet.schedule.turnaroundSeconds = options.turnaroundMinutes * 60.0;
            fleet.schedule.byPriority = options.priorityColumn.has_value();
            fleet.separationMetres = options.separationMetres;
            sorties.fleet = fleet;
            sorties.priorityColumn = options.priorityColumn.value_or(std::string());
        }
        return std::make_unique<SortieSink>(std::move(sorties), mission, fields, driver.pfnReplan, streams.out,
                                            streams.err, say);
    }
    if (options.outputPerFire)
        return std::make_unique<FireMissionSink>(*options.output, format, std::move(inputs), textIds, merged);
    return std::make_unique<OneFileSink>(*options.output, format, options.dem.has_value(), fields, *options.fires,
                                         streams.out, say);
}

// A run asked to stop by a signal, for a sink that keeps nothing of the fires after it.
struct RunStopped {};

// What the batch tells of its fires as they come: every fire to the sink, every message counted
// by kind and the first few of each said, all of them kept where the sink keeps them.
class FireDelivery {
public:
    FireDelivery(const CommandOptions& options, BatchSink& sink, Progress& progress, std::FILE* err)
            : options_(options), sink_(sink), progress_(progress), err_(err) {}

    void deliver(const FireOutcome& outcome) {
        if (requestedStop() != 0 && !sink_.indexesStoppedFires()) throw RunStopped();
        if (outcome.stopped) {
            ++counts_.stopped;
            sink_.stop(*outcome.fire);
            return;
        }
        std::string problem = outcome.route ? sink_.refusalOf(*outcome.fire) : outcome.problem;
        // The route's point names only tell one message's kind from another: most routes have
        // no message, and this thread holds the batch back.
        std::optional<std::vector<std::string>> namesMade;
        const auto names = [&]() -> const std::vector<std::string>& {
            if (!namesMade) namesMade = pointNames(outcome);
            return *namesMade;
        };
        const std::string label = fireLabel(*options_.fires, *outcome.fire);
        for (const std::string& warning : outcome.fire->warnings)
            tell(warnings_, messageKind(warning, names()), label + ": warning: " + warning);
        if (!outcome.route || !problem.empty()) {
            ++counts_.notPlanned;
            std::string place = label;
            if (!outcome.problemField.empty()) {
                place += outcome.problemFieldFromFire
                             ? ", column " + outcome.problemField
                             : ", value of " + *options_.missionTemplate + ": " + missionPathOf(outcome.problemField);
            }
            tell(refusals_, messageKind(problem, names()), place + ": not planned: " + problem);
            sink_.refuse(*outcome.fire, problem);
            see(*outcome.fire, FireStatus::NotPlanned);
        } else {
            ++counts_.planned;
            if (outcome.route->flightSeconds && *outcome.route->flightSeconds > longestSeconds_) {
                longestSeconds_ = *outcome.route->flightSeconds;
                longestLabel_ = "fireId " + printableText(outcome.fire->id);
            }
            for (const std::string& note : outcome.notes)
                tell(warnings_, messageKind(note, names()), label + ": warning: " + note);
            sink_.add(outcome);
            see(*outcome.fire, FireStatus::Planned);
            if (!overview_.origin) {
                overview_.origin = outcome.route->origin;
                overview_.destination = outcome.route->destination;
            }
        }
        progress_.update(counts_.planned + counts_.notPlanned);
    }

    /// Every fire delivered, with what became of it, for the overview picture.
    BatchOverview& overview() { return overview_; }

    BatchCounts counts() const {
        BatchCounts counts = counts_;
        counts.warnings = warnings_.total();
        return counts;
    }

    // The longest flight planned: "flies 44 min 31 s (fireId 3)"; empty when none was.
    std::string longestFlight() const {
        if (longestLabel_.empty()) return std::string();
        return "flies " + durationText(longestSeconds_) + " (" + longestLabel_ + ")";
    }

    // Of every kind of message a count and the first few, and where the whole list is.
    void summarize() const {
        printSummary(err_, refusals_, "fires not planned", sink_.wholeListPlace());
        printSummary(err_, warnings_, "warnings", sink_.wholeListPlace());
    }

private:
    void see(const FireRecord& fire, FireStatus status) {
        if (!options_.svg || !fire.problem.empty()) return;
        overview_.fires.push_back(OverviewFire{fire.id, GeoPosition{fire.longitude, fire.latitude, 0.0}, status});
    }

    void tell(MessageSummary& summary, const std::string& kind, const std::string& line) {
        sink_.keep(line);
        if (!summary.record(kind)) return;
        progress_.clear();
        std::fprintf(err_, "%s: %s\n", kProgram, printableText(line).c_str());
    }

    const CommandOptions& options_;
    BatchSink& sink_;
    Progress& progress_;
    std::FILE* err_;
    BatchCounts counts_;
    MessageSummary warnings_;
    MessageSummary refusals_;
    BatchOverview overview_;
    double longestSeconds_ = -1.0;
    std::string longestLabel_;
};

// The batch's overview picture, written whole or not at all once the outputs are in place.
bool writeOverview(const CommandOptions& options, BatchOverview& overview, const BatchSink& sink, std::FILE* err) {
    if (!options.svg) return true;
    overview.title = std::filesystem::path(*options.fires).filename().string();
    sink.describe(overview);
    try {
        OutputFile file(*options.svg);
        writeWholeText(file.workPath(), renderBatchOverviewSvg(overview));
        file.commit();
    } catch (const std::exception& error) {
        std::fprintf(err, "%s: %s\n", kProgram, printableText(error.what()).c_str());
        return false;
    }
    return true;
}

}  // namespace

int runBatchCommand(const CommandOptions& options, vek::qor::msn::PlannerDriver& driver, const Streams& streams) {
    std::FILE* const err = streams.err;
    const std::optional<MissionFile> mission = readTemplate(options, err);
    if (!mission) return kExitError;
    const std::unique_ptr<FireReader> fires = openFireList(options, err);
    if (!fires) return kExitError;
    const auto warnEmpty = [&] {
        std::fprintf(err, "%s: %s: warning: holds no fires\n", kProgram, printableText(*options.fires).c_str());
    };
    const bool emptyKnown = fires->count() && *fires->count() == 0;
    if (emptyKnown) warnEmpty();

    // A sortie file's own fields come before the fire's.
    const FireFields fields = describeFireFields(
        fires->columns(), fires->idKind(),
        options.sorties ? options.aircraft ? std::vector<std::string>{"sortieId", "order", "aircraft", "takeOffTime",
                                                                      "firstPhotoTime"}
                                           : std::vector<std::string>{"sortieId", "order"}
                        : std::vector<std::string>{});
    // Missions carry no fire attributes; every other output says once what it renamed.
    if (!options.outputPerFire && !options.outputPerSortie) {
        for (const std::string& rename : fields.renames)
            std::fprintf(err, "%s: %s: %s\n", kProgram, printableText(*options.fires).c_str(), rename.c_str());
    }
    BatchSettings settings;
    settings.threads = options.threads;
    settings.terrainPath = options.dem.value_or(std::string());
    settings.planning = planningSetupFor(options, *mission);
    settings.messageStream = err;
    if (options.sorties && !settings.planning.enduranceMinutes) {
        std::fprintf(err,
                     "%s: --sorties needs the battery: give --endurance MINUTES or the vehicle's \"endurance\" in %s\n",
                     kProgram, printableText(*options.missionTemplate).c_str());
        return kExitError;
    }

    Progress progress(fires->count(), err);
    // Every line as a terminal may show it, whatever of the input or the output names it quotes.
    const SayLine say = [&](const std::string& line) {
        progress.clear();
        std::fprintf(err, "%s: %s\n", kProgram, printableText(line).c_str());
    };
    std::unique_ptr<BatchSink> sink;
    try {
        sink = makeSink(options, *mission, settings, fields, driver, streams, say, *fires);
    } catch (const std::exception& error) {
        std::fprintf(err, "%s: %s\n", kProgram, printableText(error.what()).c_str());
        return kExitError;
    }
    sink->prepare(settings);
    // Every fire is first planned alone from the base and back; the battery is the sorties'.
    if (options.sorties) settings.planning.enduranceMinutes.reset();

    FireDelivery delivery(options, *sink, progress, err);
    try {
        std::size_t delivered = 0;
        {
            // A Ctrl-C or kill while planning stops the run in good order: a sink with an index
            // lists the fires not reached, and the run then ends by the signal all the same.
            const StopRequestsTaken stopsTaken;
            try {
                delivered = planFireBatch(*fires, *mission, fields, driver.pfnReplan, settings,
                                          [&](FireOutcome& outcome) { delivery.deliver(outcome); });
            } catch (const RunStopped&) {
            }
        }
        if (const int signal = requestedStop()) {
            progress.end();
            const char* const name = sigabbrev_np(signal);
            say(std::string("asked to stop by ") + (name != nullptr ? std::string("SIG") + name : "a signal") +
                ": no further fire is planned");
            sink->abandon(delivery.counts(), say);
            // Its lock on a missions' folder let go as a run that ends does.
            sink.reset();
            endByRequestedStop(signal);
        }
        if (delivered == 0 && !emptyKnown) warnEmpty();
        progress.end();
        // Sorties need the battery; any other batch says once that it plans without one.
        if (!settings.planning.enduranceMinutes && !options.sorties && !delivery.longestFlight().empty()) {
            say(batteryNotCheckedText("the longest flight written " + delivery.longestFlight()));
        }
        sink->commit(say);
    } catch (const std::exception& error) {
        progress.end();
        std::fprintf(err, "%s: %s\n", kProgram, printableText(error.what()).c_str());
        // What stays of a run that stopped: every output whole, or not written at all.
        sink->abandon(delivery.counts(), say);
        return kExitError;
    }
    delivery.summarize();
    const bool drawn = writeOverview(options, delivery.overview(), *sink, err);
    sink->summarize(delivery.counts(), streams.out);
    if (!drawn) return kExitError;
    return delivery.counts().notPlanned + sink->leftOut() == 0 ? kExitPlanned : kExitNotPlanned;
}

}  // namespace firepoint::tools

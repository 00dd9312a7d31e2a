/*
 * Collects the fires that were planned alone and, in one final step, has them grouped into sorties
 * and writes the result. `add` fills `fires_`, and the plan refers to fires by their position in
 * it, so every `add` has to come before `finish`. `finish` works out the usable flight time, calls
 * `flySorties`, reports the fires left out, and then writes either one mission per sortie with an
 * index, or a single output holding all sorties. A sortie's number is its position in the plan
 * plus one, the same in files, index, features and summary.
 */
#include "cli/SortieCommand.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "batch/MissionFolder.h"
#include "cli/ExitStatus.h"
#include "export/RouteExport.h"
#include "files/CsvTable.h"
#include "files/OutputFile.h"
#include "flight/FlightTime.h"
#include "sorties/SortiePlanFlight.h"
#include "terrain/TerrainModel.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

constexpr const char* kProgram = kProgramName;
using vek::qor::qnt::Property;

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string fireLabel(const std::string& list, const FireRecord& fire) {
    return list + ": row " + std::to_string(fire.row) + " (fireId " + std::to_string(fire.id) + ")";
}

// Writes `text` to the file `path` names, whole or not at all.
void writeWhole(const std::string& path, const std::string& text) {
    OutputFile file(path);
    // Cleared so that the message below cannot quote an error left over from an earlier call.
    errno = 0;
    std::ofstream out(file.workPath(), std::ios::binary | std::ios::trunc);
    out << text;
    // Closing writes out what is still buffered, so a disk that fills up on the last bytes shows
    // in the stream state tested next. It has to come before both the test and the commit.
    out.close();
    if (!out) {
        const int error = errno;
        throw std::runtime_error("cannot write " + path +
                                 (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
    file.commit();
}

// The search goes on behind the inserted value, so a value that contains the placeholder is not
// replaced again. The placeholder must not be empty: it would match at every position and the loop
// would not end.
std::string replacedAll(std::string text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

}  // namespace

// Options, mission and fields are kept by reference and must outlive this object; the setup is
// copied.
SortieCommand::SortieCommand(const CommandOptions& options, const MissionFile& mission, const PlanningSetup& setup,
                             const FireFields& fields)
        : options_(options), mission_(mission), setup_(setup), fields_(fields) {}

// Reads through both the outcome's fire and its route, so it may be called only for an outcome
// that has both.
void SortieCommand::add(const FireOutcome& outcome) {
    fires_.push_back(SortieFire{*outcome.fire, outcome.attributes, *outcome.route});
}

// The endurance and the output name are read without a test, so both must be set before this is
// called.
std::size_t SortieCommand::finish(vek::qor::msn::PlannerDriver::ReplanFunction replan, const std::string& fireList,
                                  const Streams& streams) {
    std::FILE* const err = streams.err;
    const double endurance = *setup_.enduranceMinutes;
    // Seconds of flight left after the reserve: 30 min of endurance with a 20 % reserve give 30 *
    // 60 * 0.8 = 1440 s.
    const double limit = endurance * 60.0 * (1.0 - setup_.reservePercent / 100.0);
    const double hold = options_.closingHoldSeconds.value_or(static_cast<double>(vek::qor::msn::kClosingOrbitSeconds));
    const std::string battery = durationText(limit) + " that " + numberText(endurance) +
                                " min of endurance give with a " + numberText(setup_.reservePercent) + " % reserve";

    std::unique_ptr<TerrainModel> terrain;
    if (options_.dem) terrain = std::make_unique<TerrainModel>(*options_.dem);
    // A local copy, so that `setup_` stays as it was given. It holds a bare pointer to the
    // terrain, which this function owns, so it must not be kept beyond this call.
    PlanningSetup setup = setup_;
    setup.replan = replan;
    setup.terrain = terrain.get();
    GdalMessages messages(err, GdalMessages::PlannerLines::KeepOnly);

    const FlownPlan plan = flySorties(fires_, mission_, setup, hold, limit, battery, messages);
    const std::vector<FlownSortie>& flown = plan.sorties;
    const std::vector<LeftOutFire>& leftOut = plan.leftOut;
    // `out.fire` is a position in `fires_`; the message turns it into the row and id of the fire
    // list.
    for (const LeftOutFire& out : leftOut) {
        std::fprintf(err, "%s: %s: not flown: %s\n", kProgram, fireLabel(fireList, fires_[out.fire].fire).c_str(),
                     out.reason.c_str());
    }

    // The outputs.
    const std::string& output = *options_.output;
    const bool toStandardOutput = output == kStandardOutputName;
    const double total = plan.totalSeconds;
    std::size_t firesFlown = 0;
    for (const FlownSortie& sortie : flown) firesFlown += sortie.order.size();
    if (options_.outputPerSortie) {
        // The format must be set when each sortie gets its own file. Anything other than a plan
        // file is written as a waypoint list.
        const bool planFile = *options_.outputFormat == RouteFormat::MavlinkPlan;
        const std::filesystem::path folder = std::filesystem::path(output).parent_path();
        // The missions' folder is made when missing: it is theirs and the index's.
        std::error_code folderError;
        // An output name without a folder has an empty parent path and goes to the current
        // directory, where there is nothing to make.
        if (!folder.empty() && !std::filesystem::is_directory(folder)) {
            std::filesystem::create_directories(folder, folderError);
            if (folderError) throw std::runtime_error("cannot make " + folder.string() + ": " + folderError.message());
        }
        for (std::size_t s = 0; s < flown.size(); ++s) {
            const FlownSortie& sortie = flown[s];
            // The airframe type is taken from the sortie's first route and serves the whole plan
            // file; `front()` needs a sortie with at least one route.
            const std::string text = planFile ? formatPlanFile(sortie.items, sortie.home, sortie.cruiseSpeed,
                                                               sortie.routes.front().airframe.type, PlanFileSettings{})
                                              : formatWaypointList(sortie.items, sortie.home);
            writeWhole(replacedAll(output, kSortieIdPlaceholder, std::to_string(s + 1)), text);
        }
        // One row per sortie, then one per fire left out, in the columns of the fire list's own
        // index.
        CsvTable index(
            (folder / MissionFolder::kIndexName).string(),
            {"sortieId", "fireIds", "file", "status", "reason", "flightTime", "batteryMargin", "closingHold"});
        for (std::size_t s = 0; s < flown.size(); ++s) {
            std::string ids;
            // Ids are joined in the order flown: fires 7, 3 and 12 give "7;3;12".
            for (const int fire : flown[s].order) {
                ids += (ids.empty() ? "" : ";") + std::to_string(fires_[static_cast<std::size_t>(fire)].fire.id);
            }
            // The name is built by the same replacement as when the mission was written, so the
            // two must change together. Only the file name goes into the index.
            const std::string file = replacedAll(output, kSortieIdPlaceholder, std::to_string(s + 1));
            // The margin is measured against the limit, with the reserve already taken off: 1300.5
            // s flown of 1440 s leaves 139.5 s.
            index.addRow({std::to_string(s + 1), ids, std::filesystem::path(file).filename().string(), "flown", "",
                          secondsText(flown[s].flightSeconds), secondsText(limit - flown[s].flightSeconds),
                          secondsText(hold)});
        }
        // A fire left out has no sortie, file or margin. Its flight time is that of flying it
        // alone, or empty when there is none.
        for (const LeftOutFire& out : leftOut) {
            index.addRow({"", std::to_string(fires_[out.fire].fire.id), "", "left out", out.reason,
                          out.aloneSeconds ? secondsText(*out.aloneSeconds) : std::string(), "", secondsText(hold)});
        }
        // Committed after all missions and rows are written, so an exception on the way leaves the
        // index uncommitted.
        index.commit();
    } else {
        std::unique_ptr<OutputFile> file;
        if (!toStandardOutput) file = std::make_unique<OutputFile>(output);
        // Text already buffered for standard output has to leave first, as the writer opens that
        // output by a path of its own.
        if (toStandardOutput) std::fflush(streams.out);
        // The values given with each feature below must follow this order: sortie, order, then the
        // fire fields.
        std::vector<ExtraField> extras = {{"sortieId", Property::Kind::Integer}, {"order", Property::Kind::Integer}};
        extras.insert(extras.end(), fields_.fields.begin(), fields_.fields.end());
        RouteWriter writer(options_.outputFormat.value_or(RouteFormat::GeoJson),
                           toStandardOutput ? std::string("/vsistdout/") : file->workPath(), options_.dem.has_value(),
                           extras);
        for (std::size_t s = 0; s < flown.size(); ++s) {
            const FlownSortie& sortie = flown[s];
            const int sortieId = static_cast<int>(s + 1);
            // The whole flight is the sortie's order 0; its fires follow from 1.
            std::vector<Property> values = {Property(sortieId), Property(0)};
            PlannedRoute flight;
            flight.mission = "sortie " + std::to_string(sortieId);
            flight.flightSeconds = sortie.flightSeconds;
            flight.holdSeconds = sortie.holdSeconds;
            writer.addLine(flight, sortie.flightLine, values);
            for (std::size_t k = 0; k < sortie.routes.size(); ++k) {
                // `routes[k]` and `order[k]` belong to the same fire, so the route is paired with
                // that fire's attributes.
                const SortieFire& fire = fires_[static_cast<std::size_t>(sortie.order[k])];
                std::vector<Property> fireValues = {Property(sortieId), Property(static_cast<int>(k + 1))};
                fireValues.insert(fireValues.end(), fire.attributes.begin(), fire.attributes.end());
                writer.add(sortie.routes[k], fireValues);
            }
        }
        // The writer must finish before the commit, as it writes to the file's work path.
        writer.finish();
        if (file) file->commit();
    }

    // Left out when the routes themselves went to standard output, where the table would mix with
    // them.
    if (!toStandardOutput) {
        std::fprintf(streams.out, "sortie  fires       flight time    battery margin  fireIds\n");
        for (std::size_t s = 0; s < flown.size(); ++s) {
            std::string ids;
            for (const int fire : flown[s].order) {
                ids += (ids.empty() ? "" : " ") + std::to_string(fires_[static_cast<std::size_t>(fire)].fire.id);
            }
            std::fprintf(streams.out, "%6zu  %5zu  %16s  %16s  %s\n", s + 1, flown[s].order.size(),
                         durationText(flown[s].flightSeconds).c_str(),
                         durationText(limit - flown[s].flightSeconds).c_str(), ids.c_str());
        }
        std::fprintf(streams.out,
                     "%zu sorties fly %zu of %zu fires, %zu left out; total flight time %s (%.0f s), holding %.0f s at "
                     "each closing point; written to %s\n",
                     flown.size(), firesFlown, fires_.size(), leftOut.size(), durationText(total).c_str(), total, hold,
                     output.c_str());
    }
    return leftOut.size();
}

}  // namespace firepoint::tools

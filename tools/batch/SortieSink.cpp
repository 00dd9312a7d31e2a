/*
 * Holds back the planned fires of a batch until `commit`, then groups them into sorties that fit
 * the battery and writes them as one mission per sortie or as one file of routes. The constructor
 * settles names and outputs, so that a bad request fails before the fires are flown; `add` and
 * `refuse` then collect. `commit` fills `plan_` and, for a fleet, `fleet_`, which the row
 * builders, `describe` and `summarize` read afterwards. Sorties refer to fires by their index in
 * `fires_`, and `fleet_` refers to sorties by their index in `plan_.sorties`, so neither list may
 * be reordered.
 */
#include "batch/SortieSink.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <utility>

#include "common/PrintableText.h"
#include "fires/FireMerge.h"
#include "flight/FlightTime.h"
#include "mavlink/MavlinkMission.h"
#include "messages/GdalMessages.h"
#include "route/ReportedNumbers.h"
#include "terrain/TerrainModel.h"
#include "vehicle/Airframe.h"

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;
using vek::qor::qnt::Property;

// The search goes on behind the inserted value, so a value that itself holds the placeholder is
// not expanded again and the loop ends.
std::string replacedAll(std::string text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

// The numbers of the aircraft folders of `output` under `root` beyond the fleet's `aircraft`: an
// earlier run's with a larger fleet. A number is written the plain way ("03" is nobody's).
std::vector<std::string> earlierAircraft(const std::string& output, const fs::path& root, std::size_t aircraft) {
    std::string named;
    // The first part of the path that names the aircraft is the one compared with the folders on
    // disk; parts below it play no role here.
    for (const fs::path& part : fs::path(output)) {
        if (part.string().find(kAircraftPlaceholder) != std::string::npos) {
            named = part.string();
            break;
        }
    }
    const std::size_t prefix = named.find(kAircraftPlaceholder);
    std::vector<std::string> numbers;
    if (prefix == std::string::npos) return numbers;
    std::error_code error;
    // An empty root means the pattern starts with the aircraft's folder, which then lies in the
    // current directory.
    for (fs::directory_iterator entry(root.empty() ? fs::path(".") : root, error), end; !error && entry != end;
         entry.increment(error)) {
        // `symlink_status` does not follow links, so a link to a folder is passed over. An error
        // on one entry skips that entry, and the next successful increment clears it.
        if (!fs::is_directory(entry->symlink_status(error)) || error) continue;
        const std::string name = entry->path().filename().string();
        if (name.compare(0, prefix, named, 0, prefix) != 0) continue;
        // At most nine digits are taken, so `std::stoul` below cannot overflow: 999999999 fits in
        // 32 bits.
        std::size_t digits = prefix;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9' && digits - prefix < 9) ++digits;
        // Where the text after the number starts with a digit, the number is the shorter one that names the folder.
        for (std::size_t last = prefix + 1; last <= digits; ++last) {
            // The pattern is filled in with each candidate and compared with the whole name. With
            // "uav" before the number and "0m" after it, the folder "uav120m" has the digits
            // "120": "1" gives "uav10m", which differs, and "12" gives "uav120m", which matches,
            // so the number is 12.
            const std::string key = name.substr(prefix, last - prefix);
            if (key[0] == '0' || replacedAll(named, kAircraftPlaceholder, key) != name) continue;
            // Numbers up to the fleet's size belong to this run's own folders. With a fleet of 2
            // and folders 1 to 4, the result is "3" and "4".
            if (std::stoul(key) > aircraft) numbers.push_back(key);
            break;
        }
    }
    // A listing that broke off would leave some earlier aircraft unnoticed, so it counts as a
    // failure and not as an empty result.
    if (error) throw std::runtime_error("cannot read the folder " + root.string() + ": " + error.message());
    // Sorted by value, since as text "10" would come before "9".
    std::sort(numbers.begin(), numbers.end(),
              [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
    return numbers;
}

// One row per sortie, then one per fire that none flies, in the columns of a fire list's own
// index where they mean the same; of a merged list, each fire's member rows too.
std::vector<std::string> indexColumns(bool merged, bool fleet) {
    // The order here is a contract with `sortieRow` and `unflownRows`, which fill their cells by
    // position: eight common columns, five more for a fleet, and the member rows last.
    std::vector<std::string> columns{"sortieId", "fireIds",    "file",          "status",
                                     "reason",   "flightTime", "batteryMargin", "closingHold"};
    // A fleet's: the aircraft, its take-off and landing in seconds after the fleet's first
    // take-off, each fire's first photograph likewise, and how much higher than planned its
    // transits fly.
    if (fleet)
        columns.insert(columns.end(), {"aircraft", "takeOffTime", "landingTime", "firstPhotoTimes", "transitRaise"});
    if (merged) columns.emplace_back("memberRows");
    return columns;
}

// The first few fires left out are said one by one, the rest counted: the index or the log
// names every one.
constexpr std::size_t kLeftOutSaid = 5;

// A sortie's fires' member rows in flying order, a fire's apart from the next by " | ".
constexpr char kFireSeparator[] = " | ";

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", reportedSeconds(seconds));
    return text;
}

std::string fireLabel(const std::string& list, const FireRecord& fire) {
    return printableText(list) + ": row " + std::to_string(fire.row) + " (fireId " + printableText(fire.id) + ")";
}

// The attributes of a sortie file after the route's own: which sortie, the place in it, the
// fire's fields.
std::vector<ExtraField> sortieColumns(const FireFields& fields, bool fleet) {
    // `writeOneFile` builds its values in this same order: sortie, place in it, the fleet's three,
    // then the fire's own fields. A column added here needs its value there, at the same position.
    std::vector<ExtraField> columns = {{"sortieId", Property::Kind::Integer64}, {"order", Property::Kind::Integer64}};
    if (fleet) {
        columns.insert(columns.end(), {{"aircraft", Property::Kind::Integer64},
                                       {"takeOffTime", Property::Kind::Real},
                                       {"firstPhotoTime", Property::Kind::Real}});
    }
    columns.insert(columns.end(), fields.fields.begin(), fields.fields.end());
    return columns;
}

}  // namespace

// Checks the request and prepares the outputs for one of three forms: one folder of missions, one
// folder per aircraft with an index above them, or one file. The form chosen decides which of
// `missions_`, `fleetMissions_` with `fleetIndex_`, and `file_` is set, and the other methods tell
// the forms apart by that.
SortieSink::SortieSink(SortieOutput output, const MissionFile& mission, const FireFields& fields,
                       vek::qor::msn::PlannerDriver::ReplanFunction replan, std::FILE* out, std::FILE* err,
                       const SayLine& say)
        : settings_(std::move(output)), mission_(mission), fields_(fields), replan_(replan), out_(out), err_(err) {
    // `limitSeconds` and `flyPlan` dereference the endurance without a check of their own, and
    // rely on this one.
    if (!settings_.planning.enduranceMinutes) throw std::logic_error("sorties planned without a battery");
    const bool fleet = settings_.fleet.has_value();
    // A priority column is looked up for a fleet alone; otherwise `priorityField_` stays empty and
    // `priorities` returns nothing.
    if (fleet && !settings_.priorityColumn.empty()) {
        for (std::size_t c = 0; c < fields_.columns.size(); ++c) {
            // The field is kept as an index into a fire's attributes, where "fireId" takes place
            // 0: the list's first column, `c` = 0, is attribute 1.
            if (fields_.columns[c] == settings_.priorityColumn) priorityField_ = c + 1;  // after "fireId"
        }
        if (!priorityField_) {
            throw std::runtime_error("--priority " + printableText(settings_.priorityColumn) + ": " +
                                     printableText(settings_.fireList) + " has no such column");
        }
    }
    if (settings_.missionPerSortie) {
        std::vector<std::string> patterns{settings_.output};
        if (fleet) {
            // The fleet's index goes in the folder above the first that names the aircraft.
            fs::path root;
            // Collects the parts above the aircraft's folder. With an output such as
            // "out/uavN/S.plan", N standing for the aircraft's placeholder, the root is "out";
            // when the first part names the aircraft, the root stays empty.
            for (const fs::path& part : fs::path(settings_.output)) {
                if (part.string().find(kAircraftPlaceholder) != std::string::npos) break;
                root /= part;
            }
            fleetRoot_ = root.string();
            const std::string index = (root / MissionFolder::kIndexName).string();
            for (const std::string& input : settings_.inputs) {
                std::error_code ignored;
                // `equivalent` compares the files themselves and not their spelling, so another
                // path to the same file is caught too. When the index does not exist yet the call
                // reports an error and returns false, which is the right answer, hence the ignored
                // error.
                if (fs::equivalent(index, input, ignored)) {
                    throw std::runtime_error(input +
                                             " is the fleet's index this run writes; give the fires another name");
                }
            }
            patterns.clear();
            // Aircraft are numbered from 1 in names but from 0 in the plan, so the folder for
            // aircraft 1 becomes `fleetMissions_[0]`. `writeFleetMissions` depends on that order.
            for (std::size_t a = 1; a <= settings_.fleet->schedule.aircraft; ++a) {
                patterns.push_back(replacedAll(settings_.output, kAircraftPlaceholder, std::to_string(a)));
            }
        }
        // Without a fleet the output itself is the one pattern; with a fleet there is one per
        // aircraft. Each is checked against the run's inputs before anything is planned.
        for (const std::string& pattern : patterns) {
            auto folder = std::make_unique<MissionFolder>(pattern, kSortieIdPlaceholder,
                                                          indexColumns(settings_.merged, fleet), settings_.inputs);
            const std::string input = folder->inputNamedAsMission();
            if (!input.empty()) {
                throw std::runtime_error(input +
                                         " is a file this run reads and would be written over by a sortie's "
                                         "mission (" +
                                         settings_.output + "); give the missions another name");
            }
            (fleet ? fleetMissions_.emplace_back() : missions_) = std::move(folder);
        }
        if (fleet) {
            // An earlier run's aircraft that this fleet does not have: their missions go aside too.
            for (const std::string& number :
                 earlierAircraft(settings_.output, fleetRoot_, settings_.fleet->schedule.aircraft)) {
                const std::string pattern = replacedAll(settings_.output, kAircraftPlaceholder, number);
                const fs::path folder = fs::path(pattern).parent_path();
                std::error_code error;
                // The number came from the first part naming the aircraft, but the missions may
                // lie deeper. If that deeper folder is absent or is a link, there is nothing to
                // retire.
                if (!fs::is_directory(fs::symlink_status(folder, error))) continue;
                retiredFleetMissions_.push_back(
                    MissionFolder::retired(pattern, kSortieIdPlaceholder, settings_.inputs));
                // Kept in step with `retiredFleetMissions_`: the same index gives the folder and
                // its aircraft's number in `retireEarlierAircraft`.
                retiredAircraft_.push_back(number);
            }
            // The fleet's index lies above the aircraft's folders and has the same columns as
            // theirs, so one row builder serves both.
            fleetIndex_ = std::make_unique<CsvTable>((fs::path(fleetRoot_) / MissionFolder::kIndexName).string(),
                                                     indexColumns(settings_.merged, true));
        }
    } else {
        // The log and a CSV's companions belong to this form alone; the companions describe the
        // same sortie columns that `writeOneFile` later gives its writer.
        file_ = std::make_unique<OneFileOutputs>(settings_.output, settings_.format, !settings_.terrainPath.empty(),
                                                 sortieColumns(fields_, settings_.fleet.has_value()), say);
    }
}

SortieSink::~SortieSink() = default;

// The flight time a sortie may use, in seconds: 30 minutes of endurance with a 20 % reserve give
// 30 * 60 * 0.8 = 1440. The battery margins in the index and the summary are measured from this
// limit and not from the full endurance.
double SortieSink::limitSeconds() const {
    return *settings_.planning.enduranceMinutes * 60.0 * (1.0 - settings_.planning.reservePercent / 100.0);
}

void SortieSink::keep(const std::string& line) {
    // With missions per sortie `file_` is null and the line is dropped; fires that are not flown
    // are named in the index instead.
    if (file_ && file_->log() != nullptr) file_->log()->add(line);
}

// Nothing is written yet, since which sortie a fire joins depends on the whole list. The position
// taken here is the index by which sorties and left-out fires name the fire later.
void SortieSink::add(const FireOutcome& outcome) {
    fires_.push_back(SortieFire{*outcome.fire, outcome.attributes, *outcome.route});
}

void SortieSink::refuse(const FireRecord& fire, const std::string& reason) {
    // The row number is kept so that `unflownRows` can put this fire back in the list's order
    // among those left out.
    refused_.push_back(RefusedFire{fire.id, fire.memberRows, fire.row, reason});
}

// Sets up and runs the search over the collected fires, without touching the sink's own plan:
// `commit` stores the result. The terrain may be null, when the batch has no terrain path.
FlownPlan SortieSink::flyPlan(const TerrainModel* terrain) const {
    const PlanningSetup& planning = settings_.planning;
    const std::string battery = durationText(limitSeconds()) + " that " + numberText(*planning.enduranceMinutes) +
                                " min of endurance give with a " + numberText(planning.reservePercent) + " % reserve";
    // Changes go to a copy, so the settings keep what the caller gave and this method can stay
    // const.
    PlanningSetup setup = planning;
    setup.replan = replan_;
    setup.terrain = terrain;
    GdalMessages messages(err_, GdalMessages::PlannerLines::KeepOnly);
    SortieSearchSettings search = settings_.search;
    // A person at a terminal sees the grouping go on; a pipe or a file gets nothing of it.
    const bool watched = isatty(fileno(err_)) != 0;
    if (watched) {
        // The carriage return takes the cursor back to the start, so each report overwrites the
        // one before it.
        search.progress = [this](double share) {
            std::fprintf(err_, "\rgrouping %zu fires into sorties: %.0f %%", fires_.size(), 100.0 * share);
            std::fflush(err_);
        };
    }
    double highestBand = 0.0;
    if (settings_.fleet) {
        // The lowest aircraft flies at the planned height and each further one a step higher:
        // three aircraft 10 m apart put the highest band at (3 - 1) * 10 = 20 m. Without a fleet
        // it stays 0.
        highestBand = static_cast<double>(settings_.fleet->schedule.aircraft - 1) * settings_.fleet->separationMetres;
    }
    FlownPlan plan = flySorties(fires_, mission_, setup, settings_.closingHoldSeconds, limitSeconds(), battery, search,
                                messages, highestBand);
    // Erases the progress line, so that the next message starts on a clean one.
    if (watched) std::fputs("\r\033[K", err_);
    return plan;
}

// Gives one list per sortie with one weight per fire in flying order, which is the shape
// `flyFleet` is called with. It reads `plan_`, so the plan must be stored first. Without a
// priority column the outer list is empty.
std::vector<std::vector<double>> SortieSink::priorities(const SayLine& say) const {
    std::vector<std::vector<double>> weights;
    if (!priorityField_) return weights;
    // A fire without a usable value weighs as the least of the list's: flown, but never before
    // a fire that has one.
    std::vector<std::optional<double>> given(fires_.size());
    // Starts at infinity so that the first usable value replaces it, and so that a list without
    // any can be told apart below.
    double least = std::numeric_limits<double>::infinity();
    std::size_t without = 0;
    for (std::size_t f = 0; f < fires_.size(); ++f) {
        try {
            // A missing attribute or a value that does not convert throws, and the fire then
            // counts as one without a value, just as a negative or non-finite number does.
            const double value = fires_[f].attributes.at(*priorityField_).getAsDouble();
            if (std::isfinite(value) && value >= 0.0) {
                given[f] = value;
                least = std::min(least, value);
            }
        } catch (const std::exception&) {
        }
        if (!given[f]) ++without;
    }
    // With no usable value in the whole list all fires weigh 0 alike. Otherwise, for the values 5,
    // 2 and a blank, the least is 2 and the weights are 5, 2 and 2.
    if (!std::isfinite(least)) least = 0.0;
    if (without > 0) {
        say(printableText(settings_.fireList) + ": " + std::to_string(without) + " of " +
            std::to_string(fires_.size()) + " fires have no number of 0 or more in " +
            printableText(settings_.priorityColumn) + "; they weigh as the least given (" + numberText(least) + ")");
    }
    for (const FlownSortie& sortie : plan_.sorties) {
        std::vector<double>& own = weights.emplace_back();
        for (const int fire : sortie.order) own.push_back(given[static_cast<std::size_t>(fire)].value_or(least));
    }
    return weights;
}

// A multirotor leaves and rejoins its band straight down and up over a fire, a winged aircraft on
// a circle over the point. Where such a circle would not clear the terrain the winged aircraft
// slopes as planned, through the bands of the aircraft below it, and a crew that reads "bands"
// must know where.
void SortieSink::sayWhereWingsLeaveTheirBands(const SayLine& say) const {
    const FleetFlying& fleet = *settings_.fleet;
    // With one aircraft, or no distance between the bands, there is no lower band to slope
    // through. The check for an empty plan also guards `front()` below.
    if (fleet.schedule.aircraft < 2 || fleet.separationMetres <= 0.0 || plan_.sorties.empty()) return;
    // The first route of the first sortie stands for the whole fleet's type.
    const VehicleType type = plan_.sorties.front().routes.front().airframe.type;
    if (type == VehicleType::Multirotor) return;
    std::string where;
    std::size_t places = 0;
    for (std::size_t s = 0; s < plan_.sorties.size(); ++s) {
        const FlownSortie& sortie = plan_.sorties[s];
        if (sortie.slopesDownTo.empty() && !sortie.slopesHome) continue;
        std::string slopes;
        // `slopesDownTo` holds places within the sortie, not fires, so each goes through `order`
        // to reach `fires_`: with order {4, 7}, place 1 is fire 7.
        for (const std::size_t route : sortie.slopesDownTo) {
            const std::size_t fire = static_cast<std::size_t>(sortie.order[route]);
            slopes +=
                std::string(slopes.empty() ? "" : ", ") + "down to " + fireLabel(settings_.fireList, fires_[fire].fire);
            ++places;
        }
        if (sortie.slopesHome) {
            slopes += std::string(slopes.empty() ? "" : ", ") + "home";
            ++places;
        }
        where += std::string(where.empty() ? "" : "; ") + "aircraft " +
                 std::to_string(fleet_.plan.slots[s].aircraft + 1) + " sortie " + sortieNumber(s) + " " + slopes;
    }
    if (places == 0) return;
    say(std::string("a ") + vehicleTypeName(type) + " fleet's aircraft slope from their bands as planned, through " +
        "the bands of the aircraft below them, where a circle over the point would not clear the terrain by the " +
        "minimum: " + where + "; keep the aircraft apart there by other means");
}

// Runs the whole planning and writing in the order its data needs: the plan, then the fleet's
// timetable over it, then the files. It can throw at any of these steps; `missionsInPlace_` tells
// `abandon` afterwards whether the missions had already been put in place.
void SortieSink::commit(const SayLine& say) {
    // Declared at this level because the pointer is used twice, in `flyPlan` and again for the
    // fleet's bands.
    std::unique_ptr<TerrainModel> terrain;
    if (!settings_.terrainPath.empty()) terrain = std::make_unique<TerrainModel>(settings_.terrainPath);
    plan_ = flyPlan(terrain.get());
    for (std::size_t k = 0; k < plan_.leftOut.size(); ++k) {
        const LeftOutFire& out = plan_.leftOut[k];
        const std::string line = fireLabel(settings_.fireList, fires_[out.fire].fire) + ": not flown: " + out.reason;
        // The log gets every fire left out, while the console gets the first five. Twelve left out
        // give five lines and then "7 more fires not flown".
        keep(line);
        if (k < kLeftOutSaid) say(line);
    }
    // Where the rest can be found depends on the form: an index names them all, then the log if
    // there is one, and otherwise they are not kept.
    if (plan_.leftOut.size() > kLeftOutSaid) {
        const std::string where = missions_ || fleetIndex_ ? "every one in the index"
                                  : file_ && file_->log() != nullptr
                                      ? "every one in " + printableText(file_->log()->path())
                                      : "the others not kept";
        say(std::to_string(plan_.leftOut.size() - kLeftOutSaid) + " more fires not flown; " + where);
    }
    if (settings_.fleet) {
        // `plan_.sorties` is passed on for the bands to be worked in, so the flight times read
        // after this call may differ from those of `flyPlan`. The weights are made first, from the
        // same sorties.
        fleet_ = flyFleet(plan_.sorties, priorities(say), *settings_.fleet,
                          BandTerrain{terrain.get(), settings_.planning.minClearanceMetres});
        // The bands lengthened the higher aircraft's sorties.
        plan_.totalSeconds = 0.0;
        // The summary prints this total beside the flight times of the sorties, and the two must
        // agree.
        for (const FlownSortie& sortie : plan_.sorties) plan_.totalSeconds += sortie.flightSeconds;
        sayWhereWingsLeaveTheirBands(say);
    }
    if (missions_ || !fleetMissions_.empty()) {
        // The new missions go into place before `finish` moves any earlier ones aside, so a
        // failure while writing leaves the earlier missions where they are.
        writeMissions();
        std::vector<MissionFolder*> folders;
        if (missions_) folders.push_back(missions_.get());
        for (const auto& folder : fleetMissions_) folders.push_back(folder.get());
        for (MissionFolder* folder : folders) {
            const std::string moved = movedAsideText(folder->finish());
            if (!moved.empty()) say(moved);
        }
        // Committed after the aircraft's folders are finished, as this index refers to files
        // inside them.
        if (fleetIndex_) fleetIndex_->commit();
        // Comes last, when the new fleet's missions and index are in place.
        const std::string retired = retireEarlierAircraft();
        if (!retired.empty()) say(retired);
    } else {
        writeOneFile();
    }
}

// A fleet counts sorties per aircraft, so two aircraft can both have a sortie 1, and the number
// identifies a sortie only together with the aircraft. Without a fleet it is the place in the plan
// plus one.
std::string SortieSink::sortieNumber(std::size_t sortie) const {
    if (!settings_.fleet) return std::to_string(sortie + 1);
    return std::to_string(fleet_.plan.slots[sortie].turn + 1);
}

// Builds the cells of one flown sortie in the order of `indexColumns`. The caller gives the number
// and the file, since the same sortie is named differently in its folder's index and in the
// fleet's.
std::vector<std::string> SortieSink::sortieRow(std::size_t s, const std::string& number,
                                               const std::string& file) const {
    const FlownSortie& sortie = plan_.sorties[s];
    // The reason is blank for a flown sortie. The margin is what remains of the limit: 1200 s
    // flown out of 1440 s leaves 240.
    std::vector<std::string> row{number,
                                 fireIdsOf(sortie, ";"),
                                 file,
                                 "flown",
                                 "",
                                 secondsText(sortie.flightSeconds),
                                 secondsText(limitSeconds() - sortie.flightSeconds),
                                 secondsText(settings_.closingHoldSeconds)};
    if (settings_.fleet) {
        const FlightSlot& slot = fleet_.plan.slots[s];
        std::string photos;
        // One time per fire in flying order, parted like the fire ids, so the second time belongs
        // to the second id.
        for (const double seconds : fleet_.firstPhotoSeconds[s])
            photos += (photos.empty() ? "" : ";") + secondsText(seconds);
        row.insert(row.end(), {std::to_string(slot.aircraft + 1), secondsText(slot.takeOffSeconds),
                               secondsText(slot.landingSeconds), photos, secondsText(fleet_.raisedMetres[s])});
    }
    if (settings_.merged) {
        std::string members;
        for (const int fire : sortie.order) {
            members += (members.empty() ? "" : kFireSeparator) +
                       memberRowsText(fires_[static_cast<std::size_t>(fire)].fire.memberRows);
        }
        row.push_back(members);
    }
    return row;
}

// Gives one row per fire that no sortie flies, from two sources: fires planned but left out by the
// grouping, and fires that had no plan at all. The status cell keeps the two apart.
std::vector<std::vector<std::string>> SortieSink::unflownRows() const {
    const std::string hold = secondsText(settings_.closingHoldSeconds);
    // The number of columns that `indexColumns` adds for a fleet; the two must change together.
    const std::size_t fleetCells = settings_.fleet ? 5 : 0;
    // The fires that no sortie flies in the list's order, whether left out or not planned.
    std::vector<std::pair<std::size_t, std::vector<std::string>>> unflown;
    for (const LeftOutFire& out : plan_.leftOut) {
        const FireRecord& fire = fires_[out.fire].fire;
        // The flight time here is that of the fire flown alone, where it is known. There is no
        // margin, as no sortie was made.
        unflown.push_back({fire.row,
                           {"", fire.id, "", "left out", out.reason,
                            out.aloneSeconds ? secondsText(*out.aloneSeconds) : std::string(), "", hold}});
        // Blank cells stand in for the fleet's columns, so that the member rows pushed next land
        // in the last column and not under "aircraft".
        unflown.back().second.resize(unflown.back().second.size() + fleetCells);
        if (settings_.merged) unflown.back().second.push_back(memberRowsText(fire.memberRows));
    }
    for (const RefusedFire& fire : refused_) {
        unflown.push_back({fire.row, {"", fire.id, "", "not planned", fire.reason, "", "", ""}});
        unflown.back().second.resize(unflown.back().second.size() + fleetCells);
        if (settings_.merged) unflown.back().second.push_back(memberRowsText(fire.memberRows));
    }
    // The two sources were appended one after the other, so rows 3 and 7 left out and row 5 not
    // planned come out as 3, 5, 7. Being stable, the sort keeps the order of entries with equal
    // row numbers.
    std::stable_sort(unflown.begin(), unflown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<std::string>> rows;
    for (auto& row : unflown) rows.push_back(std::move(row.second));
    return rows;
}

// Finishes the folders of aircraft that this fleet no longer has, and returns one message about
// them all, or an empty text when nothing was moved.
std::string SortieSink::retireEarlierAircraft() {
    // As many as the run's summary shows of a kind of message.
    constexpr std::size_t shown = 3;
    std::size_t moved = 0;
    std::string aircraft;
    std::string asides;
    std::size_t folders = 0;
    for (std::size_t k = 0; k < retiredFleetMissions_.size(); ++k) {
        const MissionFolder::Finished finished = retiredFleetMissions_[k]->finish();
        // A folder from which nothing was moved is left out of the message altogether, so its
        // aircraft is not named.
        if (finished.movedAside.empty()) continue;
        moved += finished.movedAside.size();
        aircraft += (aircraft.empty() ? "" : ", ") + retiredAircraft_[k];
        // All aircraft are named, but the folders are cut short: of five, the first three are
        // listed, the fourth adds ", ..." and the fifth adds nothing. `folders` counts those with
        // something moved, not the loop's index.
        if (folders < shown) asides += (folders == 0 ? "" : ", ") + finished.asideFolder;
        if (folders == shown) asides += ", ...";
        ++folders;
    }
    if (moved == 0) return std::string();
    return printableText("aircraft " + aircraft + " of an earlier run, not in this fleet: moved " +
                         std::to_string(moved) + " of their missions and indexes aside into " + asides);
}

// The ids follow the flying order, not the list's. The index parts them with ";" and the summary's
// table with a space.
std::string SortieSink::fireIdsOf(const FlownSortie& sortie, const char* separator) const {
    std::string ids;
    for (const int fire : sortie.order) {
        ids += (ids.empty() ? "" : separator) + fires_[static_cast<std::size_t>(fire)].fire.id;
    }
    return ids;
}

// Collects the missions of all sorties in one set, so that they are committed together, whichever
// aircraft they belong to. The index rows are added along the way but reach their place later.
void SortieSink::writeMissions() {
    OutputSet sortieMissions;
    if (settings_.fleet) {
        writeFleetMissions(sortieMissions);
    } else {
        for (std::size_t s = 0; s < plan_.sorties.size(); ++s) {
            // The same number names the mission file and fills the index row, so that the row
            // leads to its file.
            const std::string number = std::to_string(s + 1);
            missions_->write(number, missionWriter(s), &sortieMissions);
            missions_->addIndexRow(sortieRow(s, number, missions_->fileNameFor(number)));
        }
        for (const std::vector<std::string>& row : unflownRows()) missions_->addIndexRow(row);
    }
    // The indexes readied first: once the missions are in place, only a rename puts each beside
    // them.
    if (missions_) missions_->prepareIndex();
    for (const auto& folder : fleetMissions_) folder->prepareIndex();
    sortieMissions.commit();
    // Set after the commit has returned: a stop before this point makes `abandon` say that nothing
    // is written, a later one that the missions are kept.
    missionsInPlace_ = true;
}

// Walks the timetable by aircraft and turn rather than by sortie. If `flights` is {{0, 2}, {1}},
// aircraft 1 flies sorties 0 and 2 of the plan as its numbers 1 and 2, and aircraft 2 flies sortie
// 1 as its number 1.
void SortieSink::writeFleetMissions(OutputSet& missions) {
    for (std::size_t a = 0; a < fleet_.plan.flights.size(); ++a) {
        MissionFolder& folder = *fleetMissions_[a];
        const std::vector<std::size_t>& flights = fleet_.plan.flights[a];
        for (std::size_t turn = 0; turn < flights.size(); ++turn) {
            const std::size_t s = flights[turn];
            const std::string number = std::to_string(turn + 1);
            folder.write(number, missionWriter(s), &missions);
            folder.addIndexRow(sortieRow(s, number, folder.fileNameFor(number)));
            // The fleet's index names the file from its own folder.
            const fs::path file =
                fs::path(folder.pathFor(number)).lexically_relative(fleetRoot_.empty() ? "." : fleetRoot_);
            // The same row goes into the fleet's index with a different file cell, written with
            // "/" whatever the platform, as `generic_string` does.
            fleetIndex_->addRow(sortieRow(s, number, file.generic_string()));
        }
    }
    // A fire that nobody flies belongs to no aircraft, so it is listed in the fleet's index and
    // not in the folders' own.
    for (const std::vector<std::string>& row : unflownRows()) fleetIndex_->addRow(row);
}

// The returned function holds this sink and an index, not the sortie itself, so it must be called
// while the sink lives and `plan_.sorties` is unchanged. It receives the path to write to and
// knows nothing of the final name.
std::function<void(const std::string&)> SortieSink::missionWriter(std::size_t s) const {
    return [this, s](const std::string& workPath) {
        const FlownSortie& sortie = plan_.sorties[s];
        // Any format other than the plan file comes out as a waypoint list, which is given neither
        // the cruise speed nor the vehicle type.
        writeWholeText(workPath, settings_.format == RouteFormat::MavlinkPlan
                                     ? formatPlanFile(sortie.items, sortie.home, sortie.cruiseSpeed,
                                                      sortie.routes.front().airframe.type, PlanFileSettings{})
                                     : formatWaypointList(sortie.items, sortie.home));
    };
}

// Writes one line for the whole flight and then one route per fire, sortie by sortie, all with the
// columns of `sortieColumns`.
void SortieSink::writeOneFile() {
    // GDAL writes to standard output past this stream's buffer, so text still held here would
    // otherwise come out after the routes.
    if (file_->toStandardOutput()) std::fflush(out_);
    RouteWriter writer(settings_.format, file_->gdalPath(), !settings_.terrainPath.empty(),
                       sortieColumns(fields_, settings_.fleet.has_value()));
    const bool fleet = settings_.fleet.has_value();
    for (std::size_t s = 0; s < plan_.sorties.size(); ++s) {
        const FlownSortie& sortie = plan_.sorties[s];
        // The number was made from an integer by `sortieNumber`, so reading it back cannot meet
        // other text.
        const int sortieId = std::stoi(sortieNumber(s));
        // The whole flight is the sortie's order 0; its fires follow from 1.
        PlannedRoute flight;
        flight.missionName = (fleet ? "aircraft " + std::to_string(fleet_.plan.slots[s].aircraft + 1) + " " : "") +
                             "sortie " + std::to_string(sortieId);
        flight.flightSeconds = sortie.flightSeconds;
        flight.holdSeconds = sortie.holdSeconds;
        // The fire's fields are not given for the flight's line, as it belongs to no single fire.
        // For the same reason a fleet's first photograph, the last of its three values, is passed
        // as an empty `Property`.
        std::vector<Property> flightValues = {Property(sortieId), Property(0)};
        if (fleet) {
            flightValues.insert(flightValues.end(), {Property(static_cast<int>(fleet_.plan.slots[s].aircraft + 1)),
                                                     Property(fleet_.plan.slots[s].takeOffSeconds), Property()});
        }
        writer.addLine(flight, sortie.flightLine, flightValues);
        // Routes, `order` and the fleet's photograph times run in parallel: `k` means the same
        // fire in all three, and `k + 1` is its place in the file.
        for (std::size_t k = 0; k < sortie.routes.size(); ++k) {
            const SortieFire& fire = fires_[static_cast<std::size_t>(sortie.order[k])];
            std::vector<Property> values = {Property(sortieId), Property(static_cast<int>(k + 1))};
            if (fleet) {
                values.insert(values.end(), {Property(static_cast<int>(fleet_.plan.slots[s].aircraft + 1)),
                                             Property(fleet_.plan.slots[s].takeOffSeconds),
                                             Property(fleet_.firstPhotoSeconds[s][k])});
            }
            values.insert(values.end(), fire.attributes.begin(), fire.attributes.end());
            // Works on a copy, so that the longer name stays out of the plan. For a fleet it
            // starts like "aircraft 2 sortie 1 fire 3", because the sortie's number alone would
            // repeat between aircraft.
            PlannedRoute route = sortie.routes[k];
            if (fleet)
                route.missionName = flight.missionName + " fire " + std::to_string(k + 1) + " " + route.missionName;
            writer.add(route, values);
        }
    }
    // The writer has to be done with the work file before the commit puts that file in place.
    writer.finish();
    file_->commit();
}

// Needs the plan that `commit` stores: with an empty plan, the fires marked as planned would all
// turn into flown ones.
void SortieSink::describe(BatchOverview& overview) const {
    for (OverviewFire& fire : overview.fires) {
        // Fires with another status, such as those that were refused, keep it.
        if (fire.status == FireStatus::Planned) fire.status = FireStatus::Flown;
    }
    for (const LeftOutFire& out : plan_.leftOut) {
        for (OverviewFire& fire : overview.fires) {
            // Matched by id, because the overview's fires are not indexed like `fires_`; all
            // entries that share the id are marked.
            if (fire.id == fires_[out.fire].fire.id) fire.status = FireStatus::LeftOut;
        }
    }
    for (std::size_t s = 0; s < plan_.sorties.size(); ++s) {
        overview.flights.push_back(OverviewFlight{"sortie " + std::to_string(s + 1), plan_.sorties[s].flightLine});
    }
}

void SortieSink::abandon(const BatchCounts& counts, const SayLine& say) noexcept {
    // No file is at stake on standard output, so a message about one not written would mislead.
    if (file_ && file_->toStandardOutput()) return;
    try {
        const std::string stopped = "stopped after " + std::to_string(counts.planned) + " fires planned, " +
                                    std::to_string(counts.notPlanned) + " not; ";
        // A stop can still come after the missions are in place, for instance while earlier ones
        // are moved aside, so the message then counts what stays on disk.
        if (missionsInPlace_) {
            std::size_t written = missions_ ? missions_->written() : 0;
            for (const auto& folder : fleetMissions_) written += folder->written();
            say(stopped + std::to_string(written) + " sortie missions written as " + printableText(settings_.output) +
                " are kept");
        } else {
            say(stopped + printableText(settings_.output) + " is not written");
        }
    } catch (...) {
    }
}

std::string SortieSink::wholeListPlace() const {
    if (file_ && file_->log() != nullptr) return "every one in " + printableText(file_->log()->path());
    return "the whole list is not kept";
}

// Prints a table of sorties followed by the totals. It relies on the stored plan, and prints
// nothing when the routes went to standard output, where the text would mix with them.
void SortieSink::summarize(const BatchCounts& counts, std::FILE* out) const {
    if (file_ && file_->toStandardOutput()) return;
    const double limit = limitSeconds();
    std::size_t firesFlown = 0;
    if (settings_.fleet) {
        std::fprintf(out, "aircraft  sortie         take-off  fires       flight time    battery margin  fireIds\n");
        for (std::size_t a = 0; a < fleet_.plan.flights.size(); ++a) {
            // Rows come by aircraft and then by turn, so an aircraft's sorties stand together even
            // if the plan lists them apart.
            for (const std::size_t s : fleet_.plan.flights[a]) {
                const FlownSortie& sortie = plan_.sorties[s];
                // Adds up fires, not sorties: two sorties with 3 and 4 fires make 7 in the closing
                // line.
                firesFlown += sortie.order.size();
                std::fprintf(out, "%8zu  %6zu  %15s  %5zu  %16s  %16s  %s\n", a + 1, fleet_.plan.slots[s].turn + 1,
                             durationText(fleet_.plan.slots[s].takeOffSeconds).c_str(), sortie.order.size(),
                             durationText(sortie.flightSeconds).c_str(),
                             durationText(limit - sortie.flightSeconds).c_str(), fireIdsOf(sortie, " ").c_str());
            }
        }
    } else {
        std::fprintf(out, "sortie  fires       flight time    battery margin  fireIds\n");
        for (std::size_t s = 0; s < plan_.sorties.size(); ++s) {
            const FlownSortie& sortie = plan_.sorties[s];
            firesFlown += sortie.order.size();
            std::fprintf(out, "%6zu  %5zu  %16s  %16s  %s\n", s + 1, sortie.order.size(),
                         durationText(sortie.flightSeconds).c_str(), durationText(limit - sortie.flightSeconds).c_str(),
                         fireIdsOf(sortie, " ").c_str());
        }
    }
    // Left out of the sentence when zero. The total it is set against is planned plus not planned,
    // thus the whole list.
    const std::string notPlanned =
        counts.notPlanned == 0 ? std::string() : ", " + std::to_string(counts.notPlanned) + " not planned";
    std::fprintf(out,
                 "%zu sorties fly %zu of %zu fires, %zu left out%s; total flight time %s (%.0f s), holding %.0f s at "
                 "each closing point; written to %s\n",
                 plan_.sorties.size(), firesFlown, counts.planned + counts.notPlanned, plan_.leftOut.size(),
                 notPlanned.c_str(), durationText(plan_.totalSeconds).c_str(), plan_.totalSeconds,
                 settings_.closingHoldSeconds, printableText(settings_.output).c_str());
    if (settings_.fleet) {
        const FleetFlying& fleet = *settings_.fleet;
        std::fprintf(out,
                     "%zu aircraft, %s between sorties, bands %g m apart: the last fire first photographed %s (%.0f s) "
                     "after the first take-off, the last landing at %s",
                     fleet.schedule.aircraft, durationText(fleet.schedule.turnaroundSeconds).c_str(),
                     fleet.separationMetres, durationText(fleet_.plan.lastPhotoSeconds).c_str(),
                     fleet_.plan.lastPhotoSeconds, durationText(fleet_.plan.lastLandingSeconds).c_str());
        if (fleet.schedule.byPriority) {
            std::fprintf(out, "; time to first photograph weighted by %s: %.4g s",
                         printableText(settings_.priorityColumn).c_str(), fleet_.plan.weightedPhotoSeconds);
        }
        // The line is ended here because the weighted time before it is printed only when the
        // schedule goes by priority.
        std::fputc('\n', out);
    }
}

}  // namespace firepoint::tools

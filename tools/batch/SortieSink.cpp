#include "batch/SortieSink.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include "common/PrintableText.h"
#include "fires/FireMerge.h"
#include "flight/FlightTime.h"
#include "mavlink/MavlinkMission.h"
#include "messages/GdalMessages.h"
#include "route/ReportedNumbers.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;

// One row per sortie, then one per fire that none flies, in the columns of a fire list's own
// index where they mean the same; of a merged list, each fire's member rows too.
std::vector<std::string> indexColumns(bool merged) {
    std::vector<std::string> columns{"sortieId", "fireIds",    "file",          "status",
                                     "reason",   "flightTime", "batteryMargin", "closingHold"};
    if (merged) columns.emplace_back("memberRows");
    return columns;
}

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
std::vector<ExtraField> sortieColumns(const FireFields& fields) {
    std::vector<ExtraField> columns = {{"sortieId", Property::Kind::Integer64}, {"order", Property::Kind::Integer64}};
    columns.insert(columns.end(), fields.fields.begin(), fields.fields.end());
    return columns;
}

}  // namespace

SortieSink::SortieSink(SortieOutput output, const MissionFile& mission, const FireFields& fields,
                       vek::qor::msn::PlannerDriver::ReplanFunction replan, std::FILE* out, std::FILE* err,
                       const SayLine& say)
        : settings_(std::move(output)), mission_(mission), fields_(fields), replan_(replan), out_(out), err_(err) {
    if (!settings_.planning.enduranceMinutes) throw std::logic_error("sorties planned without a battery");
    if (settings_.missionPerSortie) {
        missions_ = std::make_unique<MissionFolder>(settings_.output, kSortieIdPlaceholder,
                                                    indexColumns(settings_.merged), settings_.inputs);
        const std::string input = missions_->inputNamedAsMission();
        if (!input.empty()) {
            throw std::runtime_error(input +
                                     " is a file this run reads and would be written over by a sortie's "
                                     "mission (" +
                                     settings_.output + "); give the missions another name");
        }
    } else {
        file_ = std::make_unique<OneFileOutputs>(settings_.output, settings_.format, !settings_.terrainPath.empty(),
                                                 sortieColumns(fields_), say);
    }
}

SortieSink::~SortieSink() = default;

double SortieSink::limitSeconds() const {
    return *settings_.planning.enduranceMinutes * 60.0 * (1.0 - settings_.planning.reservePercent / 100.0);
}

void SortieSink::keep(const std::string& line) {
    if (file_ && file_->log() != nullptr) file_->log()->add(line);
}

void SortieSink::add(const FireOutcome& outcome) {
    fires_.push_back(SortieFire{*outcome.fire, outcome.attributes, *outcome.route});
}

void SortieSink::refuse(const FireRecord& fire, const std::string& reason) {
    refused_.push_back(RefusedFire{fire.id, fire.memberRows, fire.row, reason});
}

FlownPlan SortieSink::flyPlan() const {
    const PlanningSetup& planning = settings_.planning;
    const std::string battery = durationText(limitSeconds()) + " that " + numberText(*planning.enduranceMinutes) +
                                " min of endurance give with a " + numberText(planning.reservePercent) + " % reserve";
    std::unique_ptr<TerrainModel> terrain;
    if (!settings_.terrainPath.empty()) terrain = std::make_unique<TerrainModel>(settings_.terrainPath);
    PlanningSetup setup = planning;
    setup.replan = replan_;
    setup.terrain = terrain.get();
    GdalMessages messages(err_, GdalMessages::PlannerLines::KeepOnly);
    return flySorties(fires_, mission_, setup, settings_.closingHoldSeconds, limitSeconds(), battery, settings_.search,
                      messages);
}

void SortieSink::commit(const SayLine& say) {
    plan_ = flyPlan();
    for (const LeftOutFire& out : plan_.leftOut) {
        const std::string line = fireLabel(settings_.fireList, fires_[out.fire].fire) + ": not flown: " + out.reason;
        keep(line);
        say(line);
    }
    if (missions_) {
        writeMissions();
        const std::string moved = movedAsideText(missions_->finish());
        if (!moved.empty()) say(moved);
    } else {
        writeOneFile();
    }
}

std::string SortieSink::fireIdsOf(const FlownSortie& sortie, const char* separator) const {
    std::string ids;
    for (const int fire : sortie.order) {
        ids += (ids.empty() ? "" : separator) + fires_[static_cast<std::size_t>(fire)].fire.id;
    }
    return ids;
}

void SortieSink::writeMissions() {
    const bool planFile = settings_.format == RouteFormat::MavlinkPlan;
    const double limit = limitSeconds();
    const std::string hold = secondsText(settings_.closingHoldSeconds);
    OutputSet sortieMissions;
    for (std::size_t s = 0; s < plan_.sorties.size(); ++s) {
        const FlownSortie& sortie = plan_.sorties[s];
        const std::string number = std::to_string(s + 1);
        missions_->write(
            number,
            [&](const std::string& workPath) {
                writeWholeText(workPath, planFile
                                             ? formatPlanFile(sortie.items, sortie.home, sortie.cruiseSpeed,
                                                              sortie.routes.front().airframe.type, PlanFileSettings{})
                                             : formatWaypointList(sortie.items, sortie.home));
            },
            &sortieMissions);
        std::vector<std::string> row{number,
                                     fireIdsOf(sortie, ";"),
                                     missions_->fileNameFor(number),
                                     "flown",
                                     "",
                                     secondsText(sortie.flightSeconds),
                                     secondsText(limit - sortie.flightSeconds),
                                     hold};
        if (settings_.merged) {
            std::string members;
            for (const int fire : sortie.order) {
                members += (members.empty() ? "" : kFireSeparator) +
                           memberRowsText(fires_[static_cast<std::size_t>(fire)].fire.memberRows);
            }
            row.push_back(members);
        }
        missions_->addIndexRow(row);
    }
    // The fires that no sortie flies in the list's order, whether left out or not planned.
    std::vector<std::pair<std::size_t, std::vector<std::string>>> unflown;
    for (const LeftOutFire& out : plan_.leftOut) {
        const FireRecord& fire = fires_[out.fire].fire;
        unflown.push_back({fire.row,
                           {"", fire.id, "", "left out", out.reason,
                            out.aloneSeconds ? secondsText(*out.aloneSeconds) : std::string(), "", hold}});
        if (settings_.merged) unflown.back().second.push_back(memberRowsText(fire.memberRows));
    }
    for (const RefusedFire& fire : refused_) {
        unflown.push_back({fire.row, {"", fire.id, "", "not planned", fire.reason, "", "", ""}});
        if (settings_.merged) unflown.back().second.push_back(memberRowsText(fire.memberRows));
    }
    std::stable_sort(unflown.begin(), unflown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& row : unflown) missions_->addIndexRow(row.second);
    // The index readied first: once the missions are in place, only a rename puts it beside them.
    missions_->prepareIndex();
    sortieMissions.commit();
    missionsInPlace_ = true;
}

void SortieSink::writeOneFile() {
    if (file_->toStandardOutput()) std::fflush(out_);
    RouteWriter writer(settings_.format, file_->gdalPath(), !settings_.terrainPath.empty(), sortieColumns(fields_));
    for (std::size_t s = 0; s < plan_.sorties.size(); ++s) {
        const FlownSortie& sortie = plan_.sorties[s];
        const int sortieId = static_cast<int>(s + 1);
        // The whole flight is the sortie's order 0; its fires follow from 1.
        PlannedRoute flight;
        flight.missionName = "sortie " + std::to_string(sortieId);
        flight.flightSeconds = sortie.flightSeconds;
        flight.holdSeconds = sortie.holdSeconds;
        writer.addLine(flight, sortie.flightLine, {Property(sortieId), Property(0)});
        for (std::size_t k = 0; k < sortie.routes.size(); ++k) {
            const SortieFire& fire = fires_[static_cast<std::size_t>(sortie.order[k])];
            std::vector<Property> values = {Property(sortieId), Property(static_cast<int>(k + 1))};
            values.insert(values.end(), fire.attributes.begin(), fire.attributes.end());
            writer.add(sortie.routes[k], values);
        }
    }
    writer.finish();
    file_->commit();
}

void SortieSink::describe(BatchOverview& overview) const {
    for (OverviewFire& fire : overview.fires) {
        if (fire.status == FireStatus::Planned) fire.status = FireStatus::Flown;
    }
    for (const LeftOutFire& out : plan_.leftOut) {
        for (OverviewFire& fire : overview.fires) {
            if (fire.id == fires_[out.fire].fire.id) fire.status = FireStatus::LeftOut;
        }
    }
    for (std::size_t s = 0; s < plan_.sorties.size(); ++s) {
        overview.flights.push_back(OverviewFlight{"sortie " + std::to_string(s + 1), plan_.sorties[s].flightLine});
    }
}

void SortieSink::abandon(const BatchCounts& counts, const SayLine& say) noexcept {
    if (file_ && file_->toStandardOutput()) return;
    try {
        const std::string stopped = "stopped after " + std::to_string(counts.planned) + " fires planned, " +
                                    std::to_string(counts.notPlanned) + " not; ";
        if (missionsInPlace_) {
            say(stopped + std::to_string(missions_->written()) + " sortie missions written as " +
                printableText(settings_.output) + " are kept");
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

void SortieSink::summarize(const BatchCounts& counts, std::FILE* out) const {
    if (file_ && file_->toStandardOutput()) return;
    const double limit = limitSeconds();
    std::size_t firesFlown = 0;
    std::fprintf(out, "sortie  fires       flight time    battery margin  fireIds\n");
    for (std::size_t s = 0; s < plan_.sorties.size(); ++s) {
        const FlownSortie& sortie = plan_.sorties[s];
        firesFlown += sortie.order.size();
        std::fprintf(out, "%6zu  %5zu  %16s  %16s  %s\n", s + 1, sortie.order.size(),
                     durationText(sortie.flightSeconds).c_str(), durationText(limit - sortie.flightSeconds).c_str(),
                     fireIdsOf(sortie, " ").c_str());
    }
    const std::string notPlanned =
        counts.notPlanned == 0 ? std::string() : ", " + std::to_string(counts.notPlanned) + " not planned";
    std::fprintf(out,
                 "%zu sorties fly %zu of %zu fires, %zu left out%s; total flight time %s (%.0f s), holding %.0f s at "
                 "each closing point; written to %s\n",
                 plan_.sorties.size(), firesFlown, counts.planned + counts.notPlanned, plan_.leftOut.size(),
                 notPlanned.c_str(), durationText(plan_.totalSeconds).c_str(), plan_.totalSeconds,
                 settings_.closingHoldSeconds, printableText(settings_.output).c_str());
}

}  // namespace firepoint::tools

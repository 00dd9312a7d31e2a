/*
 * Writes one mission file per planned fire and an index with a row for each fire handed over,
 * whether planned, refused or stopped. The mission folder object does the file work and holds the
 * rows, while the code here decides what each row says. A caller asks for a refusal reason before
 * adding a fire, and ends with either a commit, which finishes the folder, or an abandon, which
 * reports the stop and then commits as well.
 */
#include "batch/FireMissionSink.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "common/PrintableText.h"
#include "fires/FireMerge.h"
#include "route/PlannedRoute.h"
#include "route/ReportedNumbers.h"

namespace firepoint::tools {
namespace {

// A missing time gives an empty cell, so that it cannot be read as a flight of zero seconds.
std::string secondsText(const std::optional<double>& seconds) {
    if (!seconds) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", reportedSeconds(*seconds));
    return text;
}

std::string metresText(const std::optional<double>& metres) {
    if (!metres) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", reportedClearance(*metres));
    return text;
}

// Puts several notes into one index cell: "a" and "b" become "a | b", and no notes give an empty
// cell.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += " | ";
        text += line;
    }
    return text;
}

}  // namespace

// The order here is the order of the cells that add, refuse and stop build, so a change to one
// needs the same change in the others. The member rows come last because addIndexRow appends them.
std::vector<std::string> FireMissionSink::indexColumns(bool merged) {
    std::vector<std::string> columns{"fireId", "row",        "file",      "status",
                                     "reason", "flightTime", "clearance", "warnings"};
    if (merged) columns.emplace_back("memberRows");
    return columns;
}

FireMissionSink::FireMissionSink(const std::string& pattern, RouteFormat format, std::vector<std::string> inputs,
                                 bool textIds, bool merged)
        : pattern_(pattern),
          format_(format),
          merged_(merged),
          folder_(pattern, kFireIdPlaceholder, indexColumns(merged), std::move(inputs), textIds) {}

// The input check comes first, so a fire whose mission path is a file being read gets that reason
// even if its id is also taken. An empty result means the fire may be added.
std::string FireMissionSink::refusalOf(const FireRecord& fire) const {
    if (folder_.isInputFor(fire.id)) {
        return "its mission " + folder_.pathFor(fire.id) +
               " would be written over a file this run reads, which is kept";
    }
    if (!folder_.holds(fire.id)) return std::string();
    return "fireId " + printableText(fire.id) + " is taken by an earlier fire, whose mission " +
           folder_.pathFor(fire.id) + " is kept";
}

// Needs an outcome with both its fire and its route set, as neither is checked. The mission is
// written before its row is added, so a write that throws leaves no row calling the fire planned.
void FireMissionSink::add(const FireOutcome& outcome) {
    const FireRecord& fire = *outcome.fire;
    const PlannedRoute& route = *outcome.route;
    folder_.write(fire.id, [&](const std::string& workPath) { writeRoute(route, format_, workPath); });
    addIndexRow(fire, {fire.id, std::to_string(fire.row), folder_.fileNameFor(fire.id), "planned", "",
                       secondsText(route.flightSeconds), metresText(routeLineClearance(route)), joined(outcome.notes)});
}

void FireMissionSink::refuse(const FireRecord& fire, const std::string& reason) {
    addIndexRow(fire, {fire.id, std::to_string(fire.row), "", "not planned", reason, "", "", ""});
}

// Callers pass the eight fixed cells; the ninth is added only for a merged list, matching the
// header made by indexColumns.
void FireMissionSink::addIndexRow(const FireRecord& fire, std::vector<std::string> cells) {
    if (merged_) cells.push_back(memberRowsText(fire.memberRows));
    folder_.addIndexRow(cells);
}

void FireMissionSink::stop(const FireRecord& fire) {
    addIndexRow(fire, {fire.id, std::to_string(fire.row), "", "stopped", kStoppedReason, "", "", ""});
}

void FireMissionSink::commit(const SayLine& say) {
    const std::string moved = movedAsideText(folder_.finish());
    if (!moved.empty()) say(moved);
}

void FireMissionSink::abandon(const BatchCounts& counts, const SayLine& say) noexcept {
    try {
        const std::string notReached =
            counts.stopped == 0 ? std::string() : ", " + std::to_string(counts.stopped) + " not reached";
        // Said before the commit, so the user learns which missions are kept even when finishing
        // the index then fails.
        say("stopped after " + std::to_string(counts.planned) + " fires planned, " + std::to_string(counts.notPlanned) +
            " not" + notReached + "; " + std::to_string(folder_.written()) + " missions written as " +
            printableText(pattern_) + " are kept");
        // The index and the earlier run's missions moved aside also after a failure, so that the
        // folder never shows a mission this run did not plan as if it had.
        commit(say);
        // Reached only when the commit did not throw, so the index is named as complete only once
        // it is in place.
        if (counts.stopped != 0) {
            say("index " + printableText(folder_.indexPath()) + " lists every fire of the list, the " +
                std::to_string(counts.stopped) + " not reached as stopped");
        }
    } catch (const std::exception& error) {
        // Reporting the error can throw too, and an exception leaving this noexcept method would
        // end the program, so a failure here is dropped.
        try {
            say(printableText(error.what()));
        } catch (...) {
        }
    }
}

std::string FireMissionSink::wholeListPlace() const {
    return "every one in " + printableText(folder_.indexPath());
}

void FireMissionSink::summarize(const BatchCounts& counts, std::FILE* out) const {
    // With 8 planned, 2 not planned and 3 warnings the line begins "8 of 10 fires planned, 2 not;
    // 3 warnings"; without warnings that part is left out.
    const std::string told =
        counts.warnings == 0 ? std::string() : "; " + std::to_string(counts.warnings) + " warnings";
    std::fprintf(out, "%zu of %zu fires planned, %zu not%s; %zu missions written as %s, index %s\n", counts.planned,
                 counts.planned + counts.notPlanned, counts.notPlanned, told.c_str(), folder_.written(),
                 printableText(pattern_).c_str(), printableText(folder_.indexPath()).c_str());
}

}  // namespace firepoint::tools

/*
 * Turns the program's arguments into checked CommandOptions, produces the help text, and merges
 * the options with a mission into a PlanningSetup. One table of OptionRow entries feeds both the
 * parser and the help. The parser hands each given value to its row's `take`, which stores it in a
 * GivenOptions. Checks that depend on several options come after that, in an order where later
 * ones rely on what earlier ones have filled in. Whatever is refused leaves as a UsageError.
 */
#include "cli/CommandOptions.h"

#include <CLI/CLI.hpp>

#include "cli/ExitStatus.h"
#include "cli/HelpText.h"
#include "cli/OptionNumber.h"
#include "common/PrintableText.h"
#include "fires/DetectionGroups.h"
#include "fires/FireReader.h"
#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/FirepointLoopCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>
#include <thread>
#include <utility>

namespace firepoint::tools {
namespace {

// Reaches callers through commandHelp(); usageText() does not print it.
constexpr char kSummary[] = "plan the routes that photograph fires, and write them as missions to fly";

// Written without the program's name, which usageText() puts before each of them.
constexpr const char* kSynopses[] = {
    "[options] MISSION.json",
    "--fires FILE --mission TEMPLATE.json -o OUT [options]",
};

// Starts with a digit in mid-sentence because usageText() prints it after "Exit status: ". It
// describes the statuses in prose, so a change of what a status means has to be made here too.
constexpr char kExitStatusText[] =
    "0 when a route was planned and written (with --fires: every fire), 1 when the planner "
    "returned no route or the route cannot be flown (too close to the terrain, beyond the endurance; with "
    "--fires: some fires were not planned; the others are written), 2 for usage, module, mission-file, "
    "fire-list, terrain and output errors.";

// ArduPilot keeps a loiter time (MAV_CMD_NAV_LOITER_TIME's seconds) in 16 bits.
constexpr double kMostClosingHoldSeconds = 65535.0;
// A fleet of more is a typing mistake, not a fire service's; a day on the ground is no turnaround;
// bands beyond 500 m apart would fly the highest aircraft out of any airspace a drone may use.
constexpr unsigned long kMostAircraft = 64;
constexpr double kMostTurnaroundMinutes = 1440.0;
constexpr double kMostSeparationMetres = 500.0;

// A number as the help and the messages show a limit or a default: "20", "1024", "20000".
std::string limitText(double value) {
    // "%g" keeps six significant digits and drops trailing zeros, so 65535.0 gives "65535" and 0.5
    // gives "0.5". A limit of a million or more would come out in exponent form, as "1e+06".
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Joins a constant array of names, whose length the compiler deduces: {"a", "b"} with "/" gives
// "a/b". The separator is left out while the text is still empty, so none stands at the front.
template <std::size_t N>
std::string joined(const char* const (&names)[N], const char* separator) {
    std::string text;
    for (const char* name : names) text += (text.empty() ? "" : separator) + std::string(name);
    return text;
}

// The help's long description. The position column names are taken from the constant arrays, so a
// name added there appears here as well. A "\n\n" separates paragraphs; the breaking into lines is
// left to appendWrapped().
std::string descriptionText() {
    return "Plans the fire-point route of the mission in MISSION.json with the Firepoint planner module and "
           "prints it as a table: every point, then the entry, the direction and the length of the whole "
           "flight from origin to destination.\n\n"
           "With --fires, plans one route for every fire of FILE instead, on all cores, and writes every route "
           "to OUT in the fires' order. FILE is any vector file GDAL reads (GeoJSON, KML, GeoPackage, "
           "Shapefile, ...) or a CSV whose position columns are found by their header (" +
           joined(kLongitudeColumnNames, "/") + ", " + joined(kLatitudeColumnNames, "/") + ", and " +
           joined(kHeightColumnNames, "/") +
           " if any); every point feature is a fire. TEMPLATE.json is a mission file whose \"fire\" may be "
           "left out: each fire takes its origin, destination, vehicle, heights and properties. A fire's "
           "attribute named exactly \"rectWidth\", \"rectHeight\", \"rectRotate\", \"rectClockwise\", "
           "\"relativeHeight\" or \"preTurnAngle\" overrides the template for that fire. Every point of OUT "
           "carries \"fireId\" (the fire's feature id; a CSV's row) and the fire's own attributes (one named "
           "like a route attribute as \"fire_\" + its name). A fire without a height stands on the terrain "
           "(--dem) or at --fire-height, and is not planned without either. A fire that cannot be planned is "
           "named on standard error with its row and the reason, and the others are planned all the same.\n"
           "Progress is shown on standard error when it is a terminal.";
}

// One option of the command line: its names (CLI11's spelling), the value it takes (empty for a
// flag), what the help says of it, and how a value is checked and kept. The parser and the help
// both read the one table of these.
struct OptionRow {
    // Sets the four parts a table entry states. `option` and `values` stay empty here and come
    // into use when parseArguments() registers the row.
    OptionRow(std::string names_, std::string valueName_, std::string description_,
              std::function<void(CLI::Option& option)> take_)
            : names(std::move(names_)),
              valueName(std::move(valueName_)),
              description(std::move(description_)),
              take(std::move(take_)) {}

    std::string names;
    // Also decides how the row is registered: an empty name makes it a flag, any other an option
    // that takes one value. The checks for missing and empty values skip rows where this is empty.
    std::string valueName;
    std::string description;
    // Called by parseArguments() for an option given exactly once, after an empty value has been
    // refused. A row that takes a value may therefore read `results().front()` without testing for
    // it; the flags' functions ignore their argument.
    std::function<void(CLI::Option& option)> take;
    // Null until parseArguments() registers the row. It then points into the CLI::App local to
    // that function, so it must not be used once parseArguments() has returned.
    CLI::Option* option = nullptr;
    // CLI11 keeps a reference to this vector and fills it while parsing, so the table must not
    // grow or move its rows between registration and the end of the parse. The rows' `take`
    // functions read the option's results instead.
    std::vector<std::string> values;
};

// The returned function holds a reference to `target`, so the GivenOptions that owns it has to
// outlive the table.
std::function<void(CLI::Option&)> keepText(std::optional<std::string>& target) {
    return [&target](CLI::Option& option) { target = option.results().front(); };
}

// Every number of the command line is read by the one rule of `numberByRule`; a value it refuses is
// named as "<option> wants <wants>, not <value>".
template <typename Number>
std::function<void(CLI::Option&)> keepNumber(std::optional<Number>& target, NumberRule rule) {
    // The rule is moved into the function because it is used long after this call has ended, while
    // `target` is held by reference and has to outlive the table.
    return [&target, rule = std::move(rule)](CLI::Option& option) {
        const std::string& value = option.results().front();
        const std::optional<double> number = numberByRule(value, rule);
        if (!number) {
            // Quoted where what is around it would not show.
            const std::string shown = printableText(value);
            // With this, a refused "5 m" is named as not "5 m", in quotes, while a refused abc is
            // named bare.
            const bool quoted = shown.empty() || shown.find_first_of(" \t") != std::string::npos;
            throw UsageError(option.get_name() + " wants " + rule.wants + ", not " +
                             (quoted ? "\"" + shown + "\"" : shown));
        }
        // The rule has already bounded the value, and the rows that store an unsigned long ask for
        // whole numbers, so the conversion loses nothing.
        target = static_cast<Number>(*number);
    };
}

// What the command line gives before it is checked for sense: the values of options whose
// meaning depends on others.
struct GivenOptions {
    // Rows whose value needs no further conversion write straight into this member. The other
    // fields wait here until a check has seen which options were given together, and are then
    // copied into it.
    CommandOptions options;
    bool help = false;
    bool version = false;
    bool raiseLoop = false;
    bool acceptVoids = false;
    bool sorties = false;
    std::optional<unsigned long> threads;
    // Optional, so that "not given" differs from any value: the checks must refuse a fleet option
    // without its partner, and CommandOptions keeps its own default when nothing was given. The
    // same holds for the optional numbers below.
    std::optional<unsigned long> aircraft;
    std::optional<double> turnaroundMinutes;
    std::optional<double> separationMetres;
    std::optional<double> minClearanceMetres;
    std::optional<double> heightToleranceMetres;
    // Arguments that are neither options nor their values. CLI11 fills in those before "--", and
    // parseArguments() appends those after it. A single mission needs exactly one, a fire list
    // none.
    std::vector<std::string> operands;
};

// The rows of the outputs, the fire list and its template, the planning threads.
void addOutputAndListOptions(std::vector<OptionRow>& rows, GivenOptions& given) {
    // The functions stored in the rows refer to members of `given`, here and in the other add
    // functions, so `given` must stay where it is for as long as the rows are used.
    CommandOptions& options = given.options;
    rows.push_back(
        OptionRow{"-o,--output", "FILE",
                  "also write the route to FILE, in the format of its extension:\n" + routeFormatsHelp(true) +
                      ",\nor a MAVLink mission to fly: " + routeFormatsHelp(false) +
                      "; one route each, so with --fires only as one mission per fire: {fireId} in FILE stands for "
                      "each fire's id (-o 'missions/{fireId}.plan');\n\"-\" writes the GeoJSON to standard output "
                      "instead of the table",
                  keepText(options.output)});
    rows.push_back(OptionRow{"--svg", "FILE",
                             "draw a preview of the route as SVG; with --fires an overview of the batch: every fire by "
                             "what became of it, each sortie's flight, the base",
                             keepText(options.svg)});
    rows.push_back(OptionRow{"--fires", "FILE", "plan every fire of FILE (see above); needs --mission and -o",
                             keepText(options.fires)});
    rows.push_back(OptionRow{"--mission", "TEMPLATE.json", "the mission every fire of --fires is planned with",
                             keepText(options.missionTemplate)});
    // Serves as the rule's wording in the error message, so that a refused value reads "--threads
    // wants a whole number from 1 to ...", with the same limit the rule enforces.
    const std::string threads = "a whole number from 1 to " + std::to_string(kMaxThreads);
    rows.push_back(
        OptionRow{"--threads", "N", "planning threads for --fires (default: one per core)",
                  keepNumber(given.threads, NumberRule{1.0, static_cast<double>(kMaxThreads), true, threads})});
}

// The rows of where fires without a height stand.
void addGroundHeightOptions(std::vector<OptionRow>& rows, GivenOptions& given) {
    CommandOptions& options = given.options;
    rows.push_back(
        OptionRow{"--dem", "FILE",
                  "an elevation raster GDAL reads, in any reference system reachable from WGS 84: a fire "
                  "without a height (a CSV without a height column, a mission fire [longitude, latitude]) takes "
                  "the terrain's height (bilinear between cell centres); one outside the raster or on no-data "
                  "cells is not planned. Every point gets its clearance above the terrain (a table column, the "
                  "attribute \"clearance\", null where the terrain has no height, which standard error names), "
                  "and so does every leg of the flight, sampled along it at least twice per cell: the least "
                  "clearance and where, in a table after the route's and on the route line (a .gpkg also gets a "
                  "\"legs\" table)",
                  keepText(options.dem)});
    // The range is symmetric about zero, so ground below the reference height can be stated with a
    // negative number. Both the limits and their wording come from the planner's side rather than
    // being set here.
    rows.push_back(
        OptionRow{"--fire-height", "METRES",
                  "the ground height of fires given without one (a CSV without a height column, a mission fire "
                  "[longitude, latitude]); without it or --dem such fires are not planned: no height is ever "
                  "invented",
                  keepNumber(options.fireHeightMetres,
                             NumberRule{-vek::qor::msn::kMaxHeightMetres, vek::qor::msn::kMaxHeightMetres, false,
                                        vek::qor::msn::heightWithinLimitText()})});
}

// The rows of the battery and the wind every leg is timed in.
void addBatteryAndWindOptions(std::vector<OptionRow>& rows, GivenOptions& given) {
    CommandOptions& options = given.options;
    // Stored as given, without a default, so that planningSetupFor() can tell an endurance from
    // the command line from none and fall back to the mission's.
    rows.push_back(OptionRow{
        "--endurance", "MINUTES",
        "minutes of flight on a full battery (default: the mission's vehicle's \"endurance\", if any); "
        "a mission that needs more than this less the reserve is not written (with --fires: that fire "
        "is not planned)",
        keepNumber(options.enduranceMinutes, NumberRule{kLeastEnduranceMinutes, kMostEnduranceMinutes, false,
                                                        "minutes of flight from " + limitText(kLeastEnduranceMinutes) +
                                                            " to " + limitText(kMostEnduranceMinutes)})});
    rows.push_back(
        OptionRow{"--reserve", "PERCENT",
                  "the part of the endurance kept in reserve (default " + limitText(kDefaultReservePercent) + ")",
                  [&options](CLI::Option& option) {
                      // keepNumber() writes to an optional, so the number goes through a local
                      // one. Its function is called at once, while `percent` still exists, and a
                      // refused value throws before the dereference below.
                      std::optional<double> percent;
                      // A reserve of the whole endurance leaves no flight: the range ends just below 100.
                      keepNumber(percent, NumberRule{0.0, std::nextafter(100.0, 0.0), false,
                                                     "a percentage from 0 to less than 100"})(option);
                      options.reservePercent = *percent;
                  }});
    rows.push_back(
        OptionRow{"--wind", "SPEED,FROM",
                  "a steady wind of SPEED m/s from FROM degrees true (default: the mission's \"wind\", if any, "
                  "else still air): every leg is timed at its ground speed, a leg the aircraft cannot fly against "
                  "it is refused, and a winged aircraft lands into it",
                  [&options](CLI::Option& option) {
                      // The wind has two parts and a parser of its own, which reports bad text as
                      // std::invalid_argument. Turned into a UsageError it names the option and
                      // gets the hint to try --help; left as it was, runCommandLine() would print
                      // it without either.
                      try {
                          options.wind = windFromText(option.results().front().c_str());
                      } catch (const std::invalid_argument& error) {
                          throw UsageError(option.get_name() + ": " + error.what());
                      }
                  }});
}

// The rows of how the route keeps clear of the terrain.
void addClearanceOptions(std::vector<OptionRow>& rows, GivenOptions& given) {
    // Goes to GivenOptions first because it is refused without --dem; checkTerrainOptions() copies
    // it on. The help shows the default, which stays in force when the option is absent.
    rows.push_back(
        OptionRow{"--min-clearance", "METRES",
                  "the least height above the terrain on every leg (default " + limitText(kDefaultMinClearanceMetres) +
                      "): the transit (origin to preCor) or the arrival (closing point to destination) below it "
                      "is named, and a mission flies it level above the highest terrain under it, climbing over "
                      "its start and descending over its end; a route point or leg below it leaves the fire "
                      "unplanned",
                  keepNumber(given.minClearanceMetres,
                             NumberRule{0.0, kMaxMinClearanceMetres, false,
                                        "a clearance from 0 to " + limitText(kMaxMinClearanceMetres) + " metres"})});
    // An empty value name makes this a flag, whose function just records that it was given.
    // Whether --dem came with it is not known yet, since the options may be typed in any order.
    rows.push_back(OptionRow{"--raise-loop", "", "lift such a route as a whole by what it needs instead (with --dem)",
                             [&given](CLI::Option&) { given.raiseLoop = true; }});
    rows.push_back(OptionRow{"--accept-voids", "",
                             "fly legs and circles over voids in the raster (no-data cells with known terrain around "
                             "them, where the terrain may be higher than any known) as planned, named, instead of "
                             "leaving the fire unplanned (with --dem)",
                             [&given](CLI::Option&) { given.acceptVoids = true; }});
    // Its upper limit is the one of --min-clearance, so changing that constant moves the range of
    // both options and the text of both messages.
    rows.push_back(OptionRow{
        "--height-tolerance", "METRES",
        "how far a stated height of the fire, origin or destination may lie from the terrain under it before it is "
        "named (default " +
            limitText(kDefaultHeightToleranceMetres) +
            "); a route that does not clear the terrain with the fire's height further off is not lifted "
            "(with --dem)",
        keepNumber(given.heightToleranceMetres,
                   NumberRule{0.0, kMaxMinClearanceMetres, false,
                              "a tolerance from 0 to " + limitText(kMaxMinClearanceMetres) + " metres"})});
}

// The rows of many fires per flight, and many aircraft.
void addSortieOptions(std::vector<OptionRow>& rows, GivenOptions& given) {
    CommandOptions& options = given.options;
    rows.push_back(OptionRow{
        "--sorties", "",
        "with --fires: fly many fires per flight, from the template's origin (the base) to its destination, each "
        "flight within the endurance less the reserve; fires grouped and ordered for the least total flight time, "
        "each planned between the fires around it. -o 'sorties/{sortieId}.plan' (or .waypoints) writes one mission "
        "per sortie and sorties/index.csv; a vector format gets every sortie's flight as a line and its fires' "
        "routes, each with \"sortieId\" and \"order\"",
        [&given](CLI::Option&) { given.sorties = true; }});
    // A hold of 0 is accepted and still counts as given, so it too is refused without --sorties.
    rows.push_back(OptionRow{"--closing-hold", "SECONDS",
                             "with --sorties: the hold at each fire's closing point (default: the planner's own, " +
                                 std::to_string(vek::qor::msn::kClosingOrbitSeconds) + " s)",
                             // The autopilot holds whole seconds (a loiter time is a 16-bit count): a fraction would be
                             // promised and not flown.
                             keepNumber(options.closingHoldSeconds,
                                        NumberRule{0.0, kMostClosingHoldSeconds, true,
                                                   "whole seconds from 0 to " + limitText(kMostClosingHoldSeconds)})});
    // A fleet of 1 is allowed and is not the same as leaving the option out: the rule that
    // missions go in a folder per aircraft applies to it as well.
    rows.push_back(OptionRow{
        "--aircraft", "N",
        "with --sorties: N identical aircraft at the base, each flying its sorties one after another; the sorties "
        "are shared out so that the last fire is first photographed as early as possible (or as --priority says). "
        "Missions go in a folder per aircraft: -o 'fleet/{aircraft}/{sortieId}.plan'",
        keepNumber(given.aircraft, NumberRule{1.0, static_cast<double>(kMostAircraft), true,
                                              "a whole number from 1 to " + std::to_string(kMostAircraft)})});
    rows.push_back(OptionRow{
        "--turnaround", "MINUTES",
        "with --aircraft: minutes an aircraft stands at the base between two sorties (default " +
            limitText(kDefaultTurnaroundMinutes) + ")",
        keepNumber(given.turnaroundMinutes, NumberRule{0.0, kMostTurnaroundMinutes, false,
                                                       "minutes from 0 to " + limitText(kMostTurnaroundMinutes)})});
    rows.push_back(OptionRow{"--priority", "COLUMN",
                             "with --aircraft: the fire list's column (e.g. frp) whose values weigh each fire; the "
                             "sorties are shared out and ordered so that the weighted time to every fire's first "
                             "photograph is least",
                             keepText(options.priorityColumn)});
    // With METRES at 30, the first aircraft flies at its planned heights, the second 30 m and the
    // third 60 m above them. A value of 0 is accepted and puts them all in the same band.
    rows.push_back(OptionRow{
        "--separation", "METRES",
        "with --aircraft: the height between two aircraft's altitude bands; aircraft k flies its "
        "take-off climb, transits and way home (k - 1) x METRES above its planned ones (default " +
            limitText(kDefaultSeparationMetres) + ")",
        keepNumber(given.separationMetres, NumberRule{0.0, kMostSeparationMetres, false,
                                                      "metres from 0 to " + limitText(kMostSeparationMetres)})});
}

// The rows of which detections are one fire, and what names it.
void addFireIdentityOptions(std::vector<OptionRow>& rows, GivenOptions& given) {
    CommandOptions& options = given.options;
    // The lower limit is the smallest number above zero that a double can hold, which keeps 0
    // itself out of the range while any real distance passes.
    rows.push_back(OptionRow{
        "--merge-within", "METRES",
        "with --fires: detections closer than METRES to each other, link by link, are one fire (single linkage "
        "on the ellipsoid), standing at its detection with the greatest \"frp\" (else at their centroid), with "
        "the attributes \"detections\", \"firstAcquired\" and \"lastAcquired\" (from acq_date and acq_time), "
        "\"greatestFrp\" and \"memberRows\"",
        keepNumber(options.mergeWithinMetres,
                   NumberRule{std::nextafter(0.0, 1.0), kMaxMergeMetres, false,
                              "a distance above 0 and up to " + limitText(kMaxMergeMetres) + " metres"})});
    rows.push_back(OptionRow{"--id-column", "NAME",
                             "with --fires: each fire's id from the list's column NAME (text or number), in "
                             "{fireId} file names (made fit for them), outputs and indexes; an empty or repeated "
                             "id is refused naming its rows (default: the fire's row or feature id)",
                             keepText(options.idColumn)});
}

// The rows of the module, the help and the version.
void addProgramOptions(std::vector<OptionRow>& rows, GivenOptions& given) {
    CommandOptions& options = given.options;
    rows.push_back(
        OptionRow{"--plugin", "PATH",
                  "the planner module to load (default: $FIREPOINT_PLUGIN, else the module installed or built "
                  "beside this program)",
                  keepText(options.plugin)});
    // The program's own help row stands in for CLI11's, which parseArguments() switches off. Its
    // function merely sets a flag, and runCommandLine() prints the text later.
    rows.push_back(
        OptionRow{"-h,--help", "", "show this help and exit", [&given](CLI::Option&) { given.help = true; }});
    rows.push_back(
        OptionRow{"--version", "", "show the version and exit", [&given](CLI::Option&) { given.version = true; }});
}

// Every option in the order the help lists them.
std::vector<OptionRow> optionTable(GivenOptions& given) {
    // The order matters beyond the help. parseArguments() checks the rows in this order, so of two
    // bad values the one listed first here is reported, whichever was typed first.
    std::vector<OptionRow> rows;
    addOutputAndListOptions(rows, given);
    addGroundHeightOptions(rows, given);
    addBatteryAndWindOptions(rows, given);
    addClearanceOptions(rows, given);
    addSortieOptions(rows, given);
    addFireIdentityOptions(rows, given);
    addProgramOptions(rows, given);
    return rows;
}

// "-o,--output" as the help shows it, "-o, --output FILE", with room for a short name.
std::string optionLabel(const OptionHelp& row) {
    // A name with a comma has a short form first. One without gets four spaces, the width of "-o,
    // ", so that the long names line up: "--svg" with FILE becomes "    --svg FILE".
    const std::size_t comma = row.names.find(',');
    std::string label = comma == std::string::npos ? "    " + row.names
                                                   : row.names.substr(0, comma) + ", " + row.names.substr(comma + 1);
    if (!row.valueName.empty()) label += " " + row.valueName;
    return label;
}

// Lays out what commandHelp() returns: the synopses, the description, the options in two columns
// and the exit status. As the options come from the parser's own table, the help cannot list one
// the parser does not know.
std::string usageText() {
    // Descriptions start in this column; a label that reaches it puts its description below.
    constexpr std::size_t kDescriptionColumn = 21;
    const CommandHelp help = commandHelp();
    const std::string usage = "Usage: ";
    std::string text;
    for (const std::string& synopsis : help.synopses) {
        // The first synopsis follows "Usage: " and later ones are indented by its seven
        // characters, so the program names stand below each other.
        text += (text.empty() ? usage : std::string(usage.size(), ' ')) + kProgramName + " " + synopsis + "\n";
    }
    text += '\n';
    appendWrapped(text, help.description, 0, 0);
    text += "\nOptions:\n";
    for (const OptionHelp& option : help.options) {
        text += "  " + optionLabel(option);
        // Where the label ends, counting the two spaces before it. "-o, --output FILE" has 17
        // characters and ends at 19; two spaces more make 21, which just fits, so its description
        // starts on the same line. "    --min-clearance METRES" ends at 28, so its description
        // goes on the next line.
        const std::size_t end = 2 + optionLabel(option).size();
        if (end + 2 <= kDescriptionColumn) {
            text.append(kDescriptionColumn - end, ' ');
        } else {
            text += '\n';
            text.append(kDescriptionColumn, ' ');
        }
        // Both branches have brought the line to column 21, the column handed on here, so the
        // description lines up whether or not the label fitted.
        appendWrapped(text, option.description, kDescriptionColumn, kDescriptionColumn);
    }
    text += '\n';
    appendWrapped(text, "Exit status: " + help.exitStatus, 0, 0);
    return text;
}

// hardware_concurrency() returns 0 when the number of cores cannot be told; one planning thread is
// used then, since zero would plan nothing.
unsigned defaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

// The option left without its value, named as the user typed it: CLI11 names an option by its
// long name, and a person wants to read what they wrote.
std::optional<std::string> optionWithoutValue(const std::vector<std::string>& arguments,
                                              const std::vector<OptionRow>& rows) {
    // Looks through the arguments in the order typed and stops at the first option that takes a
    // value and has none after it. For "-o --svg a.svg" that is "-o", and the caller's message
    // becomes "option -o needs a value".
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // rfind() from position 0 tests just the start of the text, so this means "does not begin
        // with a dash". The name for standard output begins with one and is a value all the same.
        const bool valueFollows = i + 1 < arguments.size() &&
                                  (arguments[i + 1] == kStandardOutputName || arguments[i + 1].rfind('-', 0) != 0);
        for (const OptionRow& row : rows) {
            if (!row.valueName.empty() && row.option->check_name(arguments[i]) && !valueFollows) {
                return arguments[i] + " needs a value";
            }
        }
    }
    // No option stands out, so the caller falls back on CLI11's own message.
    return std::nullopt;
}

// CLI11 would take "--svg=" as an empty value and the next argument as another.
void refuseEmptyAssignments(const std::vector<std::string>& arguments, const std::vector<OptionRow>& rows) {
    for (const std::string& argument : arguments) {
        // More than three characters means that at least one stands between "--" and "=". The name
        // is then tested without its "=", so "--svg=" is looked up as "--svg". An empty value
        // given as a separate argument is caught after the parse instead.
        if (argument.size() > 3 && argument.rfind("--", 0) == 0 && argument.back() == '=') {
            const std::string name = argument.substr(0, argument.size() - 1);
            for (const OptionRow& row : rows) {
                if (!row.valueName.empty() && row.option->check_name(name)) {
                    throw UsageError("option " + name + " needs a non-empty value");
                }
            }
        }
    }
}

// Runs CLI11 over the arguments, every option taking what it is given, however often; then
// every option given once has its value checked and kept by its row.
void parseArguments(const std::vector<std::string>& arguments, std::vector<OptionRow>& rows, GivenOptions& given) {
    // The App lives as long as this function, and so do the options it hands out. The rows'
    // `option` pointers are set and used in here alone.
    CLI::App app("", "firepoint-plan");
    // Called without a name, this removes CLI11's built-in help flag. Otherwise it would hold the
    // names "-h" and "--help" that a row of the table is about to register, and would end the
    // parse by an exception.
    app.set_help_flag();
    // Unknown arguments are collected rather than thrown as an error, so that the message below
    // can be worded here.
    app.allow_extras();
    for (OptionRow& row : rows) {
        // An option bound to a vector would go on taking the arguments after its value: in "--svg
        // a.svg mission.json" the mission would be lost to it. With allow_extra_args(false) it
        // takes one each time it is named. take_all() keeps the values of repeated options, which
        // lets the count below find an option given twice.
        row.option = row.valueName.empty() ? app.add_flag(row.names)
                                           : app.add_option(row.names, row.values)->allow_extra_args(false)->take_all();
    }
    app.add_option("operands", given.operands);

    // Everything after "--" is an operand, whatever it looks like; CLI11 takes the rest, last
    // argument first.
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    // Without a "--" this is all the arguments, as `end` is then the end of the list.
    const std::vector<std::string> optionPart(arguments.begin(), end);
    // Has to come before the parse, because afterwards "--svg=" followed by a file name can no
    // longer be told from "--svg" with that file as its value.
    refuseEmptyAssignments(optionPart, rows);
    std::vector<std::string> reversed(optionPart.rbegin(), optionPart.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        // ArgumentMismatch is a kind of ParseError, so its handler has to stand first or the
        // general one would catch it and the option would not be named as typed.
        if (const std::optional<std::string> problem = optionWithoutValue(optionPart, rows)) {
            throw UsageError("option " + *problem);
        }
        throw UsageError(error.what());
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }
    if (const std::vector<std::string> unknown = app.remaining(); !unknown.empty()) {
        throw UsageError("unknown option " + unknown.front());
    }
    // The "--" itself is skipped. This is how a mission file whose name begins with a dash can be
    // given: "-- -night.json" makes "-night.json" an operand.
    if (end != arguments.end()) given.operands.insert(given.operands.end(), end + 1, arguments.end());
    // A first pass over the whole table, before any value is read. It leaves each option with no
    // value or with exactly one that is not empty, which the `take` functions of the second pass
    // depend on.
    for (OptionRow& row : rows) {
        if (row.option->count() > 1) throw UsageError("option " + row.option->get_name() + " given twice");
        if (row.option->count() == 0) continue;
        if (!row.valueName.empty() && row.option->results().front().empty()) {
            throw UsageError("option " + row.option->get_name() + " needs a non-empty value");
        }
    }
    // Values are checked and stored here even when --help or --version was given, so a bad number
    // is reported rather than the help shown.
    for (OptionRow& row : rows) {
        if (row.option->count() == 1) row.take(*row.option);
    }
}

// What the terrain options need of each other.
void checkTerrainOptions(const GivenOptions& given, CommandOptions& options) {
    // `options` is the member of `given` that the caller passes separately, so what is written
    // here shows through both names. The other checks that take the two work the same way.
    options.raiseLoop = given.raiseLoop;
    if (options.raiseLoop && !options.dem) {
        throw UsageError("--raise-loop needs --dem, the terrain the route is lifted clear of");
    }
    if (given.minClearanceMetres) {
        if (!options.dem) throw UsageError("--min-clearance needs --dem, the terrain it is measured against");
        // Copied only when given; without the option the default in CommandOptions stands.
        options.minClearanceMetres = *given.minClearanceMetres;
    }
    options.acceptVoids = given.acceptVoids;
    if (options.acceptVoids && !options.dem) {
        throw UsageError("--accept-voids needs --dem, the terrain whose voids it accepts");
    }
    if (given.heightToleranceMetres) {
        if (!options.dem) throw UsageError("--height-tolerance needs --dem, the terrain heights are held against");
        options.heightToleranceMetres = *given.heightToleranceMetres;
    }
    // The two are rival sources for the same height, and rather than letting one win silently the
    // pair is refused. PlanningSetup therefore does not get a stated height together with a
    // terrain model.
    if (options.fireHeightMetres && options.dem) {
        throw UsageError("--fire-height states the fires' ground height, --dem takes it from the terrain; give one");
    }
}

// A per-mission pattern names its files; their folder is one for the run, beside its index.csv.
bool placeholderInFolder(const std::string& pattern, std::string_view placeholder) {
    // Looks at the part of the path before the last name: "sorties/{sortieId}.plan" has the folder
    // "sorties" and gives false, "{sortieId}/a.plan" gives true. A pattern without a folder has an
    // empty parent and gives false.
    return std::filesystem::path(pattern).parent_path().string().find(placeholder) != std::string::npos;
}

// With --sorties the missions are one per sortie, not per fire.
void checkSortieOptions(CommandOptions& options) {
    // Reads `output` without testing it, so it may be called only after checkFireListOptions() has
    // made sure there is one. Set before the checks below, which depend on it.
    options.outputPerSortie = options.output->find(kSortieIdPlaceholder) != std::string::npos;
    if (options.output->find(kFireIdPlaceholder) != std::string::npos) {
        throw UsageError("with --sorties a mission flies a whole sortie; name it with {sortieId}, not {fireId}");
    }
    // Standard output has no `outputFormat` and so passes: it gets every sortie as one GeoJSON.
    // Together with the next check this ties the format to the name: a MAVLink mission needs
    // {sortieId}, and a format that holds many routes must not have it.
    if (options.outputFormat && !formatHoldsManyRoutes(*options.outputFormat) && !options.outputPerSortie) {
        throw UsageError(
            "a MAVLink mission holds one sortie; write one per sortie with {sortieId} in the name (-o "
            "'sorties/{sortieId}.plan'), or every sortie to " +
            routeExtensionsText(true));
    }
    // The test for a missing format comes first so that the dereference after it is reached only
    // with a format present. "out/{sortieId}.gpkg" is refused here, "out/{sortieId}.plan" passes.
    if (options.outputPerSortie && (!options.outputFormat || formatHoldsManyRoutes(*options.outputFormat))) {
        throw UsageError("{sortieId} names one MAVLink mission per sortie (" + routeExtensionsText(false) +
                         "); the other formats hold every sortie in one file, so name it without {sortieId}");
    }
    if (options.outputPerSortie && placeholderInFolder(*options.output, kSortieIdPlaceholder)) {
        throw UsageError("{sortieId} goes in the missions' file name, not in their folder, which takes index.csv");
    }
    // The placeholder and the option need each other. Without --aircraft there is no number to put
    // in its place.
    const bool perAircraft = options.output->find(kAircraftPlaceholder) != std::string::npos;
    if (!options.aircraft && perAircraft) throw UsageError("{aircraft} names a fleet's folders; give --aircraft too");
    // The placeholder has to be in the folder and not in the file name.
    // "fleet/{aircraft}/{sortieId}.plan" passes; "fleet/{aircraft}-{sortieId}.plan" fails because
    // the folder is just "fleet"; "{aircraft}/{aircraft}-{sortieId}.plan" fails because of its
    // file name.
    if (options.aircraft && options.outputPerSortie &&
        (!perAircraft || !placeholderInFolder(*options.output, kAircraftPlaceholder) ||
         std::filesystem::path(*options.output).filename().string().find(kAircraftPlaceholder) != std::string::npos)) {
        throw UsageError(
            "with --aircraft each aircraft's missions go in a folder of its own, beside its index.csv: put "
            "{aircraft} in the folder, not the file name (-o 'fleet/{aircraft}/{sortieId}.plan')");
    }
    if (options.aircraft && !options.outputPerSortie && perAircraft) {
        throw UsageError("{aircraft} names the folders of a fleet's missions; a file of every sortie has none");
    }
}

// Holds the rules of a run over a fire list and completes `options` for it. Once it returns, the
// template, the output and the number of threads are set. The order counts: the output must be
// known to exist before its name is searched for placeholders, and `sorties` and `aircraft` must
// be copied before the checks that read them.
void checkFireListOptions(const GivenOptions& given, CommandOptions& options) {
    if (!given.operands.empty()) {
        throw UsageError("with --fires the mission is the template of --mission, not " + given.operands.front());
    }
    if (!options.missionTemplate) {
        throw UsageError(
            "--fires needs --mission TEMPLATE.json: the origin, destination, vehicle and "
            "heights every fire is planned with");
    }
    if (!options.output) throw UsageError("--fires needs -o OUT, the file that takes every route");
    options.sorties = given.sorties;
    if (!options.sorties && options.closingHoldSeconds) {
        throw UsageError("--closing-hold is the hold of the fires of a sortie; give --sorties too");
    }
    // The number is within the range its row allows, up to kMaxThreads, before it is narrowed. The
    // default is worked out here, so it is set for fire lists and not for a single mission.
    options.threads = given.threads ? static_cast<unsigned>(*given.threads) : defaultThreads();
    if (given.aircraft) options.aircraft = static_cast<unsigned>(*given.aircraft);
    if (given.turnaroundMinutes) options.turnaroundMinutes = *given.turnaroundMinutes;
    if (given.separationMetres) options.separationMetres = *given.separationMetres;
    if (!options.sorties && given.aircraft) throw UsageError("--aircraft shares sorties out; give --sorties too");
    // Turnaround and separation are tested in `given`, since in `options` a default would look the
    // same as a stated value. The priority column has no default and is tested where it is.
    if (!options.aircraft && (given.turnaroundMinutes || given.separationMetres || options.priorityColumn)) {
        throw UsageError("--turnaround, --priority and --separation say how a fleet flies; give --aircraft too");
    }
    // A run with sorties has its own rules for naming the output and leaves here, so
    // `outputPerFire` is not set for it and {fireId} is not read as a pattern.
    if (options.sorties) {
        checkSortieOptions(options);
        return;
    }
    options.outputPerFire = options.output->find(kFireIdPlaceholder) != std::string::npos;
    // Mirrors the rule for sorties with {fireId}: "missions/{fireId}.plan" passes, while a plain
    // "all.plan" is refused because it could hold the route of one fire only. Standard output has
    // no format and passes.
    if (options.outputFormat && !formatHoldsManyRoutes(*options.outputFormat) && !options.outputPerFire) {
        throw UsageError("a MAVLink mission holds one route; write the routes of --fires to " +
                         routeExtensionsText(true) + ", or one mission per fire with {fireId} in the name");
    }
    if (options.outputPerFire && (!options.outputFormat || formatHoldsManyRoutes(*options.outputFormat))) {
        throw UsageError("{fireId} names one MAVLink mission per fire (" + routeExtensionsText(false) +
                         "); the other formats hold every route in one file, so name it without {fireId}");
    }
    if (options.outputPerFire && placeholderInFolder(*options.output, kFireIdPlaceholder)) {
        throw UsageError(
            "{fireId} goes in the file name, not in a folder: the missions of a run share one folder, "
            "where its index.csv tells what became of each fire");
    }
}

// Holds the rules of a single mission. Options that mean something only for a fire list are
// refused rather than ignored, so that nobody believes they took effect. Sorties, aircraft and
// threads are read from `given` because checkFireListOptions(), which would copy them, does not
// run in this case.
void checkMissionOptions(const GivenOptions& given, CommandOptions& options) {
    if (options.missionTemplate) throw UsageError("--mission is the template of --fires; give --fires too");
    if (given.sorties || options.closingHoldSeconds) throw UsageError("--sorties and --closing-hold are for --fires");
    if (given.aircraft || given.turnaroundMinutes || given.separationMetres || options.priorityColumn)
        throw UsageError("--aircraft, --turnaround, --priority and --separation are for --fires with --sorties");
    if (given.threads) throw UsageError("--threads is for --fires");
    if (options.mergeWithinMetres || options.idColumn)
        throw UsageError("--merge-within and --id-column are for --fires");
    if (given.operands.empty()) throw UsageError("no mission file given");
    if (given.operands.size() > 1) {
        throw UsageError("one mission file at a time, not " + std::to_string(given.operands.size()));
    }
    // Set in this case alone, so an empty `missionFile` tells the later check that the run is over
    // a fire list.
    options.missionFile = given.operands.front();
}

// The same file under two names: "out.kml", "./out.kml", a symbolic link to it.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Asks the file system, which sees through links but needs both files to exist. When that does
    // not settle it, as for an output not written yet, the two paths are compared by their
    // resolved spelling.
    if (std::filesystem::equivalent(a, b, error)) return true;
    // Made absolute first: a name that does not exist yet ("a.kml") is otherwise kept relative
    // while "./a.kml" is resolved, and the two would not meet.
    const std::filesystem::path first = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    // A path that cannot be resolved counts as a different file, so the run goes on instead of
    // being refused on a guess.
    if (error) return false;
    const std::filesystem::path second = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
    return !error && first == second;
}

// An output that would overwrite another output or one of the files it is made from.
void checkOutputsStandApart(const CommandOptions& options) {
    // Pairs of the name a message uses and a pointer to the path. The pointers lead into
    // `options`, which outlives this call. Standard output is left out because it is no file that
    // could be overwritten.
    std::vector<std::pair<const char*, const std::string*>> outputs;
    if (options.output && *options.output != kStandardOutputName) outputs.emplace_back("-o", &*options.output);
    if (options.svg) outputs.emplace_back("--svg", &*options.svg);
    std::vector<std::pair<const char*, const std::string*>> inputs;
    if (!options.missionFile.empty()) inputs.emplace_back("the mission", &options.missionFile);
    if (options.missionTemplate) inputs.emplace_back("--mission", &*options.missionTemplate);
    if (options.fires) inputs.emplace_back("--fires", &*options.fires);
    if (options.dem) inputs.emplace_back("--dem", &*options.dem);
    if (options.plugin) inputs.emplace_back("--plugin", &*options.plugin);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Starting after `i` compares two outputs once and none with itself. Inputs are not
        // compared with each other, as reading one file in two roles overwrites nothing.
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (sameFile(*outputs[i].second, *outputs[j].second)) {
                throw UsageError(std::string(outputs[i].first) + " and " + outputs[j].first + " name the same file, " +
                                 *outputs[j].second + "; give each output a file of its own");
            }
        }
        for (const auto& [role, input] : inputs) {
            // With "--svg a.tif --dem a.tif" the message reads "--svg a.tif is --dem, which it
            // would overwrite".
            if (sameFile(*outputs[i].second, *input)) {
                throw UsageError(std::string(outputs[i].first) + " " + *outputs[i].second + " is " + role +
                                 ", which it would overwrite");
            }
        }
    }
}

}  // namespace

CommandHelp commandHelp() {
    // The table cannot be built without something for its rows to refer to. Nothing is parsed
    // here, so the rows' functions are not called and this stays as it was made.
    GivenOptions unused;
    CommandHelp help;
    help.summary = kSummary;
    help.synopses.assign(std::begin(kSynopses), std::end(kSynopses));
    help.description = descriptionText();
    for (const OptionRow& row : optionTable(unused))
        help.options.push_back({row.names, row.valueName, row.description});
    help.exitStatus = kExitStatusText;
    return help;
}

// The text is put together at the first call and kept until the program ends, so the returned
// reference stays valid and later calls cost nothing.
const std::string& commandUsage() {
    static const std::string usage = usageText();
    return usage;
}

// Combines the command line with the mission file. The clearance, the voids, the tolerance, the
// stated height and the reserve come from the options, the speeds and the airframe from the
// mission. Wind and endurance may come from both.
PlanningSetup planningSetupFor(const CommandOptions& options, const MissionFile& mission) {
    PlanningSetup setup;
    setup.minClearanceMetres = options.minClearanceMetres;
    setup.raiseLoop = options.raiseLoop;
    setup.acceptVoids = options.acceptVoids;
    setup.heightToleranceMetres = options.heightToleranceMetres;
    setup.statedFireHeight = options.fireHeightMetres;
    setup.speeds = mission.speeds;
    setup.airframe = mission.airframe;
    // The command line wins. Still air has to be stated there as a wind of its own to override the
    // mission's, since leaving the option out means the mission's wind.
    setup.wind = options.wind.value_or(mission.wind);
    // Here too the command line wins. With no endurance on either side the setup has none.
    setup.enduranceMinutes = options.enduranceMinutes ? options.enduranceMinutes : mission.enduranceMinutes;
    setup.reservePercent = options.reservePercent;
    return setup;
}

// The steps build on each other: the table is bound to `given`, the parse fills `given`, and the
// checks then complete the options. An exception from any of them ends the reading, so a caller
// gets either options that passed the checks or none.
CommandOptions parseCommandOptions(const std::vector<std::string>& arguments) {
    GivenOptions given;
    // Declared after `given` because its rows refer to it, and so destroyed before it.
    std::vector<OptionRow> rows = optionTable(given);
    parseArguments(arguments, rows, given);
    CommandOptions& options = given.options;
    options.help = given.help;
    options.version = given.version;
    // Leaves before the checks that ask for a mission or a fire list, so that --help works alone.
    // Unknown options, repeated ones and bad values have been refused by now even with --help.
    if (options.help || options.version) return options;
    checkTerrainOptions(given, options);
    // Standard output has no extension to go by, so its format stays empty, which the checks below
    // take as GeoJSON holding any number of routes. The format has to be known before they run.
    if (options.output && *options.output != kStandardOutputName) {
        options.outputFormat = routeFormatForPath(*options.output);
        if (!options.outputFormat) {
            throw UsageError("cannot tell the format of " + *options.output + " from its extension; use one of " +
                             knownRouteExtensions());
        }
    }
    // The presence of --fires chooses between the two kinds of run; an operand without it is a
    // single mission.
    if (options.fires) {
        checkFireListOptions(given, options);
    } else {
        checkMissionOptions(given, options);
    }
    // Comes last because the mission file's name is known only after checkMissionOptions() has
    // taken it from the operands.
    checkOutputsStandApart(options);
    return options;
}

}  // namespace firepoint::tools

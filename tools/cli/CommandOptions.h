#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/MissionFolder.h"
#include "export/RouteExport.h"
#include "files/OutputSet.h"
#include "mission/MissionFile.h"
#include "planning/FirePlanning.h"
#include "planning/RouteTerrain.h"
#include "sorties/FleetFlights.h"

namespace firepoint::tools {

/// A command line that asks for something that makes no sense; the message says what.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What the command line asks for, checked for sense.
struct CommandOptions {
    bool help = false;
    bool version = false;
    /// The mission file of the single-fire command.
    std::string missionFile;
    /// A file name, or "-" for GeoJSON on standard output.
    std::optional<std::string> output;
    /// The format of `output` when it names a file.
    std::optional<RouteFormat> outputFormat;
    /// With a fire list: `output` holds `kFireIdPlaceholder`, and every fire gets a MAVLink
    /// mission of its own.
    bool outputPerFire = false;
    std::optional<std::string> svg;
    std::optional<std::string> plugin;
    /// The fire list and its mission template (batch command).
    std::optional<std::string> fires;
    std::optional<std::string> missionTemplate;
    unsigned threads = 1;
    std::optional<std::string> dem;
    /// The ground height (metres) of fires given without one, as the user states it.
    std::optional<double> fireHeightMetres;
    double minClearanceMetres = kDefaultMinClearanceMetres;
    /// Minutes of flight on a full battery (else the mission's vehicle's, if it gives one) and
    /// the percent of it kept in reserve.
    std::optional<double> enduranceMinutes;
    double reservePercent = kDefaultReservePercent;
    /// The steady wind the flights are timed in (else the mission's "wind", if it gives one).
    std::optional<Wind> wind;
    /// Lift a route that does not clear the terrain rather than refuse it.
    bool raiseLoop = false;
    /// Fly over voids in the terrain as planned rather than refuse the route.
    bool acceptVoids = false;
    /// Metres a stated fire, origin or destination height may lie from the terrain.
    double heightToleranceMetres = kDefaultHeightToleranceMetres;
    /// With a fire list: many fires per flight, from the template's origin and back within the
    /// battery; `outputPerSortie` when the output names one MAVLink mission per sortie.
    bool sorties = false;
    bool outputPerSortie = false;
    /// Seconds held at each fire's closing point in a sortie (else the planner's own).
    std::optional<double> closingHoldSeconds;
    /// With sorties: the aircraft flying them at once from the base (unset: one, and the outputs
    /// say nothing of a fleet), the minutes each stands between two of its sorties, the list's
    /// column whose values weigh the time to each fire's first photograph (unset: the last
    /// fire's is made early), and the metres between two aircraft's altitude bands.
    std::optional<unsigned> aircraft;
    double turnaroundMinutes = kDefaultTurnaroundMinutes;
    std::optional<std::string> priorityColumn;
    double separationMetres = kDefaultSeparationMetres;
    /// With a fire list: detections closer than this (metres) are merged into one fire.
    std::optional<double> mergeWithinMetres;
    /// With a fire list: the column its fires' ids come from (else their feature ids).
    std::optional<std::string> idColumn;
};

/// Most planning threads that are taken for a machine rather than a typing mistake.
constexpr unsigned long kMaxThreads = 1024;

/// Parses the arguments after the program's name. Throws `UsageError`.
CommandOptions parseCommandOptions(const std::vector<std::string>& arguments);

/// How the command line's fires are planned: its clearance, stated ground height and battery
/// with the mission's vehicle (its speeds, and its endurance unless --endurance gives one). The
/// driver entry and the terrain are the caller's to set.
PlanningSetup planningSetupFor(const CommandOptions& options, const MissionFile& mission);

/// One option as the help and the manual page show it.
struct OptionHelp {
    /// CLI11's spelling: "-o,--output", "--svg".
    std::string names;
    /// The name of its value ("FILE"); empty for a flag.
    std::string valueName;
    /// What it does; a newline starts a new line.
    std::string description;
};

/// What `--help` and the manual page say, read from the table the parser reads.
struct CommandHelp {
    /// What the program does, in one line.
    std::string summary;
    /// Each way of calling the program: its arguments after the program's name.
    std::vector<std::string> synopses;
    /// Paragraphs separated by an empty line; a newline within one starts a new line.
    std::string description;
    std::vector<OptionHelp> options;
    std::string exitStatus;
};

CommandHelp commandHelp();

/// The text of `--help`.
const std::string& commandUsage();

}  // namespace firepoint::tools

#include "cli/CommandOptions.h"

#include <CLI/CLI.hpp>

#include "vek/qor/msn/FirepointLoopCheck.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <thread>
#include <utility>

namespace firepoint::tools {
namespace {

constexpr char kUsage[] =
    "Usage: firepoint-plan [options] MISSION.json\n"
    "       firepoint-plan --fires FILE --mission TEMPLATE.json -o OUT [options]\n"
    "\n"
    "Plans the fire-point route of the mission in MISSION.json with the Firepoint planner\n"
    "module and prints it as a table: every point, then the entry, the direction and the\n"
    "length of the whole flight from origin to destination.\n"
    "\n"
    "With --fires, plans one route for every fire of FILE instead, on all cores, and writes\n"
    "every route to OUT in the fires' order. FILE is any vector file GDAL reads (GeoJSON, KML,\n"
    "GeoPackage, Shapefile, ...) or a CSV whose position columns are found by their header\n"
    "(longitude/lon/lng/x, latitude/lat/y, and height/elevation/altitude/alt/z if any); every\n"
    "point feature is a fire. TEMPLATE.json is a mission file whose \"fire\" may be left out:\n"
    "each fire takes its origin, destination, vehicle, heights and properties. A fire's\n"
    "attribute named exactly \"rectWidth\", \"rectHeight\", \"rectRotate\", \"rectClockwise\",\n"
    "\"relativeHeight\" or \"preTurnAngle\" overrides the template for that fire. Every point\n"
    "of OUT carries \"fireId\" (the fire's feature id; a CSV's row) and the fire's own\n"
    "attributes (one named like a route attribute as \"fire_\" + its name). A fire without a\n"
    "height stands on the terrain (--dem) or at --fire-height, and is not planned without\n"
    "either. A fire that cannot be planned is named on standard error with its row and the\n"
    "reason, and the others are planned all the same.\n"
    "Progress is shown on standard error when it is a terminal.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  also write the route to FILE, in the format of its extension:\n"
    "                     .geojson or .json (RFC 7946 GeoJSON), .kml, .gpx, .gpkg,\n"
    "                     .csv (the points, with X, Y, Z columns),\n"
    "                     or a MAVLink mission to fly: .plan (ground-station plan file),\n"
    "                     .waypoints (QGC WPL 110 list); one route each, so with --fires only\n"
    "                     as one mission per fire: {fireId} in FILE stands for each fire's id\n"
    "                     (-o 'missions/{fireId}.plan');\n"
    "                     \"-\" writes the GeoJSON to standard output instead of the table\n"
    "      --svg FILE     draw a preview of the route as SVG (not with --fires)\n"
    "      --fires FILE   plan every fire of FILE (see above); needs --mission and -o\n"
    "      --mission TEMPLATE.json\n"
    "                     the mission every fire of --fires is planned with\n"
    "      --threads N    planning threads for --fires (default: one per core)\n"
    "      --dem FILE     an elevation raster GDAL reads, in any reference system reachable\n"
    "                     from WGS 84: a fire without a height (a CSV without a height column,\n"
    "                     a mission fire [longitude, latitude]) takes the terrain's height\n"
    "                     (bilinear between cell centres); one outside the raster or on no-data\n"
    "                     cells is not planned. Every point gets its clearance above the\n"
    "                     terrain (a table column, the attribute \"clearance\", null where the\n"
    "                     terrain has no height, which standard error names), and so does every\n"
    "                     leg of the flight, sampled along it at least twice per cell: the\n"
    "                     least clearance and where, in a table after the route's and on the\n"
    "                     route line (a .gpkg also gets a \"legs\" table)\n"
    "      --fire-height METRES\n"
    "                     the ground height of fires given without one (a CSV without a height\n"
    "                     column, a mission fire [longitude, latitude]); without it or --dem\n"
    "                     such fires are not planned: no height is ever invented\n"
    "      --endurance MINUTES\n"
    "                     minutes of flight on a full battery (default: the mission's vehicle's\n"
    "                     \"endurance\", if any); a mission that needs more than this less the\n"
    "                     reserve is not written (with --fires: that fire is not planned)\n"
    "      --reserve PERCENT\n"
    "                     the part of the endurance kept in reserve (default 20)\n"
    "      --min-clearance METRES\n"
    "                     the least height above the terrain on every leg (default 30): the\n"
    "                     transit (origin to preCor) or the arrival (closing point to\n"
    "                     destination) below it is named, and a mission flies it level above\n"
    "                     the highest terrain under it, climbing over its start and descending\n"
    "                     over its end; a route point or leg below it leaves the fire unplanned\n"
    "      --raise-loop   lift such a route as a whole by what it needs instead (with --dem)\n"
    "      --plugin PATH  the planner module to load (default: $FIREPOINT_PLUGIN, else the\n"
    "                     module installed or built beside this program)\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when a route was planned and written (with --fires: every fire), 1 when\n"
    "the planner returned no route or the route cannot be flown (too close to the terrain,\n"
    "beyond the endurance; with --fires: some fires were not planned; the others are\n"
    "written), 2 for usage, module, mission-file, fire-list, terrain and output errors.\n";

// An option that takes one value; CLI11 collects every occurrence, so that one given twice is
// told apart from one given once.
struct ValueOption {
    const char* names;
    std::optional<std::string>* target;
    std::vector<std::string> values;
    CLI::Option* option = nullptr;
};

unsigned defaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

unsigned parseThreads(const std::string& text) {
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text[0] == '-' || text[0] == '+' || value < 1 || value > kMaxThreads) {
        throw UsageError("--threads wants a whole number from 1 to " + std::to_string(kMaxThreads) + ", not " + text);
    }
    return static_cast<unsigned>(value);
}

double parseNumber(const std::string& text, const std::string& option, const char* what) {
    std::size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(value)) throw UsageError(option + " wants " + what + ", not " + text);
    return value;
}

double parseMetres(const std::string& text, const std::string& option) {
    return parseNumber(text, option, "a number of metres");
}

// What is wrong with the option left without its value, named as the user typed it: CLI11 names an option by its long
// name, and a person wants to read what they wrote.
std::optional<std::string> optionWithoutValue(const std::vector<std::string>& arguments,
                                              const ValueOption (&options)[11]) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool valueFollows = i + 1 < arguments.size() &&
                                  (arguments[i + 1] == kStandardOutputName || arguments[i + 1].rfind('-', 0) != 0);
        for (const ValueOption& option : options) {
            if (option.option->check_name(arguments[i]) && !valueFollows) return arguments[i] + " needs a value";
        }
    }
    return std::nullopt;
}

// The same file under two names: "out.kml", "./out.kml", a symbolic link to it.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    const std::filesystem::path first = std::filesystem::weakly_canonical(a, error);
    if (error) return false;
    const std::filesystem::path second = std::filesystem::weakly_canonical(b, error);
    return !error && first == second;
}

// An output that would overwrite another output or one of the files it is made from.
void checkOutputsStandApart(const CommandOptions& options) {
    std::vector<std::pair<const char*, const std::string*>> outputs;
    if (options.output && *options.output != kStandardOutputName) outputs.emplace_back("-o", &*options.output);
    if (options.svg) outputs.emplace_back("--svg", &*options.svg);
    std::vector<std::pair<const char*, const std::string*>> inputs;
    if (!options.mission.empty()) inputs.emplace_back("the mission", &options.mission);
    if (options.missionTemplate) inputs.emplace_back("--mission", &*options.missionTemplate);
    if (options.fires) inputs.emplace_back("--fires", &*options.fires);
    if (options.dem) inputs.emplace_back("--dem", &*options.dem);
    if (options.plugin) inputs.emplace_back("--plugin", &*options.plugin);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (sameFile(*outputs[i].second, *outputs[j].second)) {
                throw UsageError(std::string(outputs[i].first) + " and " + outputs[j].first + " name the same file, " +
                                 *outputs[j].second + "; give each output a file of its own");
            }
        }
        for (const auto& [role, input] : inputs) {
            if (sameFile(*outputs[i].second, *input)) {
                throw UsageError(std::string(outputs[i].first) + " " + *outputs[i].second + " is " + role +
                                 ", which it would overwrite");
            }
        }
    }
}

}  // namespace

const char* commandUsage() {
    return kUsage;
}

PlanningSetup planningSetupFor(const CommandOptions& options, const MissionFile& mission) {
    PlanningSetup setup;
    setup.minClearanceMetres = options.minClearanceMetres;
    setup.raiseLoop = options.raiseLoop;
    setup.statedFireHeight = options.fireHeightMetres;
    setup.speeds = mission.speeds;
    setup.enduranceMinutes = options.enduranceMinutes ? options.enduranceMinutes : mission.enduranceMinutes;
    setup.reservePercent = options.reservePercent;
    return setup;
}

CommandOptions parseCommandOptions(const std::vector<std::string>& arguments) {
    CommandOptions options;
    CLI::App app(kUsage, "firepoint-plan");
    app.set_help_flag();
    app.allow_extras();
    app.add_flag("-h,--help", options.help);
    app.add_flag("--version", options.version);
    int raiseLoop = 0;
    app.add_flag("--raise-loop", raiseLoop);

    std::optional<std::string> threads;
    std::optional<std::string> minClearance;
    std::optional<std::string> fireHeight;
    std::optional<std::string> endurance;
    std::optional<std::string> reserve;
    ValueOption valueOptions[] = {
        {"-o,--output", &options.output, {}},
        {"--svg", &options.svg, {}},
        {"--plugin", &options.plugin, {}},
        {"--fires", &options.fires, {}},
        {"--mission", &options.missionTemplate, {}},
        {"--threads", &threads, {}},
        {"--dem", &options.dem, {}},
        {"--min-clearance", &minClearance, {}},
        {"--fire-height", &fireHeight, {}},
        {"--endurance", &endurance, {}},
        {"--reserve", &reserve, {}},
    };
    for (ValueOption& value : valueOptions) {
        value.option = app.add_option(value.names, value.values)->allow_extra_args(false)->take_all();
    }
    std::vector<std::string> operands;
    app.add_option("operands", operands);

    // Everything after "--" is an operand, whatever it looks like; CLI11 takes the rest, last
    // argument first.
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    const std::vector<std::string> optionPart(arguments.begin(), end);
    for (const std::string& argument : optionPart) {
        // CLI11 would take "--svg=" as an empty value and the next argument as another.
        if (argument.size() > 3 && argument.rfind("--", 0) == 0 && argument.back() == '=') {
            const std::string name = argument.substr(0, argument.size() - 1);
            for (const ValueOption& value : valueOptions) {
                if (value.option->check_name(name)) throw UsageError("option " + name + " needs a non-empty value");
            }
        }
    }
    std::vector<std::string> reversed(optionPart.rbegin(), optionPart.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        if (const std::optional<std::string> problem = optionWithoutValue(optionPart, valueOptions)) {
            throw UsageError("option " + *problem);
        }
        throw UsageError(error.what());
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }
    if (const std::vector<std::string> unknown = app.remaining(); !unknown.empty()) {
        throw UsageError("unknown option " + unknown.front());
    }
    if (end != arguments.end()) operands.insert(operands.end(), end + 1, arguments.end());
    for (ValueOption& value : valueOptions) {
        if (value.values.size() > 1) throw UsageError("option " + value.option->get_name() + " given twice");
        if (value.values.empty()) continue;
        if (value.values.front().empty()) {
            throw UsageError("option " + value.option->get_name() + " needs a non-empty value");
        }
        *value.target = value.values.front();
    }

    if (options.help || options.version) return options;
    if (raiseLoop > 1) throw UsageError("option --raise-loop given twice");
    options.raiseLoop = raiseLoop == 1;
    if (options.raiseLoop && !options.dem) {
        throw UsageError("--raise-loop needs --dem, the terrain the route is lifted clear of");
    }
    if (minClearance) {
        if (!options.dem) throw UsageError("--min-clearance needs --dem, the terrain it is measured against");
        options.minClearanceMetres = parseMetres(*minClearance, "--min-clearance");
    }
    if (fireHeight) {
        if (options.dem) {
            throw UsageError(
                "--fire-height states the fires' ground height, --dem takes it from the terrain; give one");
        }
        options.fireHeightMetres = parseMetres(*fireHeight, "--fire-height");
        if (!(std::fabs(*options.fireHeightMetres) <= vek::qor::msn::kMaxHeightMetres)) {
            throw UsageError("--fire-height wants a height within +-20000 metres, not " + *fireHeight);
        }
    }
    if (endurance) {
        const double minutes = parseNumber(*endurance, "--endurance", "a number of minutes");
        if (!(minutes > 0.0)) throw UsageError("--endurance wants minutes of flight, more than 0, not " + *endurance);
        options.enduranceMinutes = minutes;
    }
    if (reserve) {
        options.reservePercent = parseNumber(*reserve, "--reserve", "a percentage");
        if (!(options.reservePercent >= 0.0 && options.reservePercent < 100.0)) {
            throw UsageError("--reserve wants a percentage from 0 to less than 100, not " + *reserve);
        }
    }
    if (options.output && *options.output != kStandardOutputName) {
        options.outputFormat = routeFormatForPath(*options.output);
        if (!options.outputFormat) {
            throw UsageError("cannot tell the format of " + *options.output + " from its extension; use one of " +
                             knownRouteExtensions());
        }
    }
    if (options.fires) {
        if (!operands.empty()) {
            throw UsageError("with --fires the mission is the template of --mission, not " + operands.front());
        }
        if (!options.missionTemplate) {
            throw UsageError(
                "--fires needs --mission TEMPLATE.json: the origin, destination, vehicle and "
                "heights every fire is planned with");
        }
        if (!options.output) throw UsageError("--fires needs -o OUT, the file that takes every route");
        if (options.svg) throw UsageError("--svg draws one route; it does not go with --fires");
        options.outputPerFire = options.output->find(kFireIdPlaceholder) != std::string::npos;
        if (options.outputFormat && !formatHoldsManyRoutes(*options.outputFormat) && !options.outputPerFire) {
            throw UsageError(
                "a MAVLink mission holds one route; write the routes of --fires to .geojson, .gpkg, "
                ".csv, .kml or .gpx, or one mission per fire with {fireId} in the name");
        }
        if (options.outputPerFire && (!options.outputFormat || formatHoldsManyRoutes(*options.outputFormat))) {
            throw UsageError(
                "{fireId} names one MAVLink mission per fire (.plan, .waypoints); the other formats "
                "hold every route in one file, so name it without {fireId}");
        }
        options.threads = threads ? parseThreads(*threads) : defaultThreads();
        checkOutputsStandApart(options);
        return options;
    }
    if (options.missionTemplate) throw UsageError("--mission is the template of --fires; give --fires too");
    if (threads) throw UsageError("--threads is for --fires");
    if (operands.empty()) throw UsageError("no mission file given");
    if (operands.size() > 1) throw UsageError("one mission file at a time, not " + std::to_string(operands.size()));
    options.mission = operands.front();
    checkOutputsStandApart(options);
    return options;
}

}  // namespace firepoint::tools

// firepoint-plan: plans a fire-point route for a mission file the way the mission-planning
// host does it (load the module, register, call the driver's entry, read the plan's route),
// then prints, exports and draws the route; or plans a whole list of fires on every core.
#include <gdal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BatchCommand.h"
#include "GdalMessages.h"
#include "MissionFile.h"
#include "ModuleLoader.h"
#include "OutputFile.h"
#include "PlannedRoute.h"
#include "RouteExport.h"
#include "RouteTable.h"
#include "RouteTerrain.h"
#include "SvgPreview.h"
#include "TerrainModel.h"
#include "vek/qor/GeometryType.h"
#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/Planner.h"

namespace {

using namespace firepoint::tools;

constexpr int kExitPlanned = 0;
constexpr int kExitNoRoute = 1;
constexpr int kExitError = 2;

constexpr char kProgram[] = "firepoint-plan";
constexpr char kStandardOutput[] = "-";

// More planning threads than this is a typing mistake, not a machine.
constexpr unsigned long kMaxThreads = 1024;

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
    "height stands on the terrain (--dem), else at 0 m. A fire that cannot be planned is named\n"
    "on standard error with its row and the reason, and the others are planned all the same.\n"
    "Progress is shown on standard error when it is a terminal.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  also write the route to FILE, in the format of its extension:\n"
    "                     .geojson or .json (RFC 7946 GeoJSON), .kml, .gpx, .gpkg,\n"
    "                     .csv (the points, with X, Y, Z columns),\n"
    "                     or a MAVLink mission to fly: .plan (ground-station plan file),\n"
    "                     .waypoints (QGC WPL 110 list; one route each, so not with --fires);\n"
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
    "                     terrain has no height, which standard error names)\n"
    "      --min-clearance METRES\n"
    "                     name each point less than METRES above the terrain (default 30)\n"
    "      --plugin PATH  the planner module to load (default: $FIREPOINT_PLUGIN, else the\n"
    "                     module installed or built beside this program)\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when a route was planned and written (with --fires: every fire), 1 when\n"
    "the planner returned no route (with --fires: some fires were not planned; the others are\n"
    "written), 2 for usage, module, mission-file, fire-list, terrain and output errors.\n";

struct Options {
    std::string mission;
    std::optional<std::string> output;
    std::optional<std::string> svg;
    std::optional<std::string> plugin;
    std::optional<std::string> fires;
    std::optional<std::string> missionTemplate;
    std::optional<std::string> threads;
    std::optional<std::string> dem;
    std::optional<std::string> minClearance;
    unsigned threadCount = 1;
    double minClearanceMetres = kDefaultMinClearanceMetres;
    bool help = false;
    bool version = false;
};

struct UsageError {
    std::string message;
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
        throw UsageError{"--threads wants a whole number from 1 to " + std::to_string(kMaxThreads) + ", not " + text};
    }
    return static_cast<unsigned>(value);
}

double parseNumber(const std::string& text, const std::string& option) {
    std::size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(value)) throw UsageError{option + " wants a number of metres, not " + text};
    return value;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || argument == kStandardOutput || argument.empty() || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> value;
        if (const std::size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        std::optional<std::string>* target = nullptr;
        if (name == "-o" || name == "--output") target = &options.output;
        if (name == "--svg") target = &options.svg;
        if (name == "--plugin") target = &options.plugin;
        if (name == "--fires") target = &options.fires;
        if (name == "--mission") target = &options.missionTemplate;
        if (name == "--threads") target = &options.threads;
        if (name == "--dem") target = &options.dem;
        if (name == "--min-clearance") target = &options.minClearance;
        if (target == nullptr) throw UsageError{"unknown option " + argument};
        if (!value) {
            if (i + 1 >= argc) throw UsageError{"option " + name + " needs a value"};
            value = argv[++i];
        }
        if (*target) throw UsageError{"option " + name + " given twice"};
        if (value->empty()) throw UsageError{"option " + name + " needs a non-empty value"};
        *target = *value;
    }
    if (options.help || options.version) return options;
    if (options.minClearance) {
        if (!options.dem) throw UsageError{"--min-clearance needs --dem, the terrain it is measured against"};
        options.minClearanceMetres = parseNumber(*options.minClearance, "--min-clearance");
    }
    if (options.output && *options.output != kStandardOutput && !routeFormatForPath(*options.output)) {
        throw UsageError{"cannot tell the format of " + *options.output + " from its extension; use one of " +
                         knownRouteExtensions()};
    }
    if (options.fires) {
        if (!operands.empty()) {
            throw UsageError{"with --fires the mission is the template of --mission, not " + operands.front()};
        }
        if (!options.missionTemplate) {
            throw UsageError{"--fires needs --mission TEMPLATE.json: the origin, destination, vehicle and "
                             "heights every fire is planned with"};
        }
        if (!options.output) throw UsageError{"--fires needs -o OUT, the file that takes every route"};
        if (options.svg) throw UsageError{"--svg draws one route; it does not go with --fires"};
        if (*options.output != kStandardOutput && !formatHoldsManyRoutes(*routeFormatForPath(*options.output))) {
            throw UsageError{"a MAVLink mission holds one route; write the routes of --fires to .geojson, .gpkg, "
                             ".csv, .kml or .gpx"};
        }
        options.threadCount = defaultThreads();
        if (options.threads) options.threadCount = parseThreads(*options.threads);
        return options;
    }
    if (options.missionTemplate) throw UsageError{"--mission is the template of --fires; give --fires too"};
    if (options.threads) throw UsageError{"--threads is for --fires"};
    if (operands.empty()) throw UsageError{"no mission file given"};
    if (operands.size() > 1) throw UsageError{"one mission file at a time, not " + std::to_string(operands.size())};
    options.mission = operands.front();
    return options;
}

std::string chooseModule(const Options& options) {
    if (options.plugin) return *options.plugin;
    if (const char* fromEnvironment = std::getenv("FIREPOINT_PLUGIN");
        fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    const std::vector<std::string> candidates = defaultModuleCandidates();
    std::string looked;
    for (const std::string& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
        looked += (looked.empty() ? "" : ", ") + candidate;
    }
    throw ModuleLoadError("no planner module found beside the program (looked for " + looked +
                          "); name one with --plugin or FIREPOINT_PLUGIN");
}

const char* geometryName(GeometryType type) {
    switch (static_cast<int>(type) % 1000) {
        case 1: return "point";
        case 2: return "line string";
        case 3: return "polygon";
        case 4: return "multi-point";
        case 5: return "multi-line string";
        case 6: return "multi-polygon";
        case 7: return "geometry collection";
        default: return "shape of unknown type";
    }
}

// Why the planner answered with no route: its own failure line, or the shape it does not plan.
std::string emptyRouteReason(const GdalMessages& messages, const vek::qor::msn::Target& target) {
    if (!messages.plannerFailures().empty()) {
        const std::string& line = messages.plannerFailures().back();
        const std::size_t arrow = line.find("-> ");
        return "the planner failed: " + (arrow == std::string::npos ? line : line.substr(arrow + 3));
    }
    const vek::qor::msn::Geometry shape = target.shape();
    if (shape.type() != GeometryType::PointZM) {
        return std::string("the fire is a ") + geometryName(shape.type()) +
               ", not a single point; the planner plans around one fire point";
    }
    return "the planner returned an empty route and reported no failure";
}

bool hasFinitePlaces(const PlannedRoute& route, std::string& offending) {
    for (const RoutePoint& point : route.points) {
        if (!std::isfinite(point.place.longitude) || !std::isfinite(point.place.latitude) ||
            !std::isfinite(point.place.height)) {
            offending = point.name;
            return false;
        }
    }
    return true;
}

// A fire given without a height stands on the terrain; one the terrain has no height for is
// not planned on an invented one.
bool placeFireOnTerrain(MissionFile& mission, const TerrainModel& terrain, const std::string& source) {
    if (mission.fireHeightGiven) return true;
    std::vector<Coordinate>& vertices = mission.target.shape().vertices();
    if (vertices.size() != 1) return true;
    const vek::qor::qnt::GeoSpheroid spheroid;
    const vek::qor::qnt::GeoPosition fire = spheroid.toGeographic(vertices.front());
    const TerrainSample ground = terrain.sample(fire.longitude, fire.latitude);
    if (ground.status != TerrainSample::Status::Ok) {
        std::fprintf(stderr, "%s: %s: /fire: gives no height, and the terrain model has none at its place: %s\n",
                     kProgram, source.c_str(), describeMissingTerrain(ground.status));
        return false;
    }
    vertices.front().z = ground.height;
    return true;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

int run(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, error.message.c_str(),
                     kProgram);
        return kExitError;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kExitPlanned;
    }
    if (options.version) {
        std::printf("%s %s\n", kProgram, FIREPOINT_VERSION);
        return kExitPlanned;
    }

    const GdalMessages messages(stderr);

    vek::qor::msn::PlannerDriver* driver = nullptr;
    try {
        driver = &loadFirepointDriver(chooseModule(options));
    } catch (const ModuleLoadError& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }

    if (options.fires) {
        BatchCommand command;
        command.fires = *options.fires;
        command.missionTemplate = *options.missionTemplate;
        command.output = *options.output;
        if (command.output != kStandardOutput) command.format = *routeFormatForPath(command.output);
        command.threads = options.threadCount;
        command.terrain = options.dem;
        command.minClearanceMetres = options.minClearanceMetres;
        return runBatchCommand(command, *driver);
    }

    MissionFileOptions readOptions;
    readOptions.fireHeightOptional = options.dem.has_value();
    std::optional<MissionFile> mission;
    try {
        mission.emplace(readMissionFile(options.mission, readOptions));
    } catch (const MissionFileError& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }
    for (const std::string& warning : mission->warnings) std::fprintf(stderr, "%s: %s\n", kProgram, warning.c_str());

    GDALAllRegister();
    std::unique_ptr<TerrainModel> terrain;
    if (options.dem) {
        try {
            terrain = std::make_unique<TerrainModel>(*options.dem);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
            return kExitError;
        }
        if (!placeFireOnTerrain(*mission, *terrain, options.mission)) return kExitError;
    }
    vek::qor::msn::Planner planner;
    // The planner may report progress; planning always goes on.
    const vek::qor::msn::ProgressCallback progress = [](double, const char*, void*) { return 1; };
    driver->pfnReplan(planner, mission->plan, mission->target, false, progress);

    if (mission->plan.route().empty()) {
        std::fprintf(stderr, "%s: %s: no route: %s\n", kProgram, options.mission.c_str(),
                     emptyRouteReason(messages, mission->target).c_str());
        return kExitNoRoute;
    }

    PlannedRoute route = describeRoute(mission->plan, mission->target, planner.state->spheroid);
    const bool toStandardOutput = options.output && *options.output == kStandardOutput;
    if (std::string offending; !hasFinitePlaces(route, offending)) {
        if (!toStandardOutput) printRouteTable(route, stdout);
        std::fprintf(stderr, "%s: %s: no usable route: point \"%s\" has no finite position\n", kProgram,
                     options.mission.c_str(), offending.c_str());
        return kExitNoRoute;
    }
    if (terrain) {
        for (const std::string& note : measureClearance(route, *terrain, options.minClearanceMetres)) {
            std::fprintf(stderr, "%s: %s: warning: %s\n", kProgram, options.mission.c_str(), note.c_str());
        }
    }

    // Everything is written aside first and moved into place only when all of it succeeded.
    std::vector<std::unique_ptr<OutputFile>> outputs;
    try {
        if (options.output && !toStandardOutput) {
            outputs.push_back(std::make_unique<OutputFile>(*options.output));
            writeRoute(route, *routeFormatForPath(*options.output), outputs.back()->workPath());
        }
        if (options.svg) {
            outputs.push_back(std::make_unique<OutputFile>(*options.svg));
            writeText(outputs.back()->workPath(), renderRouteSvg(route));
        }
        for (const auto& output : outputs) output->commit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return kExitError;
    }

    if (toStandardOutput) {
        try {
            std::fflush(stdout);
            writeRoute(route, RouteFormat::GeoJson, "/vsistdout/");
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: cannot write the route to standard output: %s\n", kProgram, error.what());
            return kExitError;
        }
    } else {
        printRouteTable(route, stdout);
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output\n", kProgram);
        return kExitError;
    }
    return kExitPlanned;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown failure\n", kProgram);
    }
    return kExitError;
}

/*
 * Plans one mission file and turns the outcome into messages, files and an exit status.
 * runSingleFireCommand reads the mission, opens the terrain if one is named and has planFire make
 * the route. refusedStatus then ends the run for a refused plan, while a planned one goes on to
 * writeOutputs, which puts its files in place together. Only after that does the table or the
 * GeoJSON go to `streams.out`. Messages go to `streams.err`, so that piped results stay free of
 * them.
 */
#include "cli/SingleFireCommand.h"

#include <gdal.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/ExitStatus.h"
#include "cli/RouteTable.h"
#include "common/PrintableText.h"
#include "common/XmlText.h"
#include "export/CsvSidecars.h"
#include "export/RouteExport.h"
#include "files/OutputFile.h"
#include "files/OutputSet.h"
#include "flight/BatteryMargin.h"
#include "flight/FlightTime.h"
#include "inputs/UntrustedInput.h"
#include "messages/GdalMessages.h"
#include "mission/MissionFile.h"
#include "planning/FirePlanning.h"
#include "planning/FlightProfile.h"
#include "preview/SvgPreview.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {
namespace {

// The route's names that the preview has to mend to stay well-formed XML.
std::vector<std::string> textsXmlCannotHold(const PlannedRoute& route) {
    std::vector<std::string> names;
    bool replaced = false;
    // Only the flag matters here; the mended text is dropped. xmlText sets the flag on every call,
    // so one variable serves all names without a reset. Two points with the same unfit name are
    // listed twice.
    xmlText(route.missionName, &replaced);
    if (replaced) names.push_back(route.missionName);
    for (const RoutePoint& point : route.points) {
        xmlText(point.name, &replaced);
        if (replaced) names.push_back(point.name);
    }
    return names;
}

// The route's table, and what the battery has left at the landing whenever its endurance is known.
void printRouteReport(const PlannedRoute& route, const PlanningSetup& setup, std::FILE* stream) {
    printRouteTable(route, stream);
    // The margin compares flight time with endurance, so it needs both. When only the endurance is
    // missing, runSingleFireCommand says on `streams.err` that the battery was not checked.
    if (setup.enduranceMinutes && route.flightSeconds) {
        std::fprintf(stream, "%s\n",
                     batteryMarginText(*route.flightSeconds, *setup.enduranceMinutes, setup.reservePercent).c_str());
    }
}

// The preview of a refused route, which says so: where it is too low or too long shows best on
// the picture. Returns false, having said why, when it cannot be written.
bool writeRefusedPreview(const CommandOptions& options, const PlanningSetup& setup, const PlannedRoute& route,
                         const std::string& refusal, const Streams& streams) {
    // No preview asked for counts as success, so the caller keeps its own exit status.
    if (!options.svg) return true;
    RoutePreviewOptions preview;
    // Without terrain there is nothing to measure clearance against, and the preview keeps its
    // defaults for both fields.
    if (setup.terrain != nullptr) {
        preview.minClearance = setup.minClearanceMetres;
        preview.profile = flightProfile(route, *setup.terrain);
    }
    preview.refusal = refusal;
    try {
        // This set holds the preview alone. refusedStatus returns before writeOutputs is reached,
        // so a refused route gets no route file and no sidecars.
        OutputSet outputs;
        writeWholeText(outputs.add(*options.svg).workPath(), renderRouteSvg(route, preview));
        outputs.commit();
    } catch (const std::exception& error) {
        std::fprintf(streams.err, "%s: %s\n", kProgramName, printableText(error.what()).c_str());
        return false;
    }
    std::fprintf(streams.err, "%s: the preview of the refused route, marked as not flown, is in %s\n", kProgramName,
                 options.svg->c_str());
    return true;
}

// What a refused fire shows (its table, its preview marked as not flown) and the exit status; none
// for a planned fire.
std::optional<int> refusedStatus(const PlannedFire& planned, const CommandOptions& options, const PlanningSetup& setup,
                                 const char* source, const Streams& streams) {
    const char* const program = kProgramName;
    // With `-o -` standard output is reserved for the route. A refused plan then prints no table
    // there, and a program reading the pipe does not receive a table in place of GeoJSON.
    const bool toStandardOutput = options.output && *options.output == kStandardOutputName;
    switch (planned.refusal) {
        case PlanningRefusal::None: return std::nullopt;
        // This case and the next end in kExitError, not kExitNotPlanned, and show neither table
        // nor preview. `planned.route` is not touched in them.
        case PlanningRefusal::NoGroundHeight:
            std::fprintf(streams.err, "%s: %s: /fire: %s\n", program, source, planned.problem.c_str());
            return kExitError;
        case PlanningRefusal::UnflyableLoop:
            std::fprintf(streams.err, "%s: %s: %s\n", program, source, planned.problem.c_str());
            return kExitError;
        // The braces give `place` its own scope; without them the later case labels would jump
        // past its initialisation, which does not compile. An empty field leaves the place out, so
        // the message reads "source: no route: ..." with no stray colon.
        case PlanningRefusal::NoRoute: {
            const std::string place = planned.field.empty() ? std::string() : ": " + missionPathOf(planned.field);
            std::fprintf(streams.err, "%s: %s%s: no route: %s\n", program, source, place.c_str(),
                         planned.problem.c_str());
            return kExitNotPlanned;
        }
        // From this case on `planned.route` is dereferenced without a test, so planFire has to
        // supply a route with each of these refusals.
        case PlanningRefusal::TooCloseToTerrain:
            if (!toStandardOutput) printRouteTable(*planned.route, streams.out);
            std::fprintf(streams.err, "%s: %s: not planned: %s\n", program, source, planned.problem.c_str());
            for (const std::string& detail : planned.problemDetails) {
                std::fprintf(streams.err, "%s: %s: %s\n", program, source, detail.c_str());
            }
            // A preview that cannot be written changes the status from kExitNotPlanned to
            // kExitError.
            if (!writeRefusedPreview(options, setup, *planned.route, "not planned: " + planned.problem, streams))
                return kExitError;
            return kExitNotPlanned;
        case PlanningRefusal::NoLanding:
        case PlanningRefusal::PlaceAtZeroZero:
            if (!toStandardOutput) printRouteTable(*planned.route, streams.out);
            std::fprintf(streams.err, "%s: %s: not written: %s\n", program, source, planned.problem.c_str());
            if (!writeRefusedPreview(options, setup, *planned.route, "not written: " + planned.problem, streams))
                return kExitError;
            return kExitNotPlanned;
        // These two refusals print the fuller report, because the battery line helps to explain a
        // flight refused for wind or endurance.
        case PlanningRefusal::AgainstTheWind:
        case PlanningRefusal::BeyondEndurance:
            if (!toStandardOutput) printRouteReport(*planned.route, setup, streams.out);
            std::fprintf(streams.err, "%s: %s: not written: %s\n", program, source, planned.problem.c_str());
            if (!writeRefusedPreview(options, setup, *planned.route, "not written: " + planned.problem, streams))
                return kExitError;
            return kExitNotPlanned;
        // The table is still printed, but no preview is drawn for a route without finite
        // positions, even when one was asked for.
        case PlanningRefusal::NoFinitePosition:
            if (!toStandardOutput) printRouteTable(*planned.route, streams.out);
            std::fprintf(streams.err, "%s: %s: no usable route: %s\n", program, source, planned.problem.c_str());
            return kExitNotPlanned;
    }
    // Reached only by a value that has no case above. A refusal added to the enum needs its own
    // case, or the caller would take it for a planned fire and go on to write it.
    return std::nullopt;
}

// Every output asked for, written aside first and moved into place only when all of it succeeded;
// false, having said why, when one cannot be written.
bool writeOutputs(const PlannedRoute& route, const CommandOptions& options, const PlanningSetup& setup,
                  const TerrainModel* terrain, const char* source, const Streams& streams) {
    const char* const program = kProgramName;
    OutputSet outputs;
    try {
        // A set `outputFormat` requires a set `output`, which is dereferenced here untested.
        if (options.outputFormat) {
            writeRoute(route, *options.outputFormat, outputs.add(*options.output).workPath());
            // Sidecars are named after the final path, not the working one, so that their names
            // match the route file once all are in place. One that is left out gives a warning and
            // does not fail the run.
            for (const std::string& note :
                 writeSidecars(*options.outputFormat, *options.output, route.measuredAgainstTerrain, {}, outputs))
                std::fprintf(streams.err, "%s: warning: %s\n", program, note.c_str());
        }
        if (options.svg) {
            for (const std::string& name : textsXmlCannotHold(route)) {
                std::fprintf(streams.err,
                             "%s: %s: warning: \"%s\" holds characters XML cannot, shown as U+FFFD in %s\n", program,
                             source, printableText(name).c_str(), options.svg->c_str());
            }
            RoutePreviewOptions preview;
            if (terrain) {
                preview.minClearance = setup.minClearanceMetres;
                preview.profile = flightProfile(route, *terrain);
            }
            writeWholeText(outputs.add(*options.svg).workPath(), renderRouteSvg(route, preview));
        }
        // One commit covers the route, its sidecars and the preview: if drawing the preview
        // throws, the route already written aside is not moved into place either.
        outputs.commit();
    } catch (const std::exception& error) {
        std::fprintf(streams.err, "%s: %s\n", program, printableText(error.what()).c_str());
        return false;
    }
    return true;
}

}  // namespace

int runSingleFireCommand(const CommandOptions& options, vek::qor::msn::PlannerDriver& driver, const Streams& streams,
                         GdalMessages& messages) {
    const char* const program = kProgramName;
    // The escaped name is for messages only; the file is opened by the name as given. `source`
    // points into this string, which therefore has to live as long as the function.
    const std::string shownSource = printableText(options.missionFile);
    const char* const source = shownSource.c_str();

    MissionFileOptions readOptions;
    // The mission may omit the fire's height when the terrain or the command line can supply it.
    readOptions.fireHeightOptional = options.dem.has_value() || options.fireHeightMetres.has_value();
    std::optional<MissionFile> mission;
    try {
        // Only MissionFileError is handled here; another exception passes to the caller.
        mission.emplace(readMissionFile(options.missionFile, readOptions));
    } catch (const MissionFileError& error) {
        std::fprintf(streams.err, "%s: %s\n", program, printableText(error.what()).c_str());
        return kExitError;
    }
    for (const std::string& warning : mission->warnings)
        std::fprintf(streams.err, "%s: %s\n", program, warning.c_str());

    // GDAL has to know its drivers before the terrain is opened or a route is written through
    // them.
    GDALAllRegister();
    std::unique_ptr<TerrainModel> terrain;
    if (options.dem) {
        // Printed before the terrain is opened, so the notice appears even when opening fails.
        if (isNetworkPath(*options.dem))
            std::fprintf(streams.err, "%s: %s\n", program, networkNotice(*options.dem).c_str());
        try {
            terrain = std::make_unique<TerrainModel>(*options.dem);
        } catch (const std::exception& error) {
            std::fprintf(streams.err, "%s: %s\n", program, printableText(error.what()).c_str());
            return kExitError;
        }
    }

    FireMission fire{std::move(mission->plan), std::move(mission->target), mission->fireHeightGiven};
    PlanningSetup setup = planningSetupFor(options, *mission);
    // The driver's function and the terrain are filled in by hand and must be set before planFire
    // runs. `setup.terrain` only borrows the pointer, which is null without a DEM; `terrain` stays
    // the owner to the end of the function.
    setup.replan = driver.pfnReplan;
    setup.terrain = terrain.get();
    PlannedFire planned = planFire(fire, setup, messages);

    if (const std::optional<int> status = refusedStatus(planned, options, setup, source, streams)) return *status;
    const PlannedRoute& route = *planned.route;
    for (const std::string& note : planned.notes) {
        std::fprintf(streams.err, "%s: %s: warning: %s\n", program, source, note.c_str());
    }

    // Files come before standard output: when they fail, the command returns without having
    // printed a table or a route.
    if (!writeOutputs(route, options, setup, terrain.get(), source, streams)) return kExitError;

    const bool toStandardOutput = options.output && *options.output == kStandardOutputName;
    if (toStandardOutput) {
        try {
            // Text still buffered in `streams.out` has to leave before GDAL writes to standard
            // output by its own path, or the order could be mixed up.
            std::fflush(streams.out);
            // Standard output cannot be written aside and moved into place, so a failure here may
            // follow part of the route, and the files committed above stay. The exit status tells
            // the reader of the pipe.
            writeRoute(route, RouteFormat::GeoJson, "/vsistdout/");
        } catch (const std::exception& error) {
            std::fprintf(streams.err, "%s: cannot write the route to standard output: %s\n", program,
                         printableText(error.what()).c_str());
            return kExitError;
        }
    } else {
        printRouteReport(route, setup, streams.out);
    }
    // Printed for `-o -` as well, and without effect on the exit status.
    if (!setup.enduranceMinutes && route.flightSeconds) {
        std::fprintf(streams.err, "%s: %s: %s\n", program, source,
                     batteryNotCheckedText("the mission flies " + durationText(*route.flightSeconds)).c_str());
    }
    return kExitPlanned;
}

}  // namespace firepoint::tools

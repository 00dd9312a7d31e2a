#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/GeoPackageRows.h"
#include "export/RouteExport.h"
#include "fires/FireList.h"
#include "fires/FireReader.h"
#include "mission/MissionFile.h"
#include "planning/FirePlanning.h"
#include "planning/RouteTerrain.h"
#include "route/PlannedRoute.h"
#include "routetext/RouteTextRenderer.h"
#include "vek/qor/msn/PlannerDriver.h"
#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// How a list of fires is planned.
struct BatchSettings {
    /// Planning threads, at least 1; each plans whole routes on host objects of its own.
    unsigned threads = 1;
    /// Elevation raster for fires given without a height and for every point's clearance;
    /// empty for none.
    std::string terrainPath;
    /// How each fire is planned: clearance, stated ground height, the vehicle's speeds and
    /// battery. Its driver entry and terrain are the batch's own, set for every planning thread.
    PlanningSetup planning;
    /// When set, every planned route is also turned into the text of this format (see
    /// `RouteTextRenderer`) on the thread that planned it.
    std::optional<RouteFormat> renderAs;
    /// When set, every planned route is also turned into these GeoPackage rows on the thread
    /// that planned it.
    const GeoPackageRowMaker* geoPackageRows = nullptr;
    /// Where GDAL's own warnings and errors on the planning threads are written.
    std::FILE* messageStream = stderr;
};

/// The attributes every point of a fire's route carries: "fireId" (the fire's id, of `idKind`),
/// then the source's own columns in their order, each with a kind that holds all its values.
/// A column named like a route attribute, like one of `outputFields` (an output's own, such as
/// a sortie's "sortieId" and "order") or like a name readers give a meaning
/// (`kReaderFieldNames`), in any letter case, is renamed "fire_" + its name (with "_2" and on
/// where that is taken too), and said in `renames`.
struct FireFields {
    std::vector<ExtraField> fields;
    /// For each field after "fireId", the source column it comes from.
    std::vector<std::string> columns;
    /// One line for each renamed column, with why, to be said once.
    std::vector<std::string> renames;
};

FireFields describeFireFields(const std::vector<FireColumn>& columns,
                              vek::qor::qnt::Property::Kind idKind = vek::qor::qnt::Property::Kind::Integer64,
                              const std::vector<std::string>& outputFields = {});

/// Columns that would override a target property but differ from its name in letter case only,
/// and so are kept as plain attributes; one warning line each.
std::vector<std::string> overrideLetterCaseWarnings(const std::vector<FireColumn>& columns);

/// Why a fire is not planned when the run was stopped before its turn.
constexpr char kStoppedReason[] = "the run was stopped by a signal before this fire was planned";

/// What became of one fire.
struct FireOutcome {
    /// The fire as read; valid while the outcome is delivered.
    const FireRecord* fire = nullptr;
    /// The planned route; empty when the fire could not be planned.
    std::optional<PlannedRoute> route;
    /// Why there is no route.
    std::string problem;
    /// Not planned because the run was asked to stop (`requestedStop`) before this fire's turn.
    bool stopped = false;
    /// The target value the planner failed on, when it failed on one ("rectWidth"), and whether
    /// it came from the fire's own column rather than from the template.
    std::string problemField;
    bool problemFieldFromFire = false;
    /// What to tell about the planned route: legs below the minimum clearance and what the
    /// mission does instead, the route's lift, points and legs without terrain; one line each.
    std::vector<std::string> notes;
    /// The values of the fields `describeFireFields` gave, in their order (empty: null).
    std::vector<vek::qor::qnt::Property> attributes;
    /// The route as `BatchSettings::renderAs` text, when asked for.
    std::optional<std::string> text;
    /// The route as `BatchSettings::geoPackageRows` rows, when asked for.
    std::optional<GeoPackageRows> rows;
};

/// Plans one route per fire of `fires` through the driver entry `replan`, as a host plans a
/// mission: each fire gets copies of the template's plan and target, its own position (the
/// height from the fire, else from the terrain, else 0 m) and the target properties its
/// attributes override ("rectWidth", "rectHeight", "rectRotate", "rectClockwise", and
/// "relativeHeight" and "preTurnAngle" through the target's accessors).
///
/// Reading, planning and delivering overlap: one thread reads the fires, `settings.threads`
/// turn them into records and plan them, and `deliver` is called on the calling thread once
/// for every fire, in the list's order. Only a few fires per thread are in hand at any time,
/// read or planned, so memory does not grow with the list. The planner's failure lines are
/// caught on the thread that plans and become the fire's `problem`. An exception from
/// `deliver`, from reading or from the terrain stops the batch and is rethrown once every
/// thread has ended. Throws `std::runtime_error` before planning when the terrain model cannot
/// be opened. Returns the number of fires delivered.
std::size_t planFireBatch(FireReader& fires, const MissionFile& missionTemplate, const FireFields& fields,
                          vek::qor::msn::PlannerDriver::ReplanFunction replan, const BatchSettings& settings,
                          const std::function<void(FireOutcome&)>& deliver);

}  // namespace firepoint::tools

#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "fires/FireList.h"
#include "mavlink/MavlinkMission.h"
#include "messages/GdalMessages.h"
#include "mission/MissionFile.h"
#include "planning/FirePlanning.h"
#include "route/PlannedRoute.h"
#include "sorties/SortieCosts.h"
#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// A fire to be flown in a sortie, as the batch planned it alone: from the base and back.
struct SortieFire {
    FireRecord fire;
    /// The values of the batch's fire fields ("fireId" and the fire's own columns).
    std::vector<vek::qor::qnt::Property> attributes;
    PlannedRoute alone;
};

/// One sortie as it flies: every fire planned by the planner between the fires around it, the
/// one MAVLink mission that flies them all from the base and back, and its time.
struct FlownSortie {
    /// The fires in flying order, as indices of the sortie fires.
    Sortie order;
    /// Each fire's route as flown: planned from the previous fire's closing point (or the base)
    /// towards the next fire (or the base), the closing hold the sortie's, the arrival times and
    /// flight time the sortie's.
    std::vector<PlannedRoute> routes;
    /// The mission: take-off at the base, every route in turn with the camera on its fire,
    /// landing at the base.
    std::vector<MissionItem> items;
    MissionPlace home;
    double cruiseSpeed = 0.0;
    /// Seconds from take-off to landing, and of them the holds over points.
    double flightSeconds = 0.0;
    double holdSeconds = 0.0;
    /// Where the aircraft flies, from the ground at the base to the ground at the base.
    std::vector<GeoPosition> flightLine;
    /// A winged aircraft in a band of its own (`raiseTransits`): the routes (indices into
    /// `routes`) it slopes down to from its band as planned, because the circle down over their
    /// first point would not clear the terrain, and whether it flies home as planned from its last
    /// closing point for the same reason.
    std::vector<std::size_t> slopesDownTo;
    bool slopesHome = false;
};

/// The terrain a winged aircraft's circles into and out of its band are checked against: null
/// for none, when nothing is checked, as in planning without terrain.
struct BandTerrain {
    const TerrainModel* terrain = nullptr;
    double minClearanceMetres = 0.0;
};

/// A fire that the planner did not plan between the fires around it.
class SortieFlightError : public std::runtime_error {
public:
    SortieFlightError(std::size_t fireIndex, const std::string& reason) : std::runtime_error(reason), fire(fireIndex) {}
    /// The index of the fire among the sortie fires.
    std::size_t fire;
};

/// Sets the hold at `route`'s closing point (its last point, the one that holds at the end of
/// the loop) to `seconds`.
void setClosingHold(PlannedRoute& route, double seconds);

/// The one mission that flies `routes` in turn: the first route's take-off and transit, every
/// route with the camera set on its fire just before it, the last route's arrival and landing.
/// Each route's items are those of its own mission (`buildMissionItems`); `routePoint` counts
/// through all routes' points. Throws `std::invalid_argument` as `buildMissionItems` does.
std::vector<MissionItem> sortieMissionItems(const std::vector<PlannedRoute>& routes);

/// The flight times sorties are decided on, from every fire's route planned alone with the
/// closing hold of `closingHoldSeconds`: take-off to the route, the route, the way home, and
/// from each closing point to each other fire's first point at the vehicle's speeds, that leg
/// measured on the azimuthal equidistant plane around the base (the template's origin) when the
/// search asks for it; each fire's place on that plane. The times of a sortie as it flies are
/// estimated again on its mission (`flySortie`).
SortieCosts sortieCostsOf(const std::vector<SortieFire>& fires, double closingHoldSeconds);

/// Times `sortie` again on its items (its flight and hold seconds, every point's arrival, its
/// flight line), as its vehicle type flies them.
void retimeSortie(FlownSortie& sortie);

/// Raises every item of `sortie` that flies between places rather than over a route point (the
/// take-off's height, the transits, the climbs between fires, the way home) by `metres`, and
/// times it again: an altitude band of its own for one aircraft of several. The route points,
/// the landing and a winged aircraft's approach circle before it keep their heights; every leg
/// flown is at or above the leg it replaces, so it clears the terrain at least as well.
/// The aircraft leaves and rejoins its band over points: a multirotor straight down over each
/// fire's first route point and straight up over its closing point; a winged aircraft on a
/// circle (a loiter to an altitude at its loiter radius) down over the first route point and up
/// over the closing point, and home in its band to the approach circle, which it circles down
/// on. Each such circle is measured against `terrain`; where one does not clear it by the
/// minimum, that descent or the way home keeps its planned slope (`slopesDownTo`, `slopesHome`).
void raiseTransits(FlownSortie& sortie, double metres, const BandTerrain& terrain = {});

/// Plans the fires of `order` one after another through the driver entry of `setup`, each with
/// the previous fire's closing point (the template's origin for the first) as its origin and the
/// next fire (the template's destination for the last) as its destination, so that the planner
/// picks every entry from the flight around it; then lays out and times the sortie's mission.
/// Throws `SortieFlightError` when the planner does not plan a fire there.
FlownSortie flySortie(const std::vector<SortieFire>& fires, const Sortie& order, const MissionFile& missionTemplate,
                      const PlanningSetup& setup, double closingHoldSeconds, GdalMessages& messages);

}  // namespace firepoint::tools

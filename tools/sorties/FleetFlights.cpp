/*
 * Puts a fleet's sorties on one clock in two passes. Flight and photograph times taken from the
 * routes decide which aircraft flies what; the transits are then raised in place, and the times
 * are read again from the changed sorties. The second reading must follow the raising, or the plan
 * would keep the lower, unraised times.
 */
#include "sorties/FleetFlights.h"

namespace firepoint::tools {

std::vector<double> firstPhotoSeconds(const FlownSortie& sortie) {
    std::vector<double> seconds;
    for (const PlannedRoute& route : sortie.routes) {
        // Every route yields one entry, 0 if it has no points or no arrival time, so that index k
        // stays the same fire as in the priorities.
        double first = route.points.empty() ? 0.0 : route.points.front().arrivalSeconds.value_or(0.0);
        for (const RoutePoint& point : route.points) {
            if (point.photoType && point.arrivalSeconds) {
                first = *point.arrivalSeconds;
                break;
            }
        }
        seconds.push_back(first);
    }
    return seconds;
}

namespace {

std::vector<FleetSortie> fleetSorties(const std::vector<FlownSortie>& sorties,
                                      const std::vector<std::vector<double>>& priorities) {
    std::vector<FleetSortie> fleet;
    for (std::size_t s = 0; s < sorties.size(); ++s) {
        // A sortie beyond the end of `priorities` gets an empty list and so adds nothing to the
        // weighted time.
        fleet.push_back(FleetSortie{sorties[s].flightSeconds, firstPhotoSeconds(sorties[s]),
                                    s < priorities.size() ? priorities[s] : std::vector<double>()});
    }
    return fleet;
}

}  // namespace

FleetFlights flyFleet(std::vector<FlownSortie>& sorties, const std::vector<std::vector<double>>& priorities,
                      const FleetFlying& flying, const BandTerrain& terrain) {
    const FleetPlan assigned = scheduleFleet(fleetSorties(sorties, priorities), flying.schedule);
    FleetFlights flights;
    for (std::size_t s = 0; s < sorties.size(); ++s) {
        // With 30 m separation, aircraft 0 stays as planned and aircraft 2 rises 60 m.
        const double raised = static_cast<double>(assigned.slots[s].aircraft) * flying.separationMetres;
        raiseTransits(sorties[s], raised, terrain);
        flights.raisedMetres.push_back(raised);
    }
    // The bands lengthen the higher aircraft's climbs: the same assignment and order, timed as
    // they fly.
    const std::vector<FleetSortie> banded = fleetSorties(sorties, priorities);
    flights.plan = timeFleet(banded, assigned.flights, flying.schedule.turnaroundSeconds);
    for (std::size_t s = 0; s < sorties.size(); ++s) {
        std::vector<double> photos = banded[s].firstPhotoSeconds;
        // From the sortie's own take-off to the fleet's clock: 120 s into a sortie leaving at 1500
        // s becomes 1620 s.
        for (double& seconds : photos) seconds += flights.plan.slots[s].takeOffSeconds;
        flights.firstPhotoSeconds.push_back(std::move(photos));
    }
    return flights;
}

}  // namespace firepoint::tools

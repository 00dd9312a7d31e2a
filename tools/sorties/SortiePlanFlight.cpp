/*
 * Turns the grouping's estimated sorties into flown ones through a stack of fire orders still to
 * fly. Each non-empty order popped has its flight kept if it fits, is left out with a reason if it
 * is a lone fire over the limit, or goes back on the stack without a fire that failed or cut in at
 * least two. That shrinking is what brings the loop to an end.
 */
#include "sorties/SortiePlanFlight.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "flight/FlightTime.h"
#include "sorties/SortiePlanner.h"
#include "sorties/TourSplit.h"

namespace firepoint::tools {
namespace {

std::string unreachable(double aloneSeconds, const std::string& battery) {
    return "no sortie reaches it and returns: from the base to it and back alone flies " + durationText(aloneSeconds) +
           ", more than the " + battery;
}

// The sortie cut in two or more that each fit `limitSeconds` on the estimates, or else its last
// fire taken off into a sortie of its own.
std::vector<Sortie> cutAgain(const SortieCosts& costs, const Sortie& order, double limitSeconds) {
    std::vector<Sortie> cut;
    try {
        cut = splitTour(costs, order, limitSeconds);
    } catch (const std::invalid_argument&) {
        // A fire over the smaller limit alone: cut where it cannot help.
    }
    // Also reached with `cut` empty after the exception. The order has at least two fires here,
    // since the caller leaves a lone one out first, so neither part is empty.
    if (cut.size() < 2) cut = {Sortie(order.begin(), order.end() - 1), Sortie{order.back()}};
    return cut;
}

}  // namespace

FlownPlan flySorties(const std::vector<SortieFire>& fires, const MissionFile& missionTemplate,
                     const PlanningSetup& setup, double closingHoldSeconds, double limitSeconds,
                     const std::string& battery, const SortieSearchSettings& search, GdalMessages& messages,
                     double highestBandMetres) {
    const SortieCosts costs = sortieCostsOf(fires, closingHoldSeconds);
    const SortiePlan plan = planSorties(costs, limitSeconds, search);
    FlownPlan flown;
    for (const int fire : plan.leftOut) {
        const double alone = costs.aloneSeconds(fire);
        flown.leftOut.push_back({static_cast<std::size_t>(fire), unreachable(alone, battery), alone});
    }

    // Reversed because the stack is popped from its back: the sorties fly in the plan's order.
    std::vector<Sortie> pending(plan.sorties.rbegin(), plan.sorties.rend());
    while (!pending.empty()) {
        Sortie order = std::move(pending.back());
        pending.pop_back();
        if (order.empty()) continue;
        FlownSortie sortie;
        try {
            sortie = flySortie(fires, order, missionTemplate, setup, closingHoldSeconds, messages);
        } catch (const SortieFlightError& error) {
            flown.leftOut.push_back(
                {error.fire, std::string("not planned between the fires around it: ") + error.what(), std::nullopt});
            order.erase(std::find(order.begin(), order.end(), static_cast<int>(error.fire)));
            // Flown afresh, as the fires around the gap have new neighbours; an order emptied this
            // way is dropped when popped.
            pending.push_back(std::move(order));
            continue;
        }
        double flightSeconds = sortie.flightSeconds;
        if (highestBandMetres > 0.0) {
            // Raised on a copy: only the limit test sees the longer flight, not the total.
            FlownSortie highest = sortie;
            raiseTransits(highest, highestBandMetres, BandTerrain{setup.terrain, setup.minClearanceMetres});
            flightSeconds = highest.flightSeconds;
        }
        if (flightSeconds <= limitSeconds + kLimitSlackSeconds) {
            flown.totalSeconds += sortie.flightSeconds;
            flown.sorties.push_back(std::move(sortie));
            continue;
        }
        // A fire alone flies its route from the base and back, which the estimate was made on.
        if (order.size() == 1) {
            std::string reason = unreachable(flightSeconds, battery);
            // The band is named only where it decides: a fire over the limit even as planned gets
            // the plain reason.
            if (highestBandMetres > 0.0 && sortie.flightSeconds <= limitSeconds + kLimitSlackSeconds) {
                char band[96];
                std::snprintf(band, sizeof band, " with its transits %g m higher, in the fleet's highest band",
                              highestBandMetres);
                reason += band;
            }
            flown.leftOut.push_back({static_cast<std::size_t>(order.front()), reason, flightSeconds});
            continue;
        }
        // With a limit of 1920 s, an estimate of 1900 and a flight of 1950, the excess is 50 and
        // the new limit 1870, below the estimate, so the whole order no longer fits. The floor of
        // 1 s lowers the limit even when the excess is smaller.
        const double excess = flightSeconds - costs.sortieSeconds(order);
        std::vector<Sortie> cut = cutAgain(costs, order, limitSeconds - std::max(excess, 1.0));
        // Pushed last piece first, so that the first is popped next.
        for (auto it = cut.rbegin(); it != cut.rend(); ++it) pending.push_back(std::move(*it));
    }
    return flown;
}

}  // namespace firepoint::tools

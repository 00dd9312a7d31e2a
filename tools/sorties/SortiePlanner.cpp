#include "sorties/SortiePlanner.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <random>
#include <utility>

#include "sorties/SortieSearch.h"
#include "sorties/SortieTour.h"
#include "sorties/TourSplit.h"

namespace firepoint::tools {
namespace {

// Below this a change is rounding, not an improvement.
constexpr double kGainSeconds = 1e-7;

// Rounds of shaking the best plan: about this many fires' worth in all, so that a list of
// hundreds of fires is planned in a fraction of a second and a short one is searched hard.
constexpr std::size_t kShakeFires = 2000;
constexpr std::size_t kLeastShakes = 8;
constexpr std::size_t kMostShakes = 200;

// The sorties joined into one tour, each next sortie the one whose first fire lies nearest to
// where the last one ended, so that cutting the tour again can move the cuts between them.
std::vector<int> joinedTour(const SortieCosts& costs, const std::vector<Sortie>& sorties) {
    std::vector<int> tour;
    std::vector<bool> taken(sorties.size(), false);
    int at = kBase;
    for (std::size_t joined = 0; joined < sorties.size(); ++joined) {
        std::size_t next = 0;
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t s = 0; s < sorties.size(); ++s) {
            if (taken[s]) continue;
            const double seconds = costs.leg(at, sorties[s].front());
            if (seconds < nearest) {
                nearest = seconds;
                next = s;
            }
        }
        taken[next] = true;
        tour.insert(tour.end(), sorties[next].begin(), sorties[next].end());
        at = sorties[next].back();
    }
    return tour;
}

// Fires that fit a sortie alone, and those that do not.
std::pair<std::vector<int>, std::vector<int>> reachableFires(const SortieCosts& costs, double limitSeconds) {
    std::vector<int> reachable;
    std::vector<int> leftOut;
    for (std::size_t i = 0; i < costs.fireCount(); ++i) {
        const int fire = static_cast<int>(i);
        (costs.aloneSeconds(fire) <= limitSeconds + kLimitSlackSeconds ? reachable : leftOut).push_back(fire);
    }
    return {std::move(reachable), std::move(leftOut)};
}

// The sorties improved by local search and cut again along their joined tour, as long as the cut
// gains; their total seconds.
double improvedAndRecut(const SortieCosts& costs, std::vector<Sortie>& sorties, double limitSeconds) {
    for (;;) {
        improveSorties(costs, sorties, limitSeconds);
        std::vector<Sortie> recut = splitTour(costs, joinedTour(costs, sorties), limitSeconds);
        const double improved = totalSeconds(costs, sorties);
        if (totalSeconds(costs, recut) >= improved - kGainSeconds) return improved;
        sorties = std::move(recut);
    }
}

// The tour cut in three places and its four pieces A B C D joined as A C B D: a change no run
// of 2-opt or single moves undoes at once.
void doubleBridge(std::vector<int>& tour, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> place(1, tour.size() - 1);
    std::size_t cuts[3] = {place(random), place(random), place(random)};
    std::sort(std::begin(cuts), std::end(cuts));
    std::vector<int> shaken(tour.begin(), tour.begin() + static_cast<std::ptrdiff_t>(cuts[0]));
    shaken.insert(shaken.end(), tour.begin() + static_cast<std::ptrdiff_t>(cuts[1]),
                  tour.begin() + static_cast<std::ptrdiff_t>(cuts[2]));
    shaken.insert(shaken.end(), tour.begin() + static_cast<std::ptrdiff_t>(cuts[0]),
                  tour.begin() + static_cast<std::ptrdiff_t>(cuts[1]));
    shaken.insert(shaken.end(), tour.begin() + static_cast<std::ptrdiff_t>(cuts[2]), tour.end());
    tour = std::move(shaken);
}

}  // namespace

SortiePlan planSorties(const SortieCosts& costs, double limitSeconds) {
    auto [reachable, leftOut] = reachableFires(costs, limitSeconds);
    SortiePlan plan;
    plan.leftOut = std::move(leftOut);
    if (reachable.empty()) return plan;

    double best = std::numeric_limits<double>::infinity();
    const auto keepIfBetter = [&](std::vector<Sortie>& sorties) {
        const double seconds = improvedAndRecut(costs, sorties, limitSeconds);
        if (seconds >= best - kGainSeconds) return;
        best = seconds;
        plan.sorties = std::move(sorties);
    };
    for (const std::vector<int>& tour : candidateTours(costs, reachable)) {
        std::vector<Sortie> sorties = splitTour(costs, tour, limitSeconds);
        keepIfBetter(sorties);
    }
    // A tight battery leaves the search at plans where no single move fits: the best plan's
    // tour is shaken (three cuts, its pieces joined in another order) and searched again. The
    // generator's seed is fixed, so that the same fires give the same sorties.
    std::mt19937 random(20261224u);
    const std::size_t shakes = std::clamp<std::size_t>(kShakeFires / reachable.size(), kLeastShakes, kMostShakes);
    for (std::size_t round = 0; round < shakes && reachable.size() >= 4; ++round) {
        std::vector<int> tour = joinedTour(costs, plan.sorties);
        doubleBridge(tour, random);
        std::vector<Sortie> sorties = splitTour(costs, tour, limitSeconds);
        keepIfBetter(sorties);
    }
    plan.totalSeconds = best;
    return plan;
}

SortiePlan nearestNeighbourSorties(const SortieCosts& costs, double limitSeconds) {
    auto [reachable, leftOut] = reachableFires(costs, limitSeconds);
    SortiePlan plan;
    plan.leftOut = std::move(leftOut);
    std::vector<bool> flown(costs.fireCount(), true);
    for (const int fire : reachable) flown[static_cast<std::size_t>(fire)] = false;
    std::size_t left = reachable.size();
    while (left > 0) {
        Sortie sortie;
        int at = kBase;
        double seconds = 0.0;
        for (;;) {
            int next = kBase;
            double nearest = std::numeric_limits<double>::infinity();
            for (const int fire : reachable) {
                if (flown[static_cast<std::size_t>(fire)]) continue;
                const double leg = costs.leg(at, fire);
                const double home = seconds + leg + costs.work[static_cast<std::size_t>(fire)] + costs.leg(fire, kBase);
                if (leg < nearest && home <= limitSeconds + kLimitSlackSeconds) {
                    nearest = leg;
                    next = fire;
                }
            }
            if (next == kBase) break;
            seconds += nearest + costs.work[static_cast<std::size_t>(next)];
            flown[static_cast<std::size_t>(next)] = true;
            --left;
            sortie.push_back(next);
            at = next;
        }
        plan.sorties.push_back(std::move(sortie));
    }
    plan.totalSeconds = totalSeconds(costs, plan.sorties);
    return plan;
}

}  // namespace firepoint::tools

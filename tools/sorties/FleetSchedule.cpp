#include "sorties/FleetSchedule.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

namespace firepoint::tools {
namespace {

// Below this a change is rounding, not an improvement.
constexpr double kGainSeconds = 1e-6;
// Exchanging every pair of sorties costs their count squared: beyond this many sorties only moves
// are tried. Up to the second count the search also starts again from random assignments (a
// fixed seed), which a move or an exchange alone does not leave.
constexpr std::size_t kMostSortiesExchanged = 80;
constexpr std::size_t kMostSortiesRestarted = 30;
constexpr int kRestarts = 30;
constexpr int kMostPasses = 100;

double lastPhotoOf(const FleetSortie& sortie) {
    double last = 0.0;
    for (const double seconds : sortie.firstPhotoSeconds) last = std::max(last, seconds);
    return last;
}

double priorityOf(const FleetSortie& sortie) {
    return std::accumulate(sortie.priorities.begin(), sortie.priorities.end(), 0.0);
}

class Scheduler {
public:
    Scheduler(const std::vector<FleetSortie>& sorties, const FleetSettings& settings)
            : sorties_(sorties), settings_(settings) {}

    // One aircraft's sorties in the order it flies them.
    void order(std::vector<std::size_t>& flights) const {
        const double turnaround = settings_.turnaroundSeconds;
        if (settings_.byPriority) {
            // Smith's rule: the least time per unit of priority first; sorties of no priority last.
            std::sort(flights.begin(), flights.end(), [&](std::size_t a, std::size_t b) {
                const double wa = priorityOf(sorties_[a]);
                const double wb = priorityOf(sorties_[b]);
                const double ta = sorties_[a].flightSeconds + turnaround;
                const double tb = sorties_[b].flightSeconds + turnaround;
                // ta / wa < tb / wb without dividing by a zero priority.
                if (ta * wb != tb * wa) return ta * wb < tb * wa;
                return a < b;
            });
            return;
        }
        // The order of all but the last does not change when the last fire is photographed: the
        // sorties with most fires first, the one with the longest way home after its last
        // photograph last.
        if (flights.empty()) return;
        const auto home = [&](std::size_t s) { return sorties_[s].flightSeconds - lastPhotoOf(sorties_[s]); };
        const auto last = std::max_element(flights.begin(), flights.end(), [&](std::size_t a, std::size_t b) {
            return home(a) != home(b) ? home(a) < home(b) : a > b;
        });
        std::iter_swap(last, flights.end() - 1);
        std::sort(flights.begin(), flights.end() - 1, [&](std::size_t a, std::size_t b) {
            const std::size_t fa = sorties_[a].firstPhotoSeconds.size();
            const std::size_t fb = sorties_[b].firstPhotoSeconds.size();
            return fa != fb ? fa > fb : a < b;
        });
    }

    // What one aircraft adds to the objective with these sorties: the time of its last fire's
    // first photograph, or its priority-weighted photograph times.
    double cost(std::vector<std::size_t> flights) const {
        order(flights);
        double start = 0.0;
        double total = 0.0;
        for (const std::size_t s : flights) {
            const FleetSortie& sortie = sorties_[s];
            if (settings_.byPriority) {
                for (std::size_t k = 0; k < sortie.priorities.size() && k < sortie.firstPhotoSeconds.size(); ++k) {
                    total += sortie.priorities[k] * (start + sortie.firstPhotoSeconds[k]);
                }
            } else {
                total = start + lastPhotoOf(sortie);
            }
            start += sortie.flightSeconds + settings_.turnaroundSeconds;
        }
        return total;
    }

    // The objective over all aircraft: by the makespan the latest aircraft's, the sum breaking
    // ties so that the others keep improving; by priority the sum.
    std::pair<double, double> objective(const std::vector<double>& costs) const {
        const double sum = std::accumulate(costs.begin(), costs.end(), 0.0);
        if (settings_.byPriority) return {sum, 0.0};
        return {*std::max_element(costs.begin(), costs.end()), sum};
    }

    static bool better(std::pair<double, double> a, std::pair<double, double> b) {
        if (a.first < b.first - kGainSeconds) return true;
        return a.first <= b.first + kGainSeconds && a.second < b.second - kGainSeconds;
    }

    std::vector<std::vector<std::size_t>> run() {
        const std::size_t aircraft = std::max<std::size_t>(settings_.aircraft, 1);
        std::vector<std::vector<std::size_t>> flights(aircraft);
        // The first assignment: in the order each objective favours, each to the aircraft free
        // soonest.
        std::vector<std::size_t> all(sorties_.size());
        std::iota(all.begin(), all.end(), std::size_t{0});
        if (settings_.byPriority) {
            order(all);
        } else {
            std::sort(all.begin(), all.end(), [&](std::size_t a, std::size_t b) {
                return sorties_[a].flightSeconds != sorties_[b].flightSeconds
                           ? sorties_[a].flightSeconds > sorties_[b].flightSeconds
                           : a < b;
            });
        }
        std::vector<double> busy(aircraft, 0.0);
        for (const std::size_t s : all) {
            const auto free = static_cast<std::size_t>(std::min_element(busy.begin(), busy.end()) - busy.begin());
            flights[free].push_back(s);
            busy[free] += sorties_[s].flightSeconds + settings_.turnaroundSeconds;
        }

        std::vector<double> costs = searched(flights);
        if (sorties_.size() <= kMostSortiesRestarted && aircraft > 1) {
            std::mt19937 random(20270104u);
            for (int restart = 0; restart < kRestarts; ++restart) {
                std::vector<std::vector<std::size_t>> again(aircraft);
                for (std::size_t s = 0; s < sorties_.size(); ++s) again[random() % aircraft].push_back(s);
                std::vector<double> againCosts = searched(again);
                if (better(objective(againCosts), objective(costs))) {
                    flights = std::move(again);
                    costs = std::move(againCosts);
                }
            }
        }
        for (std::vector<std::size_t>& own : flights) order(own);
        return flights;
    }

private:
    // `flights` improved by moves and exchanges until neither gains; each aircraft's cost.
    std::vector<double> searched(std::vector<std::vector<std::size_t>>& flights) const {
        std::vector<double> costs(flights.size());
        for (std::size_t a = 0; a < flights.size(); ++a) costs[a] = cost(flights[a]);
        for (int pass = 0; pass < kMostPasses && improve(flights, costs); ++pass) {
        }
        return costs;
    }

    // One pass of moves and exchanges between aircraft; whether any gained.
    bool improve(std::vector<std::vector<std::size_t>>& flights, std::vector<double>& costs) const {
        bool improved = false;
        const std::size_t aircraft = flights.size();
        for (std::size_t a = 0; a < aircraft; ++a) {
            for (std::size_t i = 0; i < flights[a].size(); ++i) {
                for (std::size_t b = 0; b < aircraft; ++b) {
                    if (b == a) continue;
                    if (tryChange(flights, costs, a, i, b, std::numeric_limits<std::size_t>::max())) {
                        improved = true;
                        break;
                    }
                    if (sorties_.size() > kMostSortiesExchanged) continue;
                    bool exchanged = false;
                    for (std::size_t j = 0; j < flights[b].size() && !exchanged; ++j) {
                        exchanged = tryChange(flights, costs, a, i, b, j);
                    }
                    if (exchanged) {
                        improved = true;
                        break;
                    }
                }
                if (i >= flights[a].size()) break;
            }
        }
        return improved;
    }

    // Sortie i of aircraft a moved to b (j none) or exchanged with b's sortie j, kept if it gains.
    bool tryChange(std::vector<std::vector<std::size_t>>& flights, std::vector<double>& costs, std::size_t a,
                   std::size_t i, std::size_t b, std::size_t j) const {
        std::vector<std::size_t> one = flights[a];
        std::vector<std::size_t> other = flights[b];
        const bool exchange = j != std::numeric_limits<std::size_t>::max();
        other.push_back(one[i]);
        if (exchange) {
            one.push_back(other[j]);
            other.erase(other.begin() + static_cast<std::ptrdiff_t>(j));
        }
        one.erase(one.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<double> changed = costs;
        changed[a] = cost(one);
        changed[b] = cost(other);
        if (!better(objective(changed), objective(costs))) return false;
        flights[a] = std::move(one);
        flights[b] = std::move(other);
        costs = std::move(changed);
        return true;
    }

    const std::vector<FleetSortie>& sorties_;
    const FleetSettings& settings_;
};

}  // namespace

FleetPlan timeFleet(const std::vector<FleetSortie>& sorties, const std::vector<std::vector<std::size_t>>& flights,
                    double turnaroundSeconds) {
    FleetPlan plan;
    plan.flights = flights;
    plan.slots.resize(sorties.size());
    for (std::size_t a = 0; a < flights.size(); ++a) {
        double start = 0.0;
        for (std::size_t turn = 0; turn < flights[a].size(); ++turn) {
            const std::size_t s = flights[a][turn];
            const FleetSortie& sortie = sorties[s];
            plan.slots[s] = FlightSlot{a, turn, start, start + sortie.flightSeconds};
            for (std::size_t k = 0; k < sortie.firstPhotoSeconds.size(); ++k) {
                const double photographed = start + sortie.firstPhotoSeconds[k];
                plan.lastPhotoSeconds = std::max(plan.lastPhotoSeconds, photographed);
                if (k < sortie.priorities.size()) plan.weightedPhotoSeconds += sortie.priorities[k] * photographed;
            }
            plan.lastLandingSeconds = std::max(plan.lastLandingSeconds, start + sortie.flightSeconds);
            start += sortie.flightSeconds + turnaroundSeconds;
        }
    }
    return plan;
}

FleetPlan scheduleFleet(const std::vector<FleetSortie>& sorties, const FleetSettings& settings) {
    return timeFleet(sorties, Scheduler(sorties, settings).run(), settings.turnaroundSeconds);
}

}  // namespace firepoint::tools

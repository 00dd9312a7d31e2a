#include "sorties/SortiePlanner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

#include "sorties/SortieNeighbours.h"
#include "sorties/SortieRecreate.h"
#include "sorties/SortieRegions.h"
#include "sorties/SortieSavings.h"
#include "sorties/SortieSearch.h"
#include "sorties/SortieTour.h"
#include "sorties/TourSplit.h"

namespace firepoint::tools {
namespace {

// Below this a change is rounding, not an improvement.
constexpr double kGainSeconds = 1e-7;

// The fires a fire is tried next to: enough that the best neighbour in a sortie of long holds
// (two or three fires) is among them on clustered lists.
constexpr std::size_t kNearestFires = 24;
// LEMON's tours through all fires are a second first plan up to this many fires; its
// Christofides tour takes a time growing with the cube of the fires.
constexpr std::size_t kMostTourFires = 200;
// A region holds about this many fires: its local search costs the square of them.
constexpr std::size_t kRegionFires = 200;
// Rounds of the search: each anneals every region from the best plan so far, with the
// regions' borders moved.
constexpr std::size_t kRounds = 8;
// Tries of ruin and recreate per fire over all rounds, and the fewest a region gets each round,
// so that a short list is searched hard.
constexpr double kTriesPerFire = 300.0;
constexpr double kLeastTries = 300.0;
// Searches of a round that can run at once, and the most of them one region gets.
constexpr std::size_t kSearchesAtOnce = 16;
constexpr std::size_t kMostChains = 8;
// Below this many fires a round takes less than starting threads and waiting for them on a busy
// machine: the calling thread searches alone.
constexpr std::size_t kFewestFiresForThreads = 100;
// The seed of the search's random choices: fixed, so that the same fires give the same sorties.
constexpr std::uint32_t kSeed = 20261224u;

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
// gains.
void improvedAndRecut(const SortieCosts& costs, std::vector<Sortie>& sorties, double limitSeconds) {
    for (;;) {
        improveSorties(costs, sorties, limitSeconds);
        if (sorties.empty()) return;
        std::vector<Sortie> recut = splitTour(costs, joinedTour(costs, sorties), limitSeconds);
        if (totalSeconds(costs, recut) >= totalSeconds(costs, sorties) - kGainSeconds) return;
        sorties = std::move(recut);
    }
}

// The first plan: the savings joins, or on a short list the best cut of LEMON's tours where
// that is shorter.
std::vector<Sortie> firstSorties(const SortieCosts& costs, const std::vector<std::vector<int>>& nearest,
                                 const std::vector<int>& reachable, double limitSeconds) {
    std::vector<Sortie> best = savingsSorties(costs, nearest, reachable, limitSeconds);
    double bestSeconds = totalSeconds(costs, best);
    if (reachable.size() > kMostTourFires) return best;
    for (const std::vector<int>& tour : candidateTours(costs, reachable)) {
        std::vector<Sortie> sorties = splitTour(costs, tour, limitSeconds);
        const double seconds = totalSeconds(costs, sorties);
        if (seconds < bestSeconds - kGainSeconds) {
            bestSeconds = seconds;
            best = std::move(sorties);
        }
    }
    return best;
}

// Runs `task(k)` for every k below `count` on up to `threads` threads, the calling one among
// them; the first exception a task throws is thrown again here once all have stopped.
template <typename Task>
void forEachOnThreads(std::size_t count, unsigned threads, const Task& task) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (std::size_t k = next++; k < count && !failed; k = next++) {
            try {
                task(k);
            } catch (...) {
                if (!failed.exchange(true)) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), count);
    for (std::size_t t = 1; t < wanted; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

SortiePlan planSorties(const SortieCosts& costs, double limitSeconds, const SortieSearchSettings& settings) {
    auto [reachable, leftOut] = reachableFires(costs, limitSeconds);
    SortiePlan plan;
    plan.leftOut = std::move(leftOut);
    if (reachable.empty()) return plan;

    const std::vector<std::vector<int>> nearest = nearestFires(costs, kNearestFires);
    std::vector<Sortie> sorties = firstSorties(costs, nearest, reachable, limitSeconds);
    const double effort = std::max(settings.effort, 0.0);
    for (std::size_t round = 0; round < kRounds; ++round) {
        // Borders a golden share of a region along from the last round's: never the same twice.
        const double shift = std::fmod(0.618033988749895 * static_cast<double>(round), 1.0);
        const std::vector<std::vector<std::size_t>> regions = sortieRegions(costs, sorties, kRegionFires, shift);
        // A list of few regions has each annealed several times from the same start, the best
        // kept: cores that would wait search instead. The count depends on the regions alone.
        const std::size_t chains = std::clamp<std::size_t>(kSearchesAtOnce / regions.size(), 1, kMostChains);
        std::vector<std::vector<Sortie>> searched(regions.size() * chains);
        const unsigned threads = reachable.size() < kFewestFiresForThreads ? 1u : settings.threads;
        forEachOnThreads(searched.size(), threads, [&](std::size_t k) {
            const std::size_t r = k / chains;
            std::vector<Sortie>& region = searched[k];
            std::size_t regionFires = 0;
            for (const std::size_t s : regions[r]) {
                region.push_back(sorties[s]);
                regionFires += sorties[s].size();
            }
            const auto tries = static_cast<std::size_t>(std::llround(
                std::max(kLeastTries, kTriesPerFire * static_cast<double>(regionFires) / static_cast<double>(kRounds)) *
                effort));
            const auto seed = static_cast<std::uint32_t>(kSeed + 7919u * round + 104729u * k);
            if (tries > 0) ruinAndRecreate(costs, nearest, region, limitSeconds, tries, seed);
            improvedAndRecut(costs, region, limitSeconds);
        });
        sorties.clear();
        for (std::size_t r = 0; r < regions.size(); ++r) {
            std::size_t best = r * chains;
            for (std::size_t k = best + 1; k < (r + 1) * chains; ++k) {
                if (totalSeconds(costs, searched[k]) < totalSeconds(costs, searched[best]) - kGainSeconds) best = k;
            }
            for (Sortie& sortie : searched[best]) sorties.push_back(std::move(sortie));
        }
        if (settings.progress) settings.progress(static_cast<double>(round + 1) / static_cast<double>(kRounds));
    }
    // The regions' sorties cut again along one tour through them all, where that gains.
    std::vector<Sortie> recut = splitTour(costs, joinedTour(costs, sorties), limitSeconds);
    if (totalSeconds(costs, recut) < totalSeconds(costs, sorties) - kGainSeconds) sorties = std::move(recut);
    plan.sorties = std::move(sorties);
    plan.totalSeconds = totalSeconds(costs, plan.sorties);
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

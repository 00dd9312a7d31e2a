// Sorties: how close to the optimum and to a long search, how much shorter than the
// nearest-neighbour plan, how fast on many fires.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

#include "ExactSorties.h"
#include "SortieLists.h"
#include "sorties/FleetFlights.h"
#include "sorties/FleetSchedule.h"
#include "sorties/SortiePlanner.h"

namespace {

using namespace firepoint::tools;

unsigned allThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// The gap to the exact optimum over the instances the tests solve exactly.
void BM_SortieGapOnExactInstances(benchmark::State& state) {
    double worst = 0.0;
    double sum = 0.0;
    std::size_t instances = 0;
    for (auto _ : state) {
        const auto comparisons = testing::compareOnExactInstances();
        for (const auto& c : comparisons) {
            worst = std::max(worst, c.gap());
            sum += c.gap();
        }
        instances = comparisons.size();
    }
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["mean_gap_percent"] = 100.0 * sum / static_cast<double>(instances);
    state.counters["worst_gap_percent"] = 100.0 * worst;
}
BENCHMARK(BM_SortieGapOnExactInstances)->Iterations(1)->Unit(benchmark::kMillisecond);

// The search ten times as long as the default, the best grouping this program knows for a list;
// kept across repetitions, since it is the same every time.
constexpr double kLongSearch = 10.0;
const SortiePlan& longSearch(const testing::SortieList& list, int fires, int kind) {
    static std::map<std::pair<int, int>, SortiePlan> done;
    const auto key = std::make_pair(fires, kind);
    auto at = done.find(key);
    if (at == done.end()) {
        SortieSearchSettings settings;
        settings.threads = allThreads();
        settings.effort = kLongSearch;
        at = done.emplace(key, planSorties(list.costs, list.limitSeconds, settings)).first;
    }
    return at->second;
}

// Arguments: the fires, and the kind of list (its shape and battery, as `everyListKind` numbers
// them). The default search on all threads against the long one.
void BM_SortieGapAgainstLongSearch(benchmark::State& state) {
    const int fires = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const testing::ListKind what = testing::everyListKind()[static_cast<std::size_t>(kind)];
    const testing::SortieList list = testing::sortieList(what.shape, fires, what.longEndurance, 7);
    SortieSearchSettings settings;
    settings.threads = allThreads();
    SortiePlan plan;
    for (auto _ : state) {
        plan = planSorties(list.costs, list.limitSeconds, settings);
        benchmark::DoNotOptimize(plan.totalSeconds);
    }
    const SortiePlan& best = longSearch(list, fires, kind);
    state.SetLabel(list.what);
    state.counters["sorties"] = static_cast<double>(plan.sorties.size());
    state.counters["long_sorties"] = static_cast<double>(best.sorties.size());
    state.counters["flight_s"] = plan.totalSeconds;
    state.counters["long_flight_s"] = best.totalSeconds;
    state.counters["gap_percent"] =
        best.totalSeconds > 0.0 ? 100.0 * (plan.totalSeconds / best.totalSeconds - 1.0) : 0.0;
}
BENCHMARK(BM_SortieGapAgainstLongSearch)
    ->ArgsProduct({{200, 1000}, benchmark::CreateDenseRange(0, 9, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: the fires, and the kind of list. The default search on all threads, timed.
void BM_SortiePlanTime(benchmark::State& state) {
    const int fires = static_cast<int>(state.range(0));
    const testing::ListKind what = testing::everyListKind()[static_cast<std::size_t>(state.range(1))];
    const testing::SortieList list = testing::sortieList(what.shape, fires, what.longEndurance, 7);
    SortieSearchSettings settings;
    settings.threads = allThreads();
    SortiePlan plan;
    for (auto _ : state) {
        plan = planSorties(list.costs, list.limitSeconds, settings);
        benchmark::DoNotOptimize(plan.totalSeconds);
    }
    state.SetLabel(list.what);
    state.counters["sorties"] = static_cast<double>(plan.sorties.size());
    state.counters["threads"] = static_cast<double>(settings.threads);
}
// Uniform with the short battery (many sorties of a few fires) and a line with the long one
// (long sorties).
BENCHMARK(BM_SortiePlanTime)
    ->ArgsProduct({{1000, 4000, 10000}, {0, 5}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 200 fires over 40 km around the base, a quadplane's three hours less a 20 % reserve; argument:
// the seconds each fire's route takes, holds included (180: a short hold; 1290: the planner's
// own 20 min).
void BM_SortiePlan200(benchmark::State& state) {
    const SortieCosts costs = testing::scatteredFires(2026, 200, 40000.0, static_cast<double>(state.range(0)));
    const double limit = 3 * 3600.0 * 0.8;
    SortieSearchSettings settings;
    settings.threads = allThreads();
    SortiePlan plan;
    for (auto _ : state) {
        plan = planSorties(costs, limit, settings);
        benchmark::DoNotOptimize(plan.totalSeconds);
    }
    const SortiePlan nearest = nearestNeighbourSorties(costs, limit);
    state.counters["sorties"] = static_cast<double>(plan.sorties.size());
    state.counters["nearest_sorties"] = static_cast<double>(nearest.sorties.size());
    state.counters["flight_s"] = plan.totalSeconds;
    state.counters["nearest_flight_s"] = nearest.totalSeconds;
    state.counters["saving_percent"] = 100.0 * (1.0 - plan.totalSeconds / nearest.totalSeconds);
}
BENCHMARK(BM_SortiePlan200)->Arg(180)->Arg(1290)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fleet of 1 to 5 aircraft flying the sorties of 200 uniform fires (the multirotor's battery),
// 10 minutes between an aircraft's sorties; argument: the aircraft. The sorties' and each fire's
// times on the grouping's costs (each fire reached at its first route point).
void BM_SortieFleet200(benchmark::State& state) {
    const testing::SortieList list = testing::sortieList(testing::ListShape::Uniform, 200, false, 7);
    SortieSearchSettings settings;
    settings.threads = allThreads();
    static const SortiePlan plan = planSorties(list.costs, list.limitSeconds, settings);
    std::vector<FleetSortie> sorties;
    double total = 0.0;
    for (const Sortie& sortie : plan.sorties) {
        FleetSortie fleet;
        fleet.flightSeconds = list.costs.sortieSeconds(sortie);
        double at = 0.0;
        int from = kBase;
        for (const int fire : sortie) {
            at += list.costs.leg(from, fire);
            fleet.firstPhotoSeconds.push_back(at);
            at += list.costs.work[static_cast<std::size_t>(fire)];
            from = fire;
        }
        total += fleet.flightSeconds;
        sorties.push_back(std::move(fleet));
    }
    const FleetSettings fleet{static_cast<std::size_t>(state.range(0)), kDefaultTurnaroundMinutes * 60.0, false};
    FleetPlan scheduled;
    for (auto _ : state) {
        scheduled = scheduleFleet(sorties, fleet);
        benchmark::DoNotOptimize(scheduled.lastPhotoSeconds);
    }
    state.counters["sorties"] = static_cast<double>(sorties.size());
    state.counters["last_photo_s"] = scheduled.lastPhotoSeconds;
    state.counters["last_landing_s"] = scheduled.lastLandingSeconds;
    state.counters["flight_s"] = total;
}
BENCHMARK(BM_SortieFleet200)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

// Sorties: how close to the optimum, how much shorter than the nearest-neighbour plan, how fast.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "ExactSorties.h"
#include "sorties/SortiePlanner.h"

namespace {

using namespace firepoint::tools;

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

// 200 fires over 40 km around the base, a quadplane's three hours less a 20 % reserve; argument:
// the seconds each fire's route takes, holds included (180: a short hold; 1290: the planner's
// own 20 min).
void BM_SortiePlan200(benchmark::State& state) {
    const SortieCosts costs = testing::scatteredFires(2026, 200, 40000.0, static_cast<double>(state.range(0)));
    const double limit = 3 * 3600.0 * 0.8;
    SortiePlan plan;
    for (auto _ : state) {
        plan = planSorties(costs, limit);
        benchmark::DoNotOptimize(plan.totalSeconds);
    }
    const SortiePlan nearest = nearestNeighbourSorties(costs, limit);
    state.counters["sorties"] = static_cast<double>(plan.sorties.size());
    state.counters["nearest_sorties"] = static_cast<double>(nearest.sorties.size());
    state.counters["flight_s"] = plan.totalSeconds;
    state.counters["nearest_flight_s"] = nearest.totalSeconds;
    state.counters["saving_percent"] = 100.0 * (1.0 - plan.totalSeconds / nearest.totalSeconds);
}
BENCHMARK(BM_SortiePlan200)->Arg(180)->Arg(1290)->Unit(benchmark::kMillisecond);

}  // namespace

// Detections merged into fires: a season's million active-fire pixels grouped by single linkage
// on the ellipsoid, and the fires made of the groups.
#include <benchmark/benchmark.h>

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fires/DetectionGroups.h"
#include "fires/FireMerge.h"

namespace {

using firepoint::tools::DetectionPlace;

constexpr std::size_t kDetections = 1000000;
constexpr double kMergeMetres = 750.0;

// Fires of 1 to 49 pixels a few hundred metres about their middle, the middles spread over a
// region of some 1 000 km by 1 000 km, as a fire season over a western state gives them; or,
// `global`, a million lone detections over the whole globe, a grid cell each.
const std::vector<DetectionPlace>& detections(bool global) {
    static const auto make = [](bool spreadOut) {
        std::mt19937 random(20260802);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::exponential_distribution<double> pixelOffset(1.0 / 300.0);
        std::vector<DetectionPlace> places;
        places.reserve(kDetections);
        const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
        while (places.size() < kDetections) {
            DetectionPlace centre;
            if (spreadOut) {
                centre = {std::asin(2.0 * unit(random) - 1.0) * 57.29577951308232, 360.0 * unit(random) - 180.0};
                places.push_back(centre);
                continue;
            }
            centre = {33.0 + 9.0 * unit(random), -124.0 + 11.0 * unit(random)};
            const int pixels = 1 + static_cast<int>(48.0 * unit(random) * unit(random));
            for (int p = 0; p < pixels && places.size() < kDetections; ++p) {
                DetectionPlace pixel;
                earth.Direct(centre.latitude, centre.longitude, 360.0 * unit(random), pixelOffset(random),
                             pixel.latitude, pixel.longitude);
                places.push_back(pixel);
            }
        }
        return places;
    };
    static const std::vector<DetectionPlace> season = make(false);
    static const std::vector<DetectionPlace> globe = make(true);
    return global ? globe : season;
}

// Groups of a million detections, on state.range(0) threads; range(1) 1 for the global list.
void BM_GroupMillionDetections(benchmark::State& state) {
    const std::vector<DetectionPlace>& places = detections(state.range(1) == 1);
    std::size_t groups = 0;
    for (auto _ : state) {
        groups = firepoint::tools::groupDetections(places, kMergeMetres, static_cast<unsigned>(state.range(0))).size();
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * places.size()));
    state.counters["detections"] = static_cast<double>(places.size());
    state.counters["fires"] = static_cast<double>(groups);
}
BENCHMARK(BM_GroupMillionDetections)
    ->Args({1, 0})
    ->Args({static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), 0})
    ->Args({static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Two clumps of half a million detections each, a hair more than the distance apart: a list
// made to cost every pair of the clumps in distance checks, told apart by the boxes of its cells.
void BM_GroupTwoClumpsJustApart(benchmark::State& state) {
    static const std::vector<DetectionPlace> clumps = [] {
        std::vector<DetectionPlace> places;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-1e-7, 1e-7);  // about a centimetre
        DetectionPlace far;
        GeographicLib::Geodesic::WGS84().Direct(38.7, -120.6, 90.0, kMergeMetres * 1.001, far.latitude, far.longitude);
        for (std::size_t i = 0; i < kDetections; ++i) {
            const DetectionPlace& at = i % 2 == 0 ? DetectionPlace{38.7, -120.6} : far;
            places.push_back({at.latitude + jitter(random), at.longitude + jitter(random)});
        }
        return places;
    }();
    std::size_t groups = 0;
    for (auto _ : state) {
        groups = firepoint::tools::groupDetections(clumps, kMergeMetres, 1).size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["fires"] = static_cast<double>(groups);
}
BENCHMARK(BM_GroupTwoClumpsJustApart)->UseRealTime()->Unit(benchmark::kMillisecond);

// The fires of a million detections of a list's columns, on all cores: the grouping and the
// fires they become (placed at their hottest pixel, with counts, times and member rows), from
// the detections as merging keeps them while the list is in hand.
void BM_MergeMillionDetections(benchmark::State& state) {
    using firepoint::tools::Detection;
    using firepoint::tools::FireRecord;
    using vek::qor::qnt::Property;
    const std::vector<DetectionPlace>& places = detections(false);
    const firepoint::tools::FireMergeColumns columns({{"acq_date", Property::Kind::String},
                                                      {"acq_time", Property::Kind::String},
                                                      {"frp", Property::Kind::Real},
                                                      {"satellite", Property::Kind::String}});
    std::vector<Detection> list(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        FireRecord fire;
        fire.id = std::to_string(i);
        fire.row = i + 1;
        fire.latitude = places[i].latitude;
        fire.longitude = places[i].longitude;
        fire.attributes = {{"acq_date", Property("2026-08-02")},
                           {"acq_time", Property(std::to_string(100 + i % 2300))},
                           {"frp", Property(0.5 + static_cast<double>(i % 400) * 0.25)},
                           {"satellite", Property("N")}};
        list[i] = columns.detectionOf(std::move(fire));
    }
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::size_t fires = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Detection> detections = list;
        state.ResumeTiming();
        firepoint::tools::FireMerging merging;
        fires =
            firepoint::tools::mergeDetections(std::move(detections), columns, kMergeMetres, threads, merging).size();
        benchmark::DoNotOptimize(fires);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * places.size()));
    state.counters["fires"] = static_cast<double>(fires);
}
BENCHMARK(BM_MergeMillionDetections)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

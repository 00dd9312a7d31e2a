// The cost of planning one fire-point route, side by side with the geodesy it cannot go below.
//
// Every figure comes from one binary and one run: the floor (the route's twelve destinations
// and eight distances alone), the route builder, the whole entry as the host calls it, the
// same entry on several threads at once, the heap allocations a route costs, and a season's
// list of fires read, planned on every core and written to one file.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchOutput.h"
#include "batch/FireBatch.h"
#include "export/RouteExport.h"
#include "fires/FireReader.h"
#include "mission/MissionFile.h"
#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/PlannerDriverManager.h"

#include "vek/qor/Coordinate.h"
#include "vek/qor/GeometryType.h"
#include "vek/qor/msn/Entity.h"
#include "vek/qor/msn/FirepointPlanner.h"
#include "vek/qor/msn/Geometry.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/Planner.h"
#include "vek/qor/msn/Player.h"
#include "vek/qor/msn/Target.h"
#include "vek/qor/msn/Vehicle.h"
#include "vek/qor/qnt/GeoSpheroid.h"

// ---------------------------------------------------------------------------------------------
// Heap allocations, the host's libraries included (they resolve operator new to this
// definition). Each thread counts its own: planning runs on the calling thread, and one
// counter shared by all threads would put a contended cache line into every allocation and
// spoil the scaling it is measured beside.

namespace {

thread_local std::atomic<std::uint64_t> heapAllocations{0};

void* countedAllocation(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* countedAlignedAllocation(std::size_t size, std::align_val_t alignment) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return countedAllocation(size);
}
void* operator new[](std::size_t size) {
    return countedAllocation(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return countedAlignedAllocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return countedAlignedAllocation(size, alignment);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

namespace {

using vek::qor::msn::Entity;
using vek::qor::msn::FirepointPlanner;
using vek::qor::msn::Geometry;
using vek::qor::msn::Plan;
using vek::qor::msn::Planner;
using vek::qor::msn::Player;
using vek::qor::msn::ProgressCallback;
using vek::qor::msn::Target;
using vek::qor::msn::Vehicle;
using vek::qor::msn::Waypoint;
using vek::qor::qnt::GeoSpheroid;

/// Opens the route builder to the benchmark.
class BenchPlanner : public FirepointPlanner {
public:
    using FirepointPlanner::buildRectAroundFire;
};

// One mission in the foothills: a fire, a base 6 km to the south-west, a landing field 4 km to
// the east, a 160 m × 90 m loop 150 m above the fire, turned by 30 degrees.
constexpr double kFireLongitude = -120.62;
constexpr double kFireLatitude = 39.07;
constexpr double kFireHeight = 610.0;
constexpr double kRelativeHeight = 150.0;
constexpr double kRectWidth = 160.0;
constexpr double kRectHeight = 90.0;
constexpr double kRectRotateDegrees = 30.0;
constexpr double kPi = 3.141592653589793;

struct Mission {
    Coordinate fire;
    Coordinate origin;
    Coordinate destination;
};

// The geodesy remembers the last unprojections of each thread, which a route's own repeated
// points use and a batch's next fire does not: the routes measured go round this many fires,
// on a grid about 50 m apart, more than the geodesy keeps, between one base and one landing
// field, as a season's list goes.
constexpr std::size_t kMissionRing = 256;

std::vector<Mission> makeMissions() {
    GeoSpheroid spheroid;
    const Coordinate first = spheroid.fromGeographic(kFireLongitude, kFireLatitude, kFireHeight);
    const Coordinate origin = spheroid.getDestination(first, 6000.0, 225.0, -300.0);
    const Coordinate destination = spheroid.getDestination(first, 4000.0, 90.0, -200.0);
    std::vector<Mission> missions;
    missions.reserve(kMissionRing);
    for (std::size_t i = 0; i < kMissionRing; ++i) {
        const double longitude = kFireLongitude + 0.00058 * static_cast<double>(i % 16);
        const double latitude = kFireLatitude + 0.00045 * static_cast<double>(i / 16);
        missions.push_back({spheroid.fromGeographic(longitude, latitude, kFireHeight), origin, destination});
    }
    return missions;
}

Plan makePlan(const Mission& mission) {
    return Plan("fire watch", Player("pilot", Vehicle("drone", 20.0)), Player(),
                Entity("base", Geometry(), mission.origin), Entity("landing", Geometry(), mission.destination));
}

Target makeTarget(const Mission& mission) {
    Target target("fire", Geometry(GeometryType::PointZM, {mission.fire}));
    target.relativeHeight() = kRelativeHeight;
    target.preTurnAngle() = 35.0;
    target.properties()[CPLString("rectWidth")] = kRectWidth;
    target.properties()[CPLString("rectHeight")] = kRectHeight;
    target.properties()[CPLString("rectRotate")] = kRectRotateDegrees;
    target.properties()[CPLString("rectClockwise")] = true;
    return target;
}

ProgressCallback hostProgress() {
    return [](double, const char*, void*) -> int { return 1; };
}

/// The calling thread's allocations per iteration over the benchmark's loop, as a counter.
class AllocationCount {
public:
    AllocationCount() : start_(heapAllocations.load(std::memory_order_relaxed)) {}

    void report(benchmark::State& state) const {
        const std::uint64_t used = heapAllocations.load(std::memory_order_relaxed) - start_;
        state.counters["allocs_per_route"] =
            benchmark::Counter(static_cast<double>(used), benchmark::Counter::kAvgIterations);
    }

private:
    std::uint64_t start_;
};

// The geodesy of one route, with the route's own arguments: twelve destinations from the fire
// and the side middles, then the two distances of each of the four entries.
void BM_GeodesyFloor(benchmark::State& state) {
    const std::vector<Mission> missions = makeMissions();
    GeoSpheroid spheroid;
    const double halfWidth = kRectWidth * 0.5;
    const double halfHeight = kRectHeight * 0.5;
    std::size_t next = 0;
    for (auto _ : state) {
        const Mission& mission = missions[next++ % kMissionRing];
        const Coordinate& fire = mission.fire;
        const Coordinate top = spheroid.getDestination(fire, halfHeight, 0.0, kRelativeHeight);
        const Coordinate bottom = spheroid.getDestination(fire, halfHeight, 180.0, kRelativeHeight);
        const Coordinate left = spheroid.getDestination(fire, halfWidth, 270.0, kRelativeHeight);
        const Coordinate right = spheroid.getDestination(fire, halfWidth, 90.0, kRelativeHeight);
        const Coordinate beyondTop = spheroid.getDestination(top, 50.0, 0.0, 0.0);
        const Coordinate beyondBottom = spheroid.getDestination(bottom, 50.0, 180.0, 0.0);
        const Coordinate beyondLeft = spheroid.getDestination(left, 50.0, 270.0, 0.0);
        const Coordinate beyondRight = spheroid.getDestination(right, 50.0, 90.0, 0.0);
        Coordinate corners[4] = {spheroid.getDestination(top, halfWidth, 270.0, 0.0),
                                 spheroid.getDestination(top, halfWidth, 90.0, 0.0),
                                 spheroid.getDestination(bottom, halfWidth, 270.0, 0.0),
                                 spheroid.getDestination(bottom, halfWidth, 90.0, 0.0)};
        double distances[8] = {
            spheroid.getDistance(beyondBottom, mission.origin), spheroid.getDistance(top, mission.destination),
            spheroid.getDistance(beyondTop, mission.origin),    spheroid.getDistance(bottom, mission.destination),
            spheroid.getDistance(beyondRight, mission.origin),  spheroid.getDistance(left, mission.destination),
            spheroid.getDistance(beyondLeft, mission.origin),   spheroid.getDistance(right, mission.destination)};
        benchmark::DoNotOptimize(corners);
        benchmark::DoNotOptimize(distances);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeodesyFloor);

void BM_BuildRectAroundFire(benchmark::State& state) {
    const std::vector<Mission> missions = makeMissions();
    BenchPlanner planner;
    const double rectRotate = kRectRotateDegrees * kPi / 180.0;
    std::size_t next = 0;
    const AllocationCount allocations;
    for (auto _ : state) {
        const Mission& mission = missions[next++ % kMissionRing];
        std::vector<Waypoint> route =
            planner.buildRectAroundFire(mission.fire, mission.origin, mission.destination, 35.0, kRelativeHeight,
                                        kRectWidth, kRectHeight, rectRotate, true);
        benchmark::DoNotOptimize(route.data());
        benchmark::ClobberMemory();
    }
    allocations.report(state);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildRectAroundFire);

std::vector<Target> makeTargets(const std::vector<Mission>& missions) {
    std::vector<Target> targets;
    targets.reserve(missions.size());
    for (const Mission& mission : missions) targets.push_back(makeTarget(mission));
    return targets;
}

// One host planning call: the driver's entry with the host's planner, a plan and a target, the
// route ending up in the plan. The plan keeps the previous route until it is replaced, as a
// host that replans a mission sees it.
void BM_StaticReplan(benchmark::State& state) {
    const std::vector<Mission> missions = makeMissions();
    Planner hostPlanner;
    Plan plan = makePlan(missions.front());
    std::vector<Target> targets = makeTargets(missions);
    const ProgressCallback progress = hostProgress();
    FirepointPlanner::StaticReplan(hostPlanner, plan, targets.front(), false, progress);
    if (plan.route().size() != 11) {
        state.SkipWithError("the mission did not plan an eleven-point route");
        return;
    }
    std::size_t next = 0;
    const AllocationCount allocations;
    for (auto _ : state) {
        FirepointPlanner::StaticReplan(hostPlanner, plan, targets[next++ % kMissionRing], false, progress);
        benchmark::ClobberMemory();
    }
    allocations.report(state);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StaticReplan);

// The same entry on every thread at once, each on a planner, plan and targets of its own.
// Throughput (routes per second of wall time) against one thread gives the scaling.
void BM_StaticReplanThreads(benchmark::State& state) {
    const std::vector<Mission> missions = makeMissions();
    Planner hostPlanner;
    Plan plan = makePlan(missions.front());
    std::vector<Target> targets = makeTargets(missions);
    const ProgressCallback progress = hostProgress();
    std::size_t next = 0;
    for (auto _ : state) {
        FirepointPlanner::StaticReplan(hostPlanner, plan, targets[next++ % kMissionRing], false, progress);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Pure arithmetic on every thread at once, no memory shared: how far this machine itself
// scales, so that the planner's scaling can be read against the cores that really run.
void BM_ComputeCalibrationThreads(benchmark::State& state) {
    double x = 1.0 + static_cast<double>(state.thread_index()) * 1e-9;
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) x = std::sqrt(x * 1.0000001 + 1e-9);
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations());
}

int hardwareThreads() {
    const unsigned reported = std::thread::hardware_concurrency();
    return reported == 0 ? 1 : static_cast<int>(reported);
}

// ---------------------------------------------------------------------------------------------
// A season's detections: 10 000 fires in a hot-spot CSV (positions by header name among other
// columns, no heights), planned with one mission template and written to one GeoJSON file.

constexpr int kBatchFires = 10000;
constexpr double kBatchGroundHeight = 600.0;

constexpr char kBatchTemplate[] = R"({
  "name": "season",
  "origin": [-120.90, 38.60, 300.0],
  "destination": [-120.40, 39.30, 450.0],
  "relativeHeight": 150,
  "preTurnAngle": 35,
  "vehicle": { "minTurnAngle": 20 },
  "properties": { "rectWidth": 160, "rectHeight": 90, "rectRotate": 30, "rectClockwise": true }
})";

struct BatchInput {
    std::filesystem::path directory;
    std::string fires;
    vek::qor::msn::PlannerDriver::ReplanFunction replan = nullptr;
    std::optional<firepoint::tools::MissionFile> mission;
};

// Written once per process: every batch run reads the same file.
const BatchInput& batchInput() {
    static const BatchInput input = [] {
        BatchInput made;
        std::string pattern = (std::filesystem::temp_directory_path() / "firepoint-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return made;
        made.directory = pattern;
        made.fires = (made.directory / "hotspots.csv").string();
        std::ofstream csv(made.fires);
        csv << "acq_date,acq_time,latitude,confidence,longitude,frp,satellite\n";
        for (int i = 0; i < kBatchFires; ++i) {
            // A 100 × 100 grid over the foothills, about 500 m apart.
            const double latitude = 38.70 + 0.0045 * (i / 100);
            const double longitude = -120.80 + 0.0058 * (i % 100);
            csv << "2026-08-" << (1 + i % 28 < 10 ? "0" : "") << 1 + i % 28 << "," << 100 + i % 2300 << "," << latitude
                << ","
                << "lnh"[i % 3] << "," << longitude << "," << 0.5 + (i % 400) * 0.25 << "," << (i % 2 == 0 ? "N" : "A")
                << "\n";
        }
        csv.close();
        // The host's way to the planner: register the driver, call its entry.
        Register_Firepoint();
        vek::qor::msn::PlannerDriver* driver = vek::qor::msn::PlannerDriverManager::getInstance().getDriverByName(
            CPLString(vek::qor::msn::kFirepointDriverName));
        if (driver != nullptr) made.replan = driver->pfnReplan;
        firepoint::tools::MissionFileOptions options;
        options.fireOptional = true;
        made.mission.emplace(firepoint::tools::parseMissionText(kBatchTemplate, "season.json", options));
        return made;
    }();
    return input;
}

std::uint64_t procStatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
    }
    return 0;
}

// The process's peak resident memory from now on: Linux restarts its high-water mark when asked.
bool restartPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

// Read, planned on state.range(0) threads and (unless `write` is false) written: what
// `firepoint-plan --fires` does. Reports routes per second of wall time, the peak resident
// memory above what the process held before, and the output's size.
void runFireBatch(benchmark::State& state, bool write) {
    const BatchInput& input = batchInput();
    if (input.replan == nullptr || !input.mission) {
        state.SkipWithError("the batch input or the planner's driver is missing");
        return;
    }
    firepoint::tools::BatchSettings settings;
    settings.threads = static_cast<unsigned>(state.range(0));
    // The hot spots come without heights: the ground stands at the foothills' 600 m.
    settings.planning.statedFireHeight = kBatchGroundHeight;
    const std::string output = (input.directory / "routes.geojson").string();
    double peakGrowth = 0.0;
    double outputBytes = 0.0;
    bool peakMeasured = true;
    std::size_t planned = 0;
    for (auto _ : state) {
        const std::uint64_t before = procStatusKilobytes("VmRSS:");
        peakMeasured = restartPeakMemory() && peakMeasured;
        firepoint::tools::FireReader fires(input.fires);
        const firepoint::tools::FireFields fields = firepoint::tools::describeFireFields(fires.columns());
        std::optional<firepoint::tools::BatchOutput> writer;
        if (write) writer.emplace(firepoint::tools::RouteFormat::GeoJson, output, false, fields);
        settings.renderAs = writer ? writer->renderAs() : std::nullopt;
        planned = 0;
        firepoint::tools::planFireBatch(fires, *input.mission, fields, input.replan, settings,
                                        [&](firepoint::tools::FireOutcome& outcome) {
                                            if (!outcome.route) return;
                                            ++planned;
                                            if (writer) writer->add(outcome);
                                        });
        if (writer) writer->finish();
        const std::uint64_t peak = procStatusKilobytes("VmHWM:");
        peakGrowth = std::max(peakGrowth, 1024.0 * static_cast<double>(peak > before ? peak - before : 0));
        std::error_code ignored;
        outputBytes = write ? static_cast<double>(std::filesystem::file_size(output, ignored)) : 0.0;
    }
    if (planned != static_cast<std::size_t>(kBatchFires)) {
        state.SkipWithError("not every fire of the batch was planned");
        return;
    }
    state.SetItemsProcessed(state.iterations() * kBatchFires);
    if (peakMeasured) state.counters["peak_rss_growth_bytes"] = peakGrowth;
    state.counters["output_bytes"] = outputBytes;
    state.counters["threads_used"] = static_cast<double>(state.range(0));
}

void BM_FireBatch(benchmark::State& state) {
    runFireBatch(state, true);
}
void BM_FireBatchPlanOnly(benchmark::State& state) {
    runFireBatch(state, false);
}

// 1, 2, 4, ... and every hardware thread.
void batchThreadCounts(benchmark::internal::Benchmark* benchmark) {
    for (int n = 1; n < hardwareThreads(); n *= 2) benchmark->Arg(n);
    benchmark->Arg(hardwareThreads());
}

const bool threadBenchmarksRegistered = [] {
    benchmark::RegisterBenchmark("BM_StaticReplanThreads", BM_StaticReplanThreads)
        ->ThreadRange(1, hardwareThreads())
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ComputeCalibrationThreads", BM_ComputeCalibrationThreads)
        ->ThreadRange(1, hardwareThreads())
        ->UseRealTime();
    // The batch starts its own threads; one benchmark thread drives it, once per repetition.
    for (auto* batch : {benchmark::RegisterBenchmark("BM_FireBatch", BM_FireBatch),
                        benchmark::RegisterBenchmark("BM_FireBatchPlanOnly", BM_FireBatchPlanOnly)}) {
        batch->Apply(batchThreadCounts)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();

// A hot-spot list's column kinds: one reading of every cell before the first fire is planned.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fires/FireReader.h"

namespace {

constexpr int kListRows = 200000;

// A satellite hot-spot list as the batch benchmark plans it: dates, times, positions, a
// confidence letter, radiative power and the satellite.
const std::string& hotSpotList() {
    static const std::string path = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "firepoint-bench-kinds.csv";
        std::ofstream out(file);
        out << "acq_date,acq_time,latitude,confidence,longitude,frp,satellite\n";
        char line[160];
        for (int i = 0; i < kListRows; ++i) {
            std::snprintf(line, sizeof line, "2026-08-%02d,%d,%.5f,%c,%.5f,%g,%c\n", 1 + i % 28, 100 + i % 2300,
                          38.70 + 0.00045 * (i / 1000), "lnh"[i % 3], -120.80 + 0.00058 * (i % 1000),
                          0.5 + (i % 400) * 0.25, i % 2 == 0 ? 'N' : 'A');
            out << line;
        }
        return file.string();
    }();
    return path;
}

// Opening the list: its columns and their kinds from every cell, on state.range(0) threads.
void BM_CsvColumnKinds(benchmark::State& state) {
    const std::string& path = hotSpotList();
    for (auto _ : state) {
        firepoint::tools::FireReader reader(path, static_cast<unsigned>(state.range(0)));
        benchmark::DoNotOptimize(reader.columns().data());
    }
    state.SetItemsProcessed(state.iterations() * kListRows);
    state.counters["rows"] = kListRows;
}
BENCHMARK(BM_CsvColumnKinds)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

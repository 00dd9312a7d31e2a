#!/usr/bin/env bash
# Builds the benchmarks (Release), runs them once with JSON output and prints one summary: the
# route's time against the geodesy floor, heap allocations per route, how concurrent
# planning scales up to the cores this machine really runs in parallel, and a batch of 10 000
# fires read, planned and written (routes per second, scaling, peak memory).
#
# FIREPOINT_BENCH_CORES=n takes n as the machine's core count instead of measuring it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
out="$build/bench-results.json"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFIREPOINT_BUILD_BENCHMARKS=ON -DFIREPOINT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target firepoint-bench -j "$(nproc)" >/dev/null

# Three repetitions and their median: one slow repetition from a busy neighbour does not
# decide a ratio.
"$build/bench/firepoint-bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json >"$build/bench-console.txt" 2>&1

cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
NPROC=$(nproc) CPU_MODEL="${cpu_model:-unknown}" CORES_OVERRIDE="${FIREPOINT_BENCH_CORES:-}" \
  python3 - "$out" <<'PY'
import json
import os
import re
import sys

RATIO_TARGET = 1.3
ALLOCATION_TARGET = 150
EFFICIENCY_TARGET = 0.80
# A thread count counts as a real core while pure arithmetic still scales this well on it.
CALIBRATION_EFFICIENCY = 0.85

with open(sys.argv[1]) as f:
    results = json.load(f)

medians = {}
for entry in results["benchmarks"]:
    if entry.get("aggregate_name") == "median":
        medians[entry["run_name"]] = entry

def find(name):
    if name not in medians:
        sys.exit(f"bench.sh: no result for {name}")
    return medians[name]

def thread_series(base):
    series = {}
    for name, entry in medians.items():
        match = re.fullmatch(re.escape(base) + r"/real_time/threads:(\d+)", name)
        if match:
            series[int(match.group(1))] = entry["items_per_second"]
    return dict(sorted(series.items()))

floor = find("BM_GeodesyFloor")
builder = find("BM_BuildRectAroundFire")
entry = find("BM_StaticReplan")
planning = thread_series("BM_StaticReplanThreads")
calibration = thread_series("BM_ComputeCalibrationThreads")

def efficiency(series, n):
    return series[n] / (n * series[1])

override = os.environ.get("CORES_OVERRIDE", "")
if override:
    cores = int(override)
    cores_source = "FIREPOINT_BENCH_CORES"
else:
    cores = 1
    for n in calibration:
        if efficiency(calibration, n) >= CALIBRATION_EFFICIENCY:
            cores = n
        else:
            break
    cores_source = f"measured: arithmetic scales >= {CALIBRATION_EFFICIENCY:.0%} up to here"

def ns(e):
    return f"{e['real_time']:.0f} {e['time_unit']}"

ratio = entry["real_time"] / floor["real_time"]
builder_ratio = builder["real_time"] / floor["real_time"]
route_allocations = entry["allocs_per_route"]
builder_allocations = builder["allocs_per_route"]
missed = []

print("firepoint benchmark summary")
print(f"  machine        : {os.environ['CPU_MODEL']}, nproc {os.environ['NPROC']}, "
      f"hardware threads {results['context'].get('num_cpus')}")
print(f"  cores used     : {cores} ({cores_source})")
print(f"  build          : {results['context'].get('library_build_type', '?')} benchmark library, "
      f"Release planner; medians of 3 repetitions")
print()
print(f"  route (BM_StaticReplan)        : {ns(entry)}")
print(f"  route builder alone            : {ns(builder)}  ({builder_ratio:.2f} x floor)")
print(f"  geodesy floor (BM_GeodesyFloor): {ns(floor)}")
verdict = "met" if ratio <= RATIO_TARGET else f"MISSED by {ratio - RATIO_TARGET:.2f}"
print(f"  route / floor                  : {ratio:.2f}  (target <= {RATIO_TARGET}: {verdict})")
if ratio > RATIO_TARGET:
    missed.append("ratio")
verdict = ("met" if route_allocations <= ALLOCATION_TARGET
           else f"MISSED by {route_allocations - ALLOCATION_TARGET:.0f}")
print(f"  heap allocations per route     : {route_allocations:.0f} "
      f"(builder alone {builder_allocations:.0f}; target <= {ALLOCATION_TARGET}: {verdict})")
if route_allocations > ALLOCATION_TARGET:
    missed.append("allocations")
print()
print("  concurrent planning (routes/s of wall time; efficiency = T(n) / (n x T(1)))")
print("   threads   routes/s    efficiency   machine's own (arithmetic)")
for n, throughput in planning.items():
    mark = ""
    if n <= cores:
        ok = efficiency(planning, n) >= EFFICIENCY_TARGET
        mark = "" if ok else f"  MISSED by {EFFICIENCY_TARGET - efficiency(planning, n):.0%}"
        if not ok:
            missed.append(f"scaling at {n}")
    else:
        mark = "  (beyond the cores used: not judged)"
    own = f"{efficiency(calibration, n):.0%}" if n in calibration else "-"
    print(f"   {n:7d} {throughput:10.0f}    {efficiency(planning, n):9.0%}   {own:>8}{mark}")

def batch_series(base):
    series = {}
    for name, entry in medians.items():
        match = re.fullmatch(re.escape(base) + r"/(\d+)/iterations:1/real_time", name)
        if match:
            series[int(match.group(1))] = entry
    return dict(sorted(series.items()))

batch = batch_series("BM_FireBatch")
batch_plan = batch_series("BM_FireBatchPlanOnly")
if batch:
    def mib(entry):
        value = entry.get("peak_rss_growth_bytes")
        return "-" if value is None else f"{value / 2**20:.1f} MiB"
    first = next(iter(batch.values()))
    print()
    print(f"  batch of 10000 fires: CSV read, planned, written as one GeoJSON file "
          f"({first.get('output_bytes', 0) / 2**20:.1f} MiB)")
    print("   threads   routes/s    efficiency   peak memory   planning alone: routes/s  efficiency")
    rate = {n: e["items_per_second"] for n, e in batch.items()}
    plan_rate = {n: e["items_per_second"] for n, e in batch_plan.items()}
    for n, entry in batch.items():
        eff = rate[n] / (n * rate[1])
        plan = (f"{plan_rate[n]:10.0f}  {plan_rate[n] / (n * plan_rate[1]):9.0%}"
                if n in plan_rate and 1 in plan_rate else "-")
        print(f"   {n:7d} {rate[n]:10.0f}    {eff:9.0%}   {mib(entry):>11}   {plan:>34}")
    all_threads = max(batch)
    judged = max((n for n in batch if n <= cores), default=1)
    eff = rate[judged] / (judged * rate[1])
    verdict = "met" if eff >= EFFICIENCY_TARGET else f"MISSED by {EFFICIENCY_TARGET - eff:.0%}"
    print(f"   efficiency at {judged} threads (all threads: {all_threads}; judged up to the cores used): "
          f"{eff:.0%} (target >= {EFFICIENCY_TARGET:.0%}: {verdict})")
    if eff < EFFICIENCY_TARGET:
        missed.append("batch scaling")
    peak = max(e.get("peak_rss_growth_bytes", 0) for e in batch.values())
    output = first.get("output_bytes", 0)
    if output:
        verdict = "met" if peak <= output else "MISSED"
        print(f"   peak memory above the start, worst thread count: {peak / 2**20:.1f} MiB, "
              f"{peak / output:.2f} x the output (target: bounded by the output: {verdict})")
        if peak > output:
            missed.append("batch memory")

print()
print("  targets: " + ("all met" if not missed else "missed: " + ", ".join(missed)))
PY

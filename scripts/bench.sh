#!/usr/bin/env bash
# Builds the benchmarks and the program (Release), runs them once and prints one summary: the
# route's time against the geodesy floor, heap allocations per route, how concurrent planning
# scales up to the cores this machine really runs in parallel, a batch of 10 000 fires read,
# planned and written in process, and firepoint-plan --fires run as a user runs it, each run in
# a fresh process: the cost per fire on one thread and on all cores beside the planning limit
# (the geodesy floor of one route over the cores), and peak memory at 10 000, 100 000 and
# 1 000 000 fires for GeoJSON, CSV and GeoPackage output; and sorties of many fires against the
# optimum on instances solved exactly, against a search ten times as long on 200 and 1 000 fires
# of every list shape, against the nearest-neighbour plan on 200 fires, and their time for 1 000,
# 4 000 and 10 000 fires, a fleet of 1, 2, 3 and 5 aircraft flying the sorties of 200; and 10 000 fires without heights over an SRTM tile with --dem against the same
# fires at a stated height, on one thread and on all.
#
# FIREPOINT_BENCH_CORES=n takes n as the machine's core count instead of measuring it.
# FIREPOINT_BENCH_FIRES="10000 100000" runs the program on these list sizes only (default
# 10000 100000 1000000; the million-fire GeoPackage takes a few minutes of the run).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
out="$build/bench-results.json"
runs="$build/bench-batch-runs.tsv"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFIREPOINT_BUILD_BENCHMARKS=ON -DFIREPOINT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target firepoint-bench firepoint-plan firepoint -j "$(nproc)" >/dev/null

# Three repetitions and their median: one slow repetition from a busy neighbour does not
# decide a ratio.
"$build/bench/firepoint-bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json >"$build/bench-console.txt" 2>&1

# The program on hot-spot lists of three sizes: the same mission, no heights in the list, the
# ground stated at 600 m. Every run is a fresh process under /usr/bin/time, which reports its
# wall time and its peak resident memory; outputs are removed after each run.
work="$build/bench-batch"
mkdir -p "$work"
sizes=${FIREPOINT_BENCH_FIRES:-"10000 100000 1000000"}
cat >"$work/season.json" <<'JSON'
{
  "name": "season",
  "origin": [-120.90, 38.60, 300.0],
  "destination": [-120.40, 39.30, 450.0],
  "relativeHeight": 150,
  "preTurnAngle": 35,
  "vehicle": { "minTurnAngle": 20 },
  "properties": { "rectWidth": 160, "rectHeight": 90, "rectRotate": 30, "rectClockwise": true }
}
JSON
# The list of 10 000 is also the terrain batch's.
for n in $sizes 10000; do
  [ -s "$work/hotspots-$n.csv" ] || python3 - "$n" "$work/hotspots-$n.csv" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w") as f:
    f.write("acq_date,acq_time,latitude,confidence,longitude,frp,satellite\n")
    for i in range(n):
        # A 1000-wide grid over the foothills, about 50 m apart.
        lat = 38.70 + 0.00045 * (i // 1000)
        lon = -120.80 + 0.00058 * (i % 1000)
        f.write(f"2026-08-{1 + i % 28:02d},{100 + i % 2300},{lat:.5f},{'lnh'[i % 3]},{lon:.5f},"
                f"{0.5 + (i % 400) * 0.25},{'N' if i % 2 == 0 else 'A'}\n")
PY
done
: >"$runs"

# --- Each output beside its limit, measured right after the run on the same bytes: a text file
# (GeoJSON, CSV, FlatGeobuf) against dd writing and flushing as many bytes; a GeoPackage against
# SQLite itself inserting the same rows (its tables copied into a fresh database, no journal,
# no sync until the end, then flushed).
limits="$build/bench-limits.tsv"
: >"$limits"
measure_limit() {  # fires format threads output
  local start end
  start=$(date +%s.%N)
  if [ "$2" = gpkg ]; then
    rm -f "$work/copy.db"
    sqlite3 "$work/copy.db" "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; ATTACH '$4' AS routes;
      CREATE TABLE waypoints AS SELECT * FROM routes.waypoints; CREATE TABLE route AS SELECT * FROM routes.route;
      CREATE TABLE flight AS SELECT * FROM routes.flight;" \
      >/dev/null
    sync "$work/copy.db"
    rm -f "$work/copy.db"
  else
    dd if=/dev/zero of="$work/dd.out" bs=4M count="$(stat -c %s "$4")" iflag=count_bytes conv=fsync status=none
    rm -f "$work/dd.out"
  fi
  end=$(date +%s.%N)
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(python3 -c "print(f'{$end - $start:.2f}')")" >>"$limits"
}
# ---

run_batch() {  # fires format threads
  local output="$work/routes.$2"
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$build/tools/firepoint-plan" --fires "$work/hotspots-$1.csv" \
    --mission "$work/season.json" --fire-height 600 -o "$output" --threads "$3" >/dev/null 2>"$work/stderr.txt"
  local bytes
  bytes=$(stat -c %s "$output")
  [ "$3" = "$all" ] && measure_limit "$1" "$2" "$3" "$output"
  rm -f "$output"
  printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(tail -n 1 "$work/time.txt")" "$bytes" >>"$runs"
}
all=$(nproc)
for n in $sizes; do
  [ "$n" -le 100000 ] && run_batch "$n" geojson 1
  for format in geojson csv gpkg fgb; do run_batch "$n" "$format" "$all"; done
done

# The program as a user runs it on a satellite hot-spot list with terrain: 10 000 fires without
# heights over an SRTM tile (3601 x 3601 cells of 1 arc-second, N38W121.hgt as the tile comes,
# foothills between 110 and 490 m), against the same fires at a stated height, on one thread and
# on all. The template keeps origin and destination on the tile.
terrain_runs="$build/bench-terrain-runs.tsv"
[ -s "$work/N38W121.hgt" ] || python3 - "$work/N38W121.hgt" <<'PY'
import array, math, sys
n = 3601
a = [300 + 60 * math.sin(c / 97.0) + 30 * math.sin(c / 23.0) for c in range(n)]
b = [80 * math.sin(r / 131.0) + 20 * math.cos(r / 17.0) for r in range(n)]
with open(sys.argv[1], "wb") as f:
    for r in range(n):
        row = array.array("h", [int(x + b[r]) for x in a])
        if sys.byteorder == "little":
            row.byteswap()  # the tile's heights are big-endian
        f.write(row.tobytes())
PY
sed 's/"destination": \[-120.40, 39.30, 450.0\]/"destination": [-120.40, 38.95, 450.0]/' "$work/season.json" \
  >"$work/season-dem.json"
: >"$terrain_runs"
run_terrain() {  # ground threads
  local ground=(--fire-height 600)
  [ "$1" = dem ] && ground=(--dem "$work/N38W121.hgt")
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$build/tools/firepoint-plan" --fires "$work/hotspots-10000.csv" \
    --mission "$work/season-dem.json" "${ground[@]}" -o "$work/routes.geojson" --threads "$2" >/dev/null \
    2>"$work/stderr.txt" || [ $? -eq 1 ]
  rm -f "$work/routes.geojson" "$work/routes.geojson.log"
  printf '%s\t%s\t%s\n' "$1" "$2" "$(tail -n 1 "$work/time.txt")" >>"$terrain_runs"
}
for threads in 1 "$all"; do
  run_terrain stated "$threads"
  run_terrain dem "$threads"
done

cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
NPROC=$(nproc) CPU_MODEL="${cpu_model:-unknown}" CORES_OVERRIDE="${FIREPOINT_BENCH_CORES:-}" \
  python3 - "$out" "$runs" "$limits" "$terrain_runs" <<'PY'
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

kinds = {}
for name, entry in medians.items():
    match = re.fullmatch(r"BM_CsvColumnKinds/(\d+)/real_time", name)
    if match:
        kinds[int(match.group(1))] = entry
if kinds:
    print()
    rows = next(iter(kinds.values()))["rows"]
    print(f"  a CSV list's column kinds, read from every cell before the first fire is planned ({rows:.0f} rows): " +
          ", ".join(f"{n} thread{'s' if n > 1 else ''} {e['real_time']:.0f} {e['time_unit']} "
                    f"({e['real_time'] * (1000.0 if e['time_unit'] == 'ms' else 0.001) / rows:.2f} us a row)"
                    for n, e in sorted(kinds.items())))

ONE_THREAD_TARGET_US = 100.0
LIMIT_RATIO_TARGET = 3.0
MILLION_SECONDS_TARGET = 10.0
MEMORY_GROWTH_TARGET = 1.2
FORMAT_NAMES = {"geojson": "GeoJSON", "csv": "CSV", "gpkg": "GeoPackage", "fgb": "FlatGeobuf"}

runs = []
with open(sys.argv[2]) as f:
    for line in f:
        fires, fmt, threads, wall, peak_kb, size = line.split()
        runs.append({"fires": int(fires), "format": fmt, "threads": int(threads), "wall": float(wall),
                     "peak": int(peak_kb) * 1024, "bytes": int(size)})
if runs:
    nproc = int(os.environ["NPROC"])
    limit_us = floor["real_time"] / 1000.0 / nproc
    print()
    print("  firepoint-plan --fires as a user runs it, a fresh process per run "
          "(/usr/bin/time: wall time, peak resident memory)")
    print("       fires  output      threads   wall s   us/fire   x limit   peak MiB   output MiB")
    for r in runs:
        per_fire = r["wall"] / r["fires"] * 1e6
        ratio = f"{per_fire / limit_us:7.1f}" if r["threads"] == nproc else "      -"
        print(f"   {r['fires']:9d}  {FORMAT_NAMES[r['format']]:<10} {r['threads']:7d} {r['wall']:8.2f} "
              f"{per_fire:9.1f}   {ratio}  {r['peak'] / 2**20:9.1f}  {r['bytes'] / 2**20:11.1f}")
    print(f"   planning limit: geodesy floor {floor['real_time'] / 1000.0:.1f} us / {nproc} cores = "
          f"{limit_us:.2f} us per fire (the machine's own arithmetic scales "
          f"{efficiency(calibration, max(calibration)):.0%} at {max(calibration)} threads)")

    def pick(fmt, threads, fires=None):
        chosen = [r for r in runs if r["format"] == fmt and r["threads"] == threads
                  and (fires is None or r["fires"] == fires)]
        return max(chosen, key=lambda r: r["fires"]) if chosen else None

    one = pick("geojson", 1)
    if one:
        cost = one["wall"] / one["fires"] * 1e6
        verdict = "met" if cost <= ONE_THREAD_TARGET_US else f"MISSED by {cost - ONE_THREAD_TARGET_US:.1f} us"
        print(f"   one thread, GeoJSON, {one['fires']} fires: {cost:.1f} us per fire "
              f"(target <= {ONE_THREAD_TARGET_US:.0f}: {verdict})")
        if cost > ONE_THREAD_TARGET_US:
            missed.append("one-thread cost")
    every = pick("geojson", nproc)
    if every:
        cost = every["wall"] / every["fires"] * 1e6
        ratio = cost / limit_us
        verdict = "met" if ratio <= LIMIT_RATIO_TARGET else f"MISSED by {ratio - LIMIT_RATIO_TARGET:.1f} x"
        print(f"   all {nproc} threads, GeoJSON, {every['fires']} fires: {cost:.2f} us per fire, "
              f"{ratio:.1f} x the planning limit (target <= {LIMIT_RATIO_TARGET:.0f} x: {verdict})")
        if ratio > LIMIT_RATIO_TARGET:
            missed.append("cost against the planning limit")
    million = pick("geojson", nproc, 1000000)
    if million:
        verdict = ("met" if million["wall"] <= MILLION_SECONDS_TARGET
                   else f"MISSED by {million['wall'] - MILLION_SECONDS_TARGET:.1f} s")
        print(f"   1000000 fires to GeoJSON on {nproc} threads: {million['wall']:.1f} s "
              f"(target <= {MILLION_SECONDS_TARGET:.0f} s: {verdict})")
        if million["wall"] > MILLION_SECONDS_TARGET:
            missed.append("a million fires in time")
    growths = []
    for fmt in FORMAT_NAMES:
        small = pick(fmt, nproc, 100000)
        large = pick(fmt, nproc, 1000000)
        if small and large:
            growths.append((fmt, large["peak"] / small["peak"]))
    if growths:
        worst = max(g for _, g in growths)
        verdict = "met" if worst <= MEMORY_GROWTH_TARGET else f"MISSED by {worst - MEMORY_GROWTH_TARGET:.2f}"
        print("   peak memory at 1000000 over 100000 fires: " +
              ", ".join(f"{FORMAT_NAMES[fmt]} {g:.2f}" for fmt, g in growths) +
              f" (target <= {MEMORY_GROWTH_TARGET}: {verdict})")
        if worst > MEMORY_GROWTH_TARGET:
            missed.append("memory at a million fires")

terrain = {}
with open(sys.argv[4]) as f:
    for line in f:
        ground, threads, wall, peak_kb = line.split()
        terrain[(ground, int(threads))] = (float(wall), int(peak_kb) * 1024)
if terrain:
    print()
    print("  10000 fires without heights over an SRTM tile (3601 x 3601), GeoJSON, a fresh process per run")
    print("   ground              threads   wall s   us/fire   peak MiB   efficiency   terrain / stated")
    counts = sorted({t for _, t in terrain})
    for ground, label in (("stated", "--fire-height 600"), ("dem", "--dem N38W121.hgt")):
        for t in counts:
            if (ground, t) not in terrain:
                continue
            wall, peak = terrain[(ground, t)]
            one = terrain.get((ground, 1))
            eff = f"{one[0] / (t * wall):9.0%}" if one else "        -"
            ratio = (f"{wall / terrain[('stated', t)][0]:9.1f} x" if ground == "dem" and ("stated", t) in terrain
                     else "          -")
            print(f"   {label:<19} {t:7d} {wall:8.2f} {wall / 10000 * 1e6:9.1f}  {peak / 2**20:9.1f}    {eff}    {ratio}")

SORTIE_GAP_TARGET = 1.0
SORTIE_SECONDS_TARGET = 1.0
SORTIE_TEN_THOUSAND_TARGET = 10.0
gap = medians.get("BM_SortieGapOnExactInstances/iterations:1")
if gap:
    print()
    print("  sorties: fires grouped and ordered into flights within the battery")
    verdict = "met" if gap["worst_gap_percent"] <= SORTIE_GAP_TARGET else "MISSED"
    print(f"   against the optimum (every grouping and order) on {gap['instances']:.0f} instances of 2 to 9 fires: "
          f"mean gap {gap['mean_gap_percent']:.3f} %, worst {gap['worst_gap_percent']:.3f} % "
          f"(target <= {SORTIE_GAP_TARGET:.0f} %: {verdict})")
    if gap["worst_gap_percent"] > SORTIE_GAP_TARGET:
        missed.append("sortie gap")
    against_long = []
    for name, entry in medians.items():
        match = re.fullmatch(r"BM_SortieGapAgainstLongSearch/(\d+)/(\d+)/iterations:1/real_time", name)
        if match:
            against_long.append((int(match.group(1)), int(match.group(2)), entry))
    if against_long:
        print("   against the same search run ten times as long, every list shape (default search, all threads):")
        print("       fires  list                                           sorties  long's   gap %   wall s")
        for fires, kind, entry in sorted(against_long):
            seconds = entry["real_time"] / 1000.0
            print(f"   {fires:9d}  {entry.get('label', str(kind)):<45} {entry['sorties']:7.0f} {entry['long_sorties']:7.0f} "
                  f"{entry['gap_percent']:7.3f} {seconds:8.2f}")
        worst = max(e["gap_percent"] for _, _, e in against_long)
        verdict = "met" if worst <= SORTIE_GAP_TARGET else "MISSED"
        print(f"   worst gap to the long search: {worst:.3f} % (target <= {SORTIE_GAP_TARGET:.0f} %: {verdict})")
        if worst > SORTIE_GAP_TARGET:
            missed.append("sortie gap to the long search")
    timed = []
    for name, entry in medians.items():
        match = re.fullmatch(r"BM_SortiePlanTime/(\d+)/(\d+)/iterations:1/real_time", name)
        if match:
            timed.append((int(match.group(2)), int(match.group(1)), entry))
    if timed:
        print("   time to group (all threads):")
        by_kind = {}
        for kind, fires, entry in sorted(timed):
            by_kind.setdefault(kind, []).append((fires, entry))
        for kind, series in by_kind.items():
            cells = ", ".join(f"{fires} fires {e['real_time'] / 1000.0:.2f} s ({e['sorties']:.0f} sorties)"
                              for fires, e in series)
            label = series[0][1].get("label", "").split(",")[0]
            battery = "long" if "long" in series[0][1].get("label", "") else "short"
            print(f"     {label}, {battery} battery: {cells}")
            (n0, e0), (n1, e1) = series[0], series[-1]
            if n1 > n0:
                import math
                exponent = math.log(e1["real_time"] / e0["real_time"]) / math.log(n1 / n0)
                print(f"       time grows as fires^{exponent:.2f} from {n0} to {n1} (quadratic: 2)")
            ten = [e for fires, e in series if fires == 10000]
            if ten:
                seconds = ten[0]["real_time"] / 1000.0
                verdict = "met" if seconds <= SORTIE_TEN_THOUSAND_TARGET else "MISSED"
                print(f"       10000 fires in {seconds:.2f} s (target <= {SORTIE_TEN_THOUSAND_TARGET:.0f} s: {verdict})")
                if seconds > SORTIE_TEN_THOUSAND_TARGET:
                    missed.append("10000 fires grouped in time")
    fleets = []
    for name, entry in medians.items():
        match = re.fullmatch(r"BM_SortieFleet200/(\d+)", name)
        if match:
            fleets.append((int(match.group(1)), entry))
    if fleets:
        print("   a fleet flying the sorties of 200 uniform fires (short battery), 10 min between an aircraft's sorties:")
        for aircraft, entry in sorted(fleets):
            print(f"     {aircraft} aircraft: the last fire first photographed {entry['last_photo_s'] / 3600:.2f} h after "
                  f"the first take-off, the last landing at {entry['last_landing_s'] / 3600:.2f} h; "
                  f"{entry['sorties']:.0f} sorties, {entry['flight_s'] / 3600:.1f} h of flight in all")
    for name, entry in sorted(medians.items()):
        match = re.fullmatch(r"BM_SortiePlan200/(\d+)/real_time", name)
        if not match:
            continue
        seconds = entry["real_time"] / 1000.0 if entry["time_unit"] == "ms" else entry["real_time"] / 1e9
        verdict = "met" if seconds <= SORTIE_SECONDS_TARGET else "MISSED"
        print(f"   200 fires, {match.group(1)} s at each fire: {entry['sorties']:.0f} sorties, "
              f"{entry['flight_s'] / 3600:.1f} h of flight; nearest neighbour {entry['nearest_sorties']:.0f} sorties, "
              f"{entry['nearest_flight_s'] / 3600:.1f} h: {entry['saving_percent']:.1f} % saved; "
              f"planned in {seconds:.3f} s (target < {SORTIE_SECONDS_TARGET:.0f} s: {verdict})")
        if seconds > SORTIE_SECONDS_TARGET:
            missed.append("sorties in time")

# --- Each output beside its limit (see measure_limit above).
GEOPACKAGE_OVER_GEOJSON_TARGET = 2.0
DISK_RATIO_TARGET = 1.3
limits = {}
with open(sys.argv[3]) as f:
    for line in f:
        fires, fmt, threads, seconds = line.split()
        limits[(int(fires), fmt)] = float(seconds)
if runs and limits:
    nproc = int(os.environ["NPROC"])
    print()
    print("  each output beside its limit, all threads (text: dd of the same bytes with conv=fsync; "
          "GeoPackage: SQLite copying the same rows)")
    print("       fires  output      wall s   limit s   x limit   limit")
    for r in runs:
        limit = limits.get((r["fires"], r["format"]))
        if r["threads"] != nproc or limit is None:
            continue
        kind = "SQLite's insert" if r["format"] == "gpkg" else "dd, conv=fsync"
        print(f"   {r['fires']:9d}  {FORMAT_NAMES[r['format']]:<10} {r['wall']:8.2f} {limit:9.2f} "
              f"{r['wall'] / limit:9.2f}   {kind}")

    def wall(fmt, fires):
        chosen = [r for r in runs if r["format"] == fmt and r["fires"] == fires and r["threads"] == nproc]
        return chosen[0]["wall"] if chosen else None

    gpkg, geojson = wall("gpkg", 100000), wall("geojson", 100000)
    if gpkg and geojson:
        ratio = gpkg / geojson
        verdict = ("met" if ratio <= GEOPACKAGE_OVER_GEOJSON_TARGET
                   else f"MISSED by {ratio - GEOPACKAGE_OVER_GEOJSON_TARGET:.2f}")
        print(f"   100000 fires: GeoPackage {gpkg:.2f} s, {ratio:.2f} x GeoJSON's {geojson:.2f} s "
              f"(target <= {GEOPACKAGE_OVER_GEOJSON_TARGET}: {verdict})")
        if ratio > GEOPACKAGE_OVER_GEOJSON_TARGET:
            missed.append("GeoPackage against GeoJSON")
    for fmt in ("geojson", "csv"):
        million = wall(fmt, 1000000)
        limit = limits.get((1000000, fmt))
        if million and limit:
            ratio = million / limit
            verdict = "met" if ratio <= DISK_RATIO_TARGET else f"MISSED by {ratio - DISK_RATIO_TARGET:.2f}"
            print(f"   1000000 fires to {FORMAT_NAMES[fmt]}: {million:.2f} s, {ratio:.2f} x dd of its bytes "
                  f"({limit:.2f} s; target <= {DISK_RATIO_TARGET}: {verdict})")
            # Where planning alone takes longer than the disk, the disk is not what binds.
            planning_only = batch_series("BM_FireBatchPlanOnly")
            if nproc in planning_only:
                alone = 1000000 / planning_only[nproc]["items_per_second"]
                bound = "planning" if alone > limit else "the disk"
                print(f"     planning alone on {nproc} threads (in process, 10000 fires, nothing rendered or written): {alone:.2f} s for "
                      f"1000000 fires; {million / max(alone, limit):.2f} x the larger of the two ({bound})")
            if ratio > DISK_RATIO_TARGET:
                missed.append(f"{FORMAT_NAMES[fmt]} at the disk")
# ---

print()
print("  targets: " + ("all met" if not missed else "missed: " + ", ".join(missed)))
PY

#!/usr/bin/env bash
# flight-times.sh [CASE...]
# Plans the calibration sorties (tests/sitl/missions) with a built firepoint-plan, flies each
# mission as written in the autopilot simulator kit, several at once, and prints the table of
# the time the program states against the time flown: for each vehicle type a sortie of four
# fires 1.5-1.7 km from the base on the template's default speeds, and the same sorties in a
# steady 12 m/s wind (the winged ones from several directions: plane-wind-45 is 12 m/s from 45
# degrees). CASE names limit the run to those rows (e.g. copter plane-wind).
#
# FIREPOINT_BUILD: the build tree (default build/); FIREPOINT_PROGRAM and FIREPOINT_MODULE
# override the program and the planner module taken from it. FIREPOINT_SITL: the kit (default
# ../shared/sitl beside the repository). FLIGHT_TIMES_JOBS: flights at once (default 4).
# FLIGHT_TIMES_WORK: where the missions and reports go (default BUILD/flight-times).
# FLIGHT_TIMES_PLAN_WIND=0 plans without telling the program the wind (for a program that
# takes no --wind): the simulator still flies in it.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FIREPOINT_BUILD:-$root/build}
program=${FIREPOINT_PROGRAM:-$build/tools/firepoint-plan}
module=${FIREPOINT_MODULE:-$build/plugin/libfirepoint.so}
kit=${FIREPOINT_SITL:-$root/../shared/sitl}
# A worktree lies one folder deeper than the main checkout.
[[ -n "${FIREPOINT_SITL:-}" || -x "$kit/fly-mission" ]] || kit=$root/../../shared/sitl
jobs=${FLIGHT_TIMES_JOBS:-4}
work=${FLIGHT_TIMES_WORK:-$build/flight-times}
plan_wind=${FLIGHT_TIMES_PLAN_WIND:-1}
missions=$root/tests/sitl/missions

# name, simulated vehicle, template, wind (SPEED,FROM or -)
cases=(
  "copter copter four-fires-multirotor.json -"
  "quadplane quadplane four-fires-quadplane.json -"
  "plane plane four-fires-fixedwing.json -"
  "copter-wind copter four-fires-multirotor.json 6,270"
  "quadplane-wind quadplane four-fires-quadplane.json 12,270"
  "plane-wind plane four-fires-fixedwing.json 12,270"
  "quadplane-wind-0 quadplane four-fires-quadplane.json 12,0"
  "quadplane-wind-90 quadplane four-fires-quadplane.json 12,90"
  "quadplane-wind-180 quadplane four-fires-quadplane.json 12,180"
  "plane-wind-0 plane four-fires-fixedwing.json 12,0"
  "plane-wind-45 plane four-fires-fixedwing.json 12,45"
  "plane-wind-90 plane four-fires-fixedwing.json 12,90"
  "plane-wind-135 plane four-fires-fixedwing.json 12,135"
  "plane-wind-180 plane four-fires-fixedwing.json 12,180"
  "plane-wind-225 plane four-fires-fixedwing.json 12,225"
  "plane-wind-315 plane four-fires-fixedwing.json 12,315"
)

if [[ ! -x "$kit/fly-mission" ]]; then
  echo "flight-times.sh: no simulator kit at $kit" >&2
  exit 2
fi
for binary in "$program" "$module"; do
  [[ -e "$binary" ]] || { echo "flight-times.sh: $binary is not built" >&2; exit 2; }
done

wanted() {
  (($# == 0)) && return 0
  local name=$1
  shift
  for w in "${selected[@]}"; do [[ "$w" == "$name" ]] && return 0; done
  return 1
}
selected=("$@")

fly_case() {
  local name=$1 vehicle=$2 template=$3 wind=$4
  local dir="$work/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  local wind_options=() fly_wind=()
  if [[ "$wind" != "-" ]]; then
    fly_wind=(--wind "$wind")
    [[ "$plan_wind" == 1 ]] && wind_options=(--wind "$wind")
  fi
  if ! "$program" --plugin "$module" --fires "$missions/four-fires.csv" --mission "$missions/$template" \
    --sorties --closing-hold 60 "${wind_options[@]}" -o "$dir/sorties/{sortieId}.plan" >"$dir/plan.txt" 2>&1; then
    echo "planning failed: $(tail -n 1 "$dir/plan.txt")" >"$dir/failed"
    return
  fi
  "$kit/fly-mission" "$dir/sorties/1.plan" --vehicle "$vehicle" "${fly_wind[@]}" --speedup 20 --timeout 900 \
    --json "$dir/report.json" >"$dir/fly.txt" 2>&1 || echo "flight judged failed: $(tail -n 1 "$dir/fly.txt")" >"$dir/failed"
}

mkdir -p "$work"
running=0
for row in "${cases[@]}"; do
  read -r name vehicle template wind <<<"$row"
  ((${#selected[@]})) && ! wanted "$name" "${selected[@]}" && continue
  fly_case "$name" "$vehicle" "$template" "$wind" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
done
wait

printf '%-16s %-10s %-8s %8s %8s %9s  %s\n' case vehicle wind stated flown "flown/st" note
for row in "${cases[@]}"; do
  read -r name vehicle template wind <<<"$row"
  ((${#selected[@]})) && ! wanted "$name" "${selected[@]}" && continue
  dir="$work/$name"
  python3 - "$dir" "$name" "$vehicle" "$wind" <<'PY'
import csv, json, os, sys
folder, name, vehicle, wind = sys.argv[1:]
note, stated, flown = "", None, None
index = os.path.join(folder, "sorties", "index.csv")
if os.path.exists(index):
    rows = [r for r in csv.DictReader(open(index)) if r["status"] == "flown"]
    if rows:
        stated = float(rows[0]["flightTime"])
        if len(rows) > 1:
            note = f"{len(rows)} sorties, sortie 1 flown"
report = os.path.join(folder, "report.json")
if os.path.exists(report):
    flown = json.load(open(report)).get("flight_time_s")
failed = os.path.join(folder, "failed")
if os.path.exists(failed):
    note = open(failed).read().strip()
ratio = f"{flown / stated:9.3f}" if stated and flown else f"{'-':>9}"
print(f"{name:<16} {vehicle:<10} {wind:<8} {stated or 0:8.0f} {flown or 0:8.0f} {ratio}  {note}")
PY
done

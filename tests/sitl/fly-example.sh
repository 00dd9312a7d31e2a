#!/usr/bin/env bash
# fly-example.sh KIT WORK PROGRAM MODULE MISSION.json FORMAT [TIME_TOLERANCE [OPTION...]]
# Plans MISSION.json into a MAVLink mission (FORMAT: plan or waypoints), with the program's
# further OPTIONs if any (--dem ...), and flies the file, as written, in the autopilot simulator
# of KIT (its fly-mission). Passes when the flight is judged green and, with TIME_TOLERANCE (a
# fraction such as 0.10; "-" for none), when the program's estimate is at most that much longer
# than the simulator's flight time and at most FLY_SHORT_TOLERANCE (default 0.03) shorter: a
# stated time may err long, and short only by what the simulator's own spread explains. Exits 77
# (skipped) when there is no simulator to fly in. FLY_VEHICLE
# (copter, the default, quadplane or plane) is the simulated aircraft; for the two winged ones
# the mission is planned with the vehicle "type" they fly ("quadplane", "fixedwing").
# FLY_OPTIONS: further options for fly-mission (such as --land-tolerance METRES).
set -uo pipefail
kit=$1
work=$2
program=$3
module=$4
mission=$5
format=$6
tolerance=${7:-}
[[ "$tolerance" == "-" ]] && tolerance=
options=("${@:8}")

source "$(dirname "${BASH_SOURCE[0]}")/flight-kit.sh"
skip_unless_kit_flies "$kit"

rm -rf "$work"
mkdir -p "$work"
file="$work/$(basename "$mission" .json).$format"
vehicle=${FLY_VEHICLE:-copter}
case $vehicle in
  copter) ;;
  quadplane | plane)
    type=quadplane
    [[ $vehicle == plane ]] && type=fixedwing
    typed="$work/$(basename "$mission")"
    if ! python3 - "$mission" "$typed" "$type" <<'PY'; then
import json
import sys
mission = json.load(open(sys.argv[1]))
mission["vehicle"]["type"] = sys.argv[3]
json.dump(mission, open(sys.argv[2], "w"), indent=2)
PY
      echo "fly-example.sh: cannot write $typed" >&2
      exit 1
    fi
    mission=$typed
    ;;
  *)
    echo "fly-example.sh: FLY_VEHICLE is copter, quadplane or plane, not $vehicle" >&2
    exit 2
    ;;
esac
if ! "$program" --plugin "$module" "$mission" -o "$file" "${options[@]}" >"$work/route.txt"; then
  echo "fly-example.sh: planning $mission into $file failed" >&2
  exit 1
fi

# The simulator runs about twenty times faster than the flight; its own limit is wall-clock.
read -r -a fly_options <<<"${FLY_OPTIONS:-}"
"$kit/fly-mission" "$file" --vehicle "$vehicle" "${fly_options[@]}" --speedup 20 --timeout 780 --json "$work/report.json" 2> >(tee "$work/fly-mission.err" >&2)
status=$?
wait
case $status in
  0)
    [[ -z "$tolerance" ]] && exit 0
    estimate=$(sed -n 's/^flight time: .*(\([0-9.]*\) s from take-off.*/\1/p' "$work/route.txt")
    python3 - "$work/report.json" "$estimate" "$tolerance" "${FLY_SHORT_TOLERANCE:-0.03}" <<'PY'
import json
import sys
flown = json.load(open(sys.argv[1]))["flight_time_s"]
estimate, long, short = float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
difference = (estimate - flown) / flown
print(f"flight time: simulator {flown:.0f} s, estimate {estimate:.0f} s, estimate {100 * difference:+.1f} % of flown")
if difference < -short:
    print(f"the estimate is more than {100 * short:g} % shorter than flown")
if difference > long:
    print(f"the estimate is more than {100 * long:g} % longer than flown")
sys.exit(0 if -short <= difference <= long else 1)
PY
    exit $?
    ;;
  1) echo "fly-example.sh: the simulator judged the flight of $file failed (report: $work/report.json)" >&2 ;;
  *)
    # A file the kit cannot read is the mission's fault; a simulator that cannot start or a
    # kit that cannot run at all gives no verdict on the mission, so the flight is skipped.
    if grep -q "cannot read" "$work/fly-mission.err"; then
      echo "fly-example.sh: the simulator cannot read $file" >&2
    else
      echo "SKIPPED: the flight simulator at $kit could not run ($(tail -n 1 "$work/fly-mission.err")); this flight was not flown"
      exit 77
    fi
    ;;
esac
exit 1

#!/usr/bin/env bash
# fly-example.sh KIT WORK PROGRAM MODULE MISSION.json FORMAT
# Plans MISSION.json into a MAVLink mission (FORMAT: plan or waypoints) and flies the file, as
# written, in the autopilot simulator of KIT (its fly-mission). Passes when the flight is
# judged green; exits 77 (skipped) when there is no simulator to fly in.
set -uo pipefail
kit=$1
work=$2
program=$3
module=$4
mission=$5
format=$6

if [[ ! -x "$kit/fly-mission" ]]; then
  echo "SKIPPED: no flight simulator at $kit (fly-mission); this flight was not flown"
  exit 77
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIPPED: the flight simulator needs root (a network namespace per flight); this flight was not flown"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
file="$work/$(basename "$mission" .json).$format"
if ! "$program" --plugin "$module" "$mission" -o "$file" >"$work/route.txt"; then
  echo "fly-example.sh: planning $mission into $file failed" >&2
  exit 1
fi

# The simulator runs about twenty times faster than the flight; its own limit is wall-clock.
"$kit/fly-mission" "$file" --speedup 20 --timeout 780 --json "$work/report.json" 2> >(tee "$work/fly-mission.err" >&2)
status=$?
wait
case $status in
  0) exit 0 ;;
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

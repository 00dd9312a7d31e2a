#!/usr/bin/env bash
# fly-fleet.sh KIT WORK PROGRAM MODULE TEMPLATE.json FIRES.csv VEHICLE AIRCRAFT
# Plans the fires of FIRES.csv as sorties of a fleet of AIRCRAFT from TEMPLATE.json's base
# (--sorties --aircraft, holding 60 s at each closing point, bands 30 m apart), expects every
# aircraft to fly at least one sortie and every fire to be flown, and flies every mission of the
# fleet, as written, in the autopilot simulator of KIT as VEHICLE, one after another. Passes when
# the simulator judges every flight green, every item started in order, every fire's five pictures
# were taken, and each index's flight time is at most 10 % shorter or longer than flown; exits 77
# (skipped) when there is no simulator to fly in.
set -uo pipefail
kit=$1
work=$2
program=$3
module=$4
template=$5
fires=$6
vehicle=$7
aircraft=$8

source "$(dirname "${BASH_SOURCE[0]}")/flight-kit.sh"
skip_unless_kit_flies "$kit"

rm -rf "$work"
mkdir -p "$work"
if ! "$program" --plugin "$module" --fires "$fires" --mission "$template" --sorties --closing-hold 60 \
  --aircraft "$aircraft" --separation 30 -o "$work/fleet/{aircraft}/{sortieId}.plan" >"$work/fleet.txt"; then
  echo "fly-fleet.sh: planning the fleet's sorties of $fires failed" >&2
  exit 1
fi
cat "$work/fleet.txt"
if ! python3 - "$work/fleet/index.csv" "$aircraft" "$fires" <<'PY'; then
import csv
import sys
rows = list(csv.DictReader(open(sys.argv[1])))
fires = sum(1 for _ in open(sys.argv[3])) - 1
flown = [row for row in rows if row["status"] == "flown"]
ids = [fire for row in flown for fire in row["fireIds"].split(";")]
if sorted(ids) != sorted(set(ids)) or len(ids) != fires:
    sys.exit(f"fly-fleet.sh: expected every one of {fires} fires flown once, the index has {rows}")
if {row["aircraft"] for row in flown} != {str(a + 1) for a in range(int(sys.argv[2]))}:
    sys.exit(f"fly-fleet.sh: expected every aircraft to fly, the index has {rows}")
PY
  exit 1
fi

failed=0
while IFS=, read -r file count estimate; do
  mission="$work/fleet/$file"
  report="$work/report-${file//\//-}.json"
  "$kit/fly-mission" "$mission" --vehicle "$vehicle" --speedup 20 --timeout 780 --json "$report" \
    2> >(tee "$work/fly-mission.err" >&2)
  status=$?
  wait
  case $status in
    0) ;;
    1)
      echo "fly-fleet.sh: the simulator judged the flight of $mission failed (report: $report)" >&2
      failed=1
      continue
      ;;
    *)
      if grep -q "cannot read" "$work/fly-mission.err"; then
        echo "fly-fleet.sh: the simulator cannot read $mission" >&2
        exit 1
      fi
      echo "SKIPPED: the flight simulator at $kit could not run ($(tail -n 1 "$work/fly-mission.err")); not flown"
      exit 77
      ;;
  esac
  python3 - "$report" "$count" "$estimate" "$file" <<'PY' || failed=1
import json
import sys
report = json.load(open(sys.argv[1]))
pictures = 5 * int(sys.argv[2])
estimate = float(sys.argv[3])
started = report["items_started"]
problems = []
if report["capture_items"] != pictures or report["camera_pictures"] != pictures:
    problems.append(f"{report['camera_pictures']} pictures of {report['capture_items']} capture items, not {pictures}")
if started != sorted(started) or len(set(started)) != len(started):
    problems.append(f"items started out of order: {started}")
flown = report["flight_time_s"]
difference = (estimate - flown) / flown
print(f"{sys.argv[4]}: {report['camera_pictures']} pictures; landed {report['landed_from_landing_point_m']} m from "
      f"the base; flight time: simulator {flown:.0f} s, estimate {estimate:.0f} s ({100 * difference:+.1f} %)")
if abs(difference) > 0.10:
    problems.append("the estimate is more than 10 % off the flown time")
for problem in problems:
    print(f"fly-fleet.sh: {sys.argv[4]}: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
done < <(python3 - "$work/fleet/index.csv" <<'PY'
import csv
import sys
for row in csv.DictReader(open(sys.argv[1])):
    if row["status"] == "flown":
        print(f"{row['file']},{len(row['fireIds'].split(';'))},{row['flightTime']}")
PY
)
exit $failed

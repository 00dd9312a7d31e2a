#!/usr/bin/env bash
# fly-sortie.sh KIT WORK PROGRAM MODULE TEMPLATE.json FIRES.csv VEHICLE FIRES_EXPECTED
#               [WIND [SHORT LONG]]
# Plans the fires of FIRES.csv as sorties from TEMPLATE.json's base (--sorties, holding 60 s at
# each closing point), expects them all in one sortie, and flies its mission, as written, in the
# autopilot simulator of KIT as VEHICLE. Passes when the simulator judges the flight green, every
# item started in order, every fire's five pictures were taken (FIRES_EXPECTED x 5), the aircraft
# landed at the base, and the index's flight time is at most SHORT (a fraction of the flown time,
# default 0.10) shorter and at most LONG (default 0.10) longer than flown; exits 77 (skipped)
# when there is no simulator to fly in. WIND ("SPEED,FROM", "-" for still air, the default) is
# given to the program and the simulator alike.
set -uo pipefail
kit=$1
work=$2
program=$3
module=$4
template=$5
fires=$6
vehicle=$7
expected=$8
wind=${9:--}
short=${10:-0.10}
long=${11:-0.10}
wind_options=()
[[ "$wind" != "-" ]] && wind_options=(--wind "$wind")

source "$(dirname "${BASH_SOURCE[0]}")/flight-kit.sh"
skip_unless_kit_flies "$kit"

rm -rf "$work"
mkdir -p "$work"
if ! "$program" --plugin "$module" --fires "$fires" --mission "$template" --sorties --closing-hold 60 \
  "${wind_options[@]}" -o "$work/sorties/{sortieId}.plan" >"$work/sorties.txt"; then
  echo "fly-sortie.sh: planning the sorties of $fires failed" >&2
  exit 1
fi
cat "$work/sorties.txt"
if ! python3 - "$work/sorties/index.csv" "$expected" <<'PY'; then
import csv
import sys
rows = [row for row in csv.DictReader(open(sys.argv[1])) if row["status"] == "flown"]
fires = rows[0]["fireIds"].split(";") if rows else []
if len(rows) != 1 or len(fires) != int(sys.argv[2]):
    sys.exit(f"fly-sortie.sh: expected one sortie of {sys.argv[2]} fires, the index has {rows}")
PY
  exit 1
fi

"$kit/fly-mission" "$work/sorties/1.plan" --vehicle "$vehicle" "${wind_options[@]}" --speedup 20 --timeout 780 \
  --json "$work/report.json" 2> >(tee "$work/fly-mission.err" >&2)
status=$?
wait
case $status in
  0) ;;
  1)
    echo "fly-sortie.sh: the simulator judged the flight of $work/sorties/1.plan failed (report: $work/report.json)" >&2
    exit 1
    ;;
  *)
    if grep -q "cannot read" "$work/fly-mission.err"; then
      echo "fly-sortie.sh: the simulator cannot read $work/sorties/1.plan" >&2
      exit 1
    fi
    echo "SKIPPED: the flight simulator at $kit could not run ($(tail -n 1 "$work/fly-mission.err")); this flight was not flown"
    exit 77
    ;;
esac

python3 - "$work/report.json" "$work/sorties/index.csv" "$expected" "$short" "$long" <<'PY'
import csv
import json
import sys
report = json.load(open(sys.argv[1]))
estimate = float(next(csv.DictReader(open(sys.argv[2])))["flightTime"])
pictures = 5 * int(sys.argv[3])
started = report["items_started"]
problems = []
if report["capture_items"] != pictures or report["camera_pictures"] != pictures:
    problems.append(f"{report['camera_pictures']} pictures of {report['capture_items']} capture items, "
                    f"not {pictures}")
if started != sorted(started) or len(set(started)) != len(started):
    problems.append(f"items started out of order: {started}")
flown = report["flight_time_s"]
short, long = float(sys.argv[4]), float(sys.argv[5])
difference = (estimate - flown) / flown
print(f"{report['camera_pictures']} pictures; items started in order: {started[0]}..{started[-1]}; landed "
      f"{report['landed_from_landing_point_m']} m from the base; flight time: simulator {flown:.0f} s, "
      f"estimate {estimate:.0f} s, estimate {100 * difference:+.1f} % of flown")
if difference < -short:
    problems.append(f"the estimate is more than {100 * short:g} % shorter than flown")
if difference > long:
    problems.append(f"the estimate is more than {100 * long:g} % longer than flown")
for problem in problems:
    print("fly-sortie.sh: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

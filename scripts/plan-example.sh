#!/usr/bin/env bash
# Builds firepoint-plan and plans the example mission: prints the route and writes its
# GeoJSON and SVG preview to out/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$root/scripts/install-deps.sh" build
# The program, its module and its manual page only: the test suites and benchmarks need the test
# command's tools.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFIREPOINT_BUILD_TESTS=OFF -DFIREPOINT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target firepoint-plan firepoint \
  firepoint-plan-manual

mkdir -p "$root/out"
"$root/build/tools/firepoint-plan" "$root/examples/sierra-foothills.json" \
  -o "$root/out/sierra-foothills.geojson" --svg "$root/out/sierra-foothills.svg"
echo "Wrote out/sierra-foothills.geojson and out/sierra-foothills.svg"

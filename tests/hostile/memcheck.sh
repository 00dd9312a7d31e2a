#!/usr/bin/env bash
# memcheck.sh VALGRIND EXPECTED_STATUS SUPPRESSIONS PROGRAM ARGUMENTS...
# Runs PROGRAM under Valgrind memcheck and passes when it ends with EXPECTED_STATUS and memcheck
# saw no invalid access, no use of undefined values and no block definitely or indirectly lost
# (memcheck then exits 99 instead).
set -uo pipefail
valgrind=$1
expected=$2
suppressions=$3
shift 3
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$valgrind" --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --track-origins=yes --num-callers=40 --suppressions="$suppressions" --log-file="$log" \
  "$@" >/dev/null 2>&1
status=$?
if [[ $status -ne $expected ]]; then
  cat "$log"
  echo "memcheck.sh: exit status $status, expected $expected (99: memcheck found errors)" >&2
  exit 1
fi
grep -E "ERROR SUMMARY|definitely lost|indirectly lost" "$log"

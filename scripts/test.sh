#!/usr/bin/env bash
# Builds the project and runs every test: the plain build with the whole suite (Valgrind and the
# simulator flights included), then the suite again without those under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer, then the libFuzzer targets built with
# clang (bounded runs and the kept regressions). Any failure or sanitizer report fails the run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/install-deps.sh" test

configure_and_build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
}

run_tests() {
  local dir=$1
  shift
  ctest --test-dir "$root/$dir" --output-on-failure --no-tests=error -j "$jobs" "$@"
}

echo "== plain build"
# The example's command may have configured build/ without the suites; they are wanted here.
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIREPOINT_BUILD_TESTS=ON -DFIREPOINT_BUILD_BENCHMARKS=ON
run_tests build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DFIREPOINT_SANITIZE=address,undefined \
  -DFIREPOINT_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests build-asan -LE 'memcheck|sitl'

echo "== ThreadSanitizer"
configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DFIREPOINT_SANITIZE=thread \
  -DFIREPOINT_BUILD_BENCHMARKS=OFF
# ThreadSanitizer's shadow memory wants a fixed address layout; kernels with more mmap
# randomisation than it knows refuse it at start, so run it without randomisation where allowed.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  no_aslr=(setarch "$(uname -m)" -R)
fi
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp" \
  "${no_aslr[@]}" ctest --test-dir "$root/build-tsan" --output-on-failure --no-tests=error -j "$jobs" \
  -LE 'memcheck|sitl'

echo "== libFuzzer targets (clang), bounded runs and kept regressions"
configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DFIREPOINT_BUILD_FUZZERS=ON -DFIREPOINT_BUILD_BENCHMARKS=OFF
run_tests build-fuzz -L fuzz

echo "All tests passed."

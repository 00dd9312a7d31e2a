#!/usr/bin/env bash
# Installs the build stripped into a scratch prefix, as the README says, and uses the installed
# tree as a user would: the program plans an installed example with the installed module, the
# manual page names the prefix it was installed into and reads without warnings, nothing is
# left with its debugging symbols, and the host's headers come only with the development
# component.
# usage: installed-tree.sh BUILD_DIR SCRATCH_DIR GROFF
set -euo pipefail
build=$1
scratch=$2
groff=$3
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" --strip >"$scratch/install.log"

for file in bin/firepoint-plan lib/libfirepoint.so lib/libvek_msn.so lib/libvek_qnt.so \
  share/man/man1/firepoint-plan.1 share/firepointplanner/examples/sierra-foothills.json \
  share/doc/firepointplanner/README.md; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -e "$prefix/include" ] && fail "the host's headers are installed without the development component"
[ -e "$prefix/bin/firepoint-plan-manpage" ] && fail "the manual page's generator is installed"

for binary in bin/firepoint-plan lib/libfirepoint.so lib/libvek_msn.so lib/libvek_qnt.so; do
  if readelf -S --wide "$prefix/$binary" | grep -Eq ' \.(debug_info|symtab) '; then
    fail "$binary keeps its debugging symbols after --strip"
  fi
done

page=$prefix/share/man/man1/firepoint-plan.1
warnings=$("$groff" -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff failed on the installed page"
[ -z "$warnings" ] || fail "groff warns about the installed page: $warnings"
# As a reader sees it: plain, on lines long enough to hold a path whole.
"$groff" -man -Tutf8 -P-cbou -rLL=2000n "$page" >"$scratch/page.txt" 2>/dev/null
for installed in "$prefix/share/firepointplanner/examples" "$prefix/lib/libfirepoint.so" \
  "$prefix/share/doc/firepointplanner"; do
  grep -qF "$installed" "$scratch/page.txt" || fail "the manual page does not name $installed, where it was installed"
done

# The installed program, with no module named, finds the installed one.
status=0
(cd "$scratch" && env -u FIREPOINT_PLUGIN "$prefix/bin/firepoint-plan" \
  "$prefix/share/firepointplanner/examples/sierra-foothills.json" -o sierra.plan >plan.out 2>plan.err) || status=$?
[ "$status" -eq 0 ] || fail "the installed program exits $status on the installed example: $(cat "$scratch/plan.err")"
[ -s "$scratch/sierra.plan" ] || fail "the installed program wrote no mission"

cmake --install "$build" --prefix "$scratch/development" --component development >"$scratch/development.log"
[ -f "$scratch/development/include/vek/qor/msn/Planner.h" ] ||
  fail "the development component does not install the host's headers"

[ "$failures" -eq 0 ] && echo "the installed tree plans, reads and is stripped"
exit $((failures > 0))

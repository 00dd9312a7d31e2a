#!/usr/bin/env bash
# scripts/install-deps.sh against a package manager whose lock another process holds: apt-get,
# dpkg-query and sudo are stand-ins on the PATH, so that nothing is installed and the real lock
# is never touched.
# usage: install-deps-lock-wait.sh SCRIPTS_DIR SCRATCH_DIR
set -euo pipefail
script=$1/install-deps.sh
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin"

# Every package is missing.
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
printf 'unknown ok not-installed'
STUB
cat >"$scratch/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
# Refuses with the lock held for its first STUB_LOCKED_CALLS calls (or with STUB_FAILURE), as
# apt-get 2.6 says it; every call's arguments go to calls.log.
cat >"$scratch/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
log=$STUB_DIR/calls.log
echo "$*" >>"$log"
calls=$(wc -l <"$log")
if [ -n "${STUB_FAILURE:-}" ]; then
  echo "$STUB_FAILURE" >&2
  exit 100
fi
if [ "$calls" -le "${STUB_LOCKED_CALLS:-0}" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
echo "stand-in apt-get $1 done"
STUB
chmod +x "$scratch/bin/"*

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the script with the stand-ins; sets status, err, seconds and calls.
run() {
  rm -f "$scratch/calls.log"
  local start=$SECONDS
  status=0
  env PATH="$scratch/bin:$PATH" STUB_DIR="$scratch" "$@" bash "$script" build >"$scratch/out" 2>"$scratch/err" ||
    status=$?
  seconds=$((SECONDS - start))
  err=$(cat "$scratch/err")
  calls=0
  if [ -f "$scratch/calls.log" ]; then calls=$(wc -l <"$scratch/calls.log"); fi
}

# The lock is freed while the script waits: the update is tried again, the install follows.
run FIREPOINT_APT_LOCK_WAIT=30 STUB_LOCKED_CALLS=2
[ "$status" -eq 0 ] || fail "freed lock: exit $status, $err"
[ "$calls" -eq 4 ] || fail "freed lock: $calls calls of apt-get, not 2 refused updates, the update and the install"
grep -q "waiting for the package manager's lock, at most" <<<"$err" || fail "freed lock: no waiting message: $err"
install_call=$(grep ' install ' "$scratch/calls.log" || true)
timeout=$(sed -n 's/.*DPkg::Lock::Timeout=\([0-9]*\).*/\1/p' <<<"$install_call")
[ -n "$timeout" ] && [ "$timeout" -gt 0 ] && [ "$timeout" -le 30 ] ||
  fail "freed lock: the install is not told to wait for the dpkg lock within the bound: $install_call"

# The lock stays held: the script gives up at the bound, saying why, with apt-get's status.
run FIREPOINT_APT_LOCK_WAIT=3 STUB_LOCKED_CALLS=1000
[ "$status" -eq 100 ] || fail "held lock: exit $status, not apt-get's 100"
[ "$seconds" -ge 3 ] && [ "$seconds" -le 8 ] || fail "held lock: gave up after $seconds s, bound 3 s"
grep -q "still holds the package manager's lock after 3 s" <<<"$err" || fail "held lock: no reason given: $err"
grep -q ' install ' "$scratch/calls.log" && fail "held lock: installed after the update failed"

# Any other failure is not waited for.
run FIREPOINT_APT_LOCK_WAIT=30 "STUB_FAILURE=E: Unable to locate package libgdal-dev"
[ "$status" -eq 100 ] || fail "other failure: exit $status"
[ "$calls" -eq 1 ] || fail "other failure: apt-get called $calls times"
grep -q "waiting" <<<"$err" && fail "other failure: waited: $err"

run FIREPOINT_APT_LOCK_WAIT=ten
[ "$status" -eq 2 ] || fail "bad bound: exit $status"
grep -q "FIREPOINT_APT_LOCK_WAIT wants whole seconds, not 'ten'" <<<"$err" || fail "bad bound: $err"

[ "$failures" -eq 0 ] && echo "install-deps.sh waits for the lock within its bound"
exit $((failures > 0))

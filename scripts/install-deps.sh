#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again.
#
#   install-deps.sh build   what building and running firepoint-plan needs (the default)
#   install-deps.sh test    that, and the tools the test command adds: GoogleTest, Google
#                           Benchmark, clang and its fuzzing run-time, Valgrind, clang-format,
#                           xmllint, groff
#
# When another apt or dpkg holds the package manager's lock (an unattended upgrade, a second
# terminal), it waits for the lock up to FIREPOINT_APT_LOCK_WAIT seconds (default 600), then
# fails saying so.
set -euo pipefail

lock_wait=${FIREPOINT_APT_LOCK_WAIT:-600}
if ! [[ $lock_wait =~ ^[0-9]+$ ]]; then
  echo "$0: FIREPOINT_APT_LOCK_WAIT wants whole seconds, not '$lock_wait'" >&2
  exit 2
fi

build_packages=(
  build-essential cmake ninja-build pkg-config
  libgdal-dev gdal-bin
  libsqlite3-dev sqlite3
  libgeographiclib-dev
  libcli11-dev
  liblemon-dev
  libboost-dev
  nlohmann-json3-dev
)
test_packages=(
  clang-format
  clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  valgrind
  python3 libxml2-utils
  groff-base
  python3-gdal python3-qgis
)

case "${1:-build}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [build|test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All required packages are installed."
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

lock_message='Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock'
deadline=$((SECONDS + lock_wait))

# Runs apt-get with ARGUMENTS, again while another process holds the lock it needs, until the
# deadline. apt-get waits for the dpkg lock itself when told how long (DPkg::Lock::Timeout), but
# not for the package lists' lock of an update, which it refuses at once.
apt_get() {
  local errors status
  errors=$(mktemp)
  while true; do
    status=0
    { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o "DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0))" "$@" \
        2>&1 1>&3 3>&- | tee "$errors" >&2; } 3>&1 || status=$?
    if [ "$status" -eq 0 ] || ! grep -Eq "$lock_message" "$errors"; then
      rm -f "$errors"
      return "$status"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$errors"
      echo "$0: another process still holds the package manager's lock after ${lock_wait} s;" \
        "run this again when it has finished (FIREPOINT_APT_LOCK_WAIT=SECONDS waits longer)" >&2
      return "$status"
    fi
    echo "$0: waiting for the package manager's lock, at most $((deadline - SECONDS)) s more" >&2
    sleep $((deadline - SECONDS < 2 ? deadline - SECONDS : 2))
  done
}

echo "Installing: ${missing[*]} (waiting up to ${lock_wait} s while another apt or dpkg holds the lock)"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"

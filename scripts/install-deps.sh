#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again.
#
#   install-deps.sh build   what building and running firepoint-plan needs (the default)
#   install-deps.sh test    that, and the tools the test command adds: GoogleTest, Google
#                           Benchmark, clang and its fuzzing run-time, Valgrind, clang-format,
#                           xmllint
set -euo pipefail

build_packages=(
  build-essential cmake ninja-build pkg-config
  libgdal-dev gdal-bin
  libsqlite3-dev sqlite3
  libgeographiclib-dev
  libcli11-dev
  liblemon-dev
  nlohmann-json3-dev
)
test_packages=(
  clang-format
  clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  valgrind
  python3 libxml2-utils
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

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Sourced by the flight scripts: exits 77 (CTest's skip) when the simulator kit at $1 cannot fly
# here, saying why, so that a machine without it skips the flights instead of failing them.
skip_unless_kit_flies() {
  local kit=$1
  if [[ ! -x "$kit/fly-mission" ]]; then
    echo "SKIPPED: no flight simulator at $kit (fly-mission); this flight was not flown"
    exit 77
  fi
  if [[ $(id -u) -ne 0 ]]; then
    echo "SKIPPED: the flight simulator needs root (a network namespace per flight); this flight was not flown"
    exit 77
  fi
}

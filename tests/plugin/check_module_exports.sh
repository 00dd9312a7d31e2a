#!/usr/bin/env bash
# Checks the built module's file: the registration function is exported under its plain C name,
# the members that the host's declarations define in place are exported beside it, and loading
# runs no code of the module's own (no global constructors; .init_array holds only the C
# runtime's frame_dummy, and in sanitized builds the sanitizer's own registration).
#
# Usage: check_module_exports.sh MODULE [SANITIZERS]
set -euo pipefail

module=${1:?usage: check_module_exports.sh MODULE [SANITIZERS]}
sanitizers=${2:-}
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

[[ -f "$module" ]] || { echo "FAIL: no module at $module" >&2; exit 1; }

# Defined, global, in the text section, and spelled exactly so: no C++ decoration.
if ! nm -D --defined-only -- "$module" | awk '$2 == "T" && $3 == "Register_Firepoint" { found = 1 } END { exit !found }'; then
    fail "Register_Firepoint is not exported as a plain function"
fi
if nm -D --defined-only -- "$module" | awk '$3 ~ /^_Z.*Register_Firepoint/ { found = 1 } END { exit !found }'; then
    fail "Register_Firepoint is exported with C++ decoration"
fi

# The host's in-place members, one or more of each declaration and of each sort (constructors,
# assignments, destructors, comparison and conversion operators, accessors), also ones that the
# planner never calls. Defined here, global (T) or weak (W), in the dynamic symbol table.
in_place_members=(
    'Coordinate::Coordinate(double, double, double, double)'
    'EulerAngles::EulerAngles(double, double, double)'
    'Envelope::Envelope(double, double, double, double, double, double, double, double)'
    'Envelope::resetExtents(double, double, double, double, double, double, double, double)'
    'Envelope::IsInit() const'
    'Envelope::Contains(Envelope const&) const'
    'Envelope::Intersect(Envelope const&)'
    'Envelope::Merge(double, double, double, double)'
    'vek::qor::msn::Entity::name()'
    'vek::qor::msn::Entity::position() const'
    'vek::qor::msn::Entity::properties()'
    'vek::qor::msn::Feature::operator!=(vek::qor::msn::Feature const&) const'
    'vek::qor::msn::Geometry::operator!=(vek::qor::msn::Geometry const&) const'
    'vek::qor::msn::Geometry::vertices() const'
    'vek::qor::msn::Plan::assitantRouteType()'
    'vek::qor::msn::Target::relativeHeight()'
    'vek::qor::msn::Waypoint::orbitTime()'
    'vek::qor::msn::Planner::Planner(vek::qor::msn::Planner const&)'
    'vek::qor::msn::Planner::operator=(vek::qor::msn::Planner const&)'
    'vek::qor::msn::Planner::~Planner()'
    'vek::qor::msn::PlannerDriver::PlannerDriver(CPLString const&, CPLString const&)'
    'vek::qor::msn::PlannerDriver::PlannerDriver(vek::qor::msn::PlannerDriver const&)'
    'vek::qor::msn::PlannerDriver::operator=(vek::qor::msn::PlannerDriver const&)'
    'vek::qor::msn::PlannerDriver::~PlannerDriver()'
    'vek::qor::msn::PlannerDriver::operator==(vek::qor::msn::PlannerDriver const&) const'
    'vek::qor::msn::PlannerDriver::description()'
    'vek::qor::msn::PlannerDriver::FromHandle(void*)'
    'vek::qor::qnt::GeoSpheroid::operator=(vek::qor::qnt::GeoSpheroid const&)'
    'vek::qor::qnt::NonCopyable::NonCopyable()'
    'vek::qor::qnt::NonCopyable::~NonCopyable()'
    'vek::qor::qnt::Property::operator!=(vek::qor::qnt::Property const&) const'
    'vek::qor::qnt::Property::operator>(double const&) const'
    'vek::qor::qnt::Property::operator double() const'
    'vek::qor::qnt::Property::operator OGRField const&() const'
    'vek::qor::qnt::Property::operator std::vector<double, std::allocator<double> >() const'
    'vek::qor::qnt::RasterPyramid::operator=(vek::qor::qnt::RasterPyramid&&)'
    'vek::qor::qnt::RasterPyramid::operator[](double) const'
)
exported=$(nm -DC --defined-only -- "$module" | sed -nE 's/^[0-9a-f]+ [TW] //p')
for member in "${in_place_members[@]}"; do
    grep -qxF -- "$member" <<<"$exported" || fail "in-place member $member is not exported"
done

# The sanitizers register their instrumentation through a constructor of priority 99 in each
# object; the compiler names those _sub_I_00099_N.
allowed_constructor='^$'
allowed_init='^frame_dummy$'
if [[ -n "$sanitizers" ]]; then
    allowed_constructor='^(_GLOBAL_)?_sub_I_00099_[0-9]+$'
    allowed_init='^(frame_dummy|(_GLOBAL_)?_sub_I_00099_[0-9]+)$'
fi
while read -r symbol; do
    [[ -z "$symbol" ]] && continue
    [[ "$symbol" =~ $allowed_constructor ]] || fail "global constructor $symbol"
done < <(nm -- "$module" | awk '$3 ~ /^(_GLOBAL_)?_sub_I_|^_GLOBAL__I_/ { print $3 }')

# Each .init_array slot is relocated to a function's address; name every one of them.
read -r init_address init_size < <(readelf -S -W -- "$module" |
    awk '$2 == ".init_array" { print $4, $6 }') || true
if [[ -n "${init_address:-}" ]]; then
    init_begin=$((16#$init_address))
    init_end=$((init_begin + 16#$init_size))
    slots=0
    while read -r offset addend; do
        (( 16#$offset >= init_begin && 16#$offset < init_end )) || continue
        slots=$((slots + 1))
        want=$(printf '%016x' "$((16#$addend))")
        target=$(nm -- "$module" | awk -v want="$want" \
            '$1 == want && ($2 == "t" || $2 == "T") { print $3; exit }')
        [[ -n "$target" ]] || { fail ".init_array slot at 0x$offset runs unknown code at 0x$addend"; continue; }
        [[ "$target" =~ $allowed_init ]] || fail ".init_array runs $target at load"
    done < <(readelf -r -W -- "$module" | awk '$3 == "R_X86_64_RELATIVE" { print $1, $4 }')
    (( slots * 8 == 16#$init_size )) || fail ".init_array has $((16#$init_size / 8)) slots, $slots of them relocated"
fi

if (( failed )); then exit 1; fi
echo "module exports Register_Firepoint and the host's in-place members, and runs no code of its own at load"

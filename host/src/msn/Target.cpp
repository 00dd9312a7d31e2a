/*
 * Builds a target as a named entity with the caller's shape and a default coordinate.
 */
#include "vek/qor/msn/Target.h"

namespace vek::qor::msn {

Target::Target(const CPLString& name, const Geometry& shape)
        : Entity(Kind::Target, name, shape, Coordinate()) {}

}  // namespace vek::qor::msn

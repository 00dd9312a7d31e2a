/*
 * Builds a sensor as a named entity with default geometry and coordinate.
 */
#include "vek/qor/msn/Sensor.h"

namespace vek::qor::msn {

Sensor::Sensor(const CPLString& name) : Entity(Kind::Sensor, name, Geometry(), Coordinate()) {}

}  // namespace vek::qor::msn

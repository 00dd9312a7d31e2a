/*
 * Keeps a vehicle's minimum turn angle, in degrees, as an entity attribute; getter and setter must
 * use the same key, "minTurnAngle", to meet.
 */
#include "vek/qor/msn/Vehicle.h"

#include <utility>

namespace vek::qor::msn {

Vehicle::Vehicle(const CPLString& name, double minTurnAngle)
        : Entity(Kind::Vehicle, name, Geometry(), Coordinate()) {
    setMinTurnAngle(minTurnAngle);
}

Vehicle::Vehicle(Entity data) : Entity(std::move(data)) {}

double Vehicle::minTurnAngle() const {
    return attributeValue("minTurnAngle").getAsDouble();
}

void Vehicle::setMinTurnAngle(double degrees) {
    attribute("minTurnAngle") = degrees;
}

}  // namespace vek::qor::msn

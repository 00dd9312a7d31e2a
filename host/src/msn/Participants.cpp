// The small entities a mission names: sensors, vehicles, players and targets.
#include "vek/qor/msn/Player.h"
#include "vek/qor/msn/Sensor.h"
#include "vek/qor/msn/Target.h"
#include "vek/qor/msn/Vehicle.h"

#include <utility>

namespace vek::qor::msn {

Sensor::Sensor(const CPLString& name) : Entity(Kind::Sensor, name, Geometry(), Coordinate()) {}

Vehicle::Vehicle(const CPLString& name, double minTurnAngle)
    : Entity(Kind::Vehicle, name, Geometry(), Coordinate()) {
    setMinTurnAngle(minTurnAngle);
}

// Takes the data over as it is, kind included, without checking that it describes a vehicle.
Vehicle::Vehicle(Entity data) : Entity(std::move(data)) {}

// Throws std::invalid_argument when the angle was never set, because attributeValue then returns
// an empty property.
double Vehicle::minTurnAngle() const { return attributeValue("minTurnAngle").getAsDouble(); }

void Vehicle::setMinTurnAngle(double degrees) { attribute("minTurnAngle") = degrees; }

Player::Player(const CPLString& name, const Vehicle& mecha)
    : Entity(Kind::Player, name, Geometry(), Coordinate()) {
    setMecha(mecha);
}

Player::Player(Entity data) : Entity(std::move(data)) {}

// Without a part 0 this wraps a default entity, whose minTurnAngle() throws.
Vehicle Player::mecha() const { return Vehicle(partValue(0)); }

// The assignment keeps only the Entity portion of the vehicle; the turn angle survives because it
// is stored as a property.
void Player::setMecha(const Vehicle& vehicle) { part(0) = vehicle; }

Target::Target(const CPLString& name, const Geometry& shape)
    : Entity(Kind::Target, name, shape, Coordinate()) {}

}  // namespace vek::qor::msn

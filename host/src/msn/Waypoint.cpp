/*
 * Builds waypoints as entities with an empty name and default geometry, keeping their flight
 * values in the property map under fixed keys. The constructors that take flight values pass them
 * to storeFlightValues(), which leaves out those equal to their unset marker, so a missing key
 * means unset. The constructor that takes an Entity adopts its data and adds nothing.
 */
#include "vek/qor/msn/Waypoint.h"

#include <cmath>
#include <utility>
#include <vector>

namespace vek::qor::msn {
namespace {

// Only values that differ from "leave it to the vehicle" are stored, so a plain point
// carries no properties at all.
void storeFlightValues(Entity::PropertyMap& properties, int motionType, double speed,
                       double climbRate, double heading, const EulerAngles* attitude,
                       int sequence) {
    if (motionType != 0) properties[CPLString("motionType")] = motionType;
    if (speed != 0.0) properties[CPLString("speed")] = speed;
    if (climbRate != 0.0) properties[CPLString("climbRate")] = climbRate;
    // NaN marks an unset heading, because 0 is a heading in its own right and is stored.
    if (!std::isnan(heading)) properties[CPLString("heading")] = heading;
    // Three zero angles count as no attitude; one non-zero angle stores all three, in the order
    // heading, pitch, roll.
    if (attitude && (attitude->heading != 0.0 || attitude->pitch != 0.0 || attitude->roll != 0.0)) {
        properties[CPLString("attitude")] =
            std::vector<double>{attitude->heading, attitude->pitch, attitude->roll};
    }
    if (sequence != -1) properties[CPLString("sequence")] = sequence;
}

}  // namespace

Waypoint::Waypoint(double x, double y, double z, double m, int motionType, double speed,
                   double climbRate, double heading, int sequence)
        : Entity(Kind::Waypoint, CPLString(), Geometry(), Coordinate(x, y, z, m)) {
    storeFlightValues(properties(), motionType, speed, climbRate, heading, nullptr, sequence);
}

Waypoint::Waypoint(const Coordinate& position, int motionType, double speed, double climbRate,
                   double heading, const EulerAngles& attitude, int sequence)
        : Entity(Kind::Waypoint, CPLString(), Geometry(), position) {
    storeFlightValues(properties(), motionType, speed, climbRate, heading, &attitude, sequence);
}

Waypoint::Waypoint(Entity data) : Entity(std::move(data)) {}

Waypoint::Waypoint(Kind kind, const Coordinate& position, int motionType)
        : Entity(kind, CPLString(), Geometry(), position) {
    // Hands over the unset marker for all but the motion type, so no other key can appear.
    storeFlightValues(properties(), motionType, 0.0, 0.0, std::nan(""), nullptr, -1);
}

}  // namespace vek::qor::msn

/*
 * Builds a waypoint of kind Actpoint whose extra values are entries in the entity's property map.
 * The constructor taking single ordinates delegates to the one taking a Coordinate, which sets up
 * the Waypoint base and then fills the map.
 */
#include "vek/qor/msn/Actpoint.h"

#include <cmath>
#include <vector>

namespace vek::qor::msn {
namespace {

void storeActionValues(Entity::PropertyMap& properties, int action, const EulerAngles& gimbal,
                       int sequence, const Coordinate& aimPoint) {
    // A neutral value gets no entry, so a missing "action" stands for 0 and a missing "sequence"
    // for -1.
    if (action != 0) properties[CPLString("action")] = action;
    if (gimbal.heading != 0.0 || gimbal.pitch != 0.0 || gimbal.roll != 0.0) {
        properties[CPLString("gimbal")] =
            std::vector<double>{gimbal.heading, gimbal.pitch, gimbal.roll};
    }
    if (sequence != -1) properties[CPLString("sequence")] = sequence;
    // One real ordinate is enough: x = NaN with y = 5 is stored, NaN included, while NaN in both
    // leaves the entry out whatever z and m hold.
    if (!std::isnan(aimPoint.x) || !std::isnan(aimPoint.y)) {
        properties[CPLString("aimPoint")] =
            std::vector<double>{aimPoint.x, aimPoint.y, aimPoint.z, aimPoint.m};
    }
}

}  // namespace

Actpoint::Actpoint(double x, double y, double z, double m, int motionType, int action,
                   const EulerAngles& gimbal, int sequence, const Coordinate& aimPoint)
        : Actpoint(Coordinate(x, y, z, m), motionType, action, gimbal, sequence, aimPoint) {}

Actpoint::Actpoint(const Coordinate& position, int motionType, int action,
                   const EulerAngles& gimbal, int sequence, const Coordinate& aimPoint)
        : Waypoint(Kind::Actpoint, position, motionType) {
    storeActionValues(properties(), action, gimbal, sequence, aimPoint);
}

}  // namespace vek::qor::msn

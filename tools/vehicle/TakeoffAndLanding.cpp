/*
 * Adds stopping distance v²/2a to the radius: 25 m/s and 60 m give 625 / 4 + 60 = 216.25 m.
 */
#include "vehicle/TakeoffAndLanding.h"

namespace firepoint::tools {

double quadplaneApproachMetres(double cruise, double loiterRadius) {
    return cruise * cruise / (2.0 * kQuadplaneTransitionDeceleration) + loiterRadius;
}

}  // namespace firepoint::tools

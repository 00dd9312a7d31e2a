#pragma once

#include <vector>

#include "route/PlannedRoute.h"
#include "route/ProfileSample.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {

/// The side view of `route`'s whole flight from the take-off to the landing, along its measured
/// legs (`route.legs`, in flight order): the height flown and the terrain's height under it, at
/// about `samples` places spread over the flight's length plus every leg's ends (a straight-up
/// leg is two samples at one place). Empty when the legs were not measured.
std::vector<ProfileSample> flightProfile(const PlannedRoute& route, const TerrainModel& terrain,
                                         std::size_t samples = 480);

}  // namespace firepoint::tools

#pragma once

#include <vector>

#include "flightpath/FlightPath.h"
#include "mavlink/MavlinkMission.h"
#include "route/MeasuredLeg.h"
#include "terrain/TerrainModel.h"

namespace firepoint::tools {

/// Where a winged aircraft's flight of `path` circles, as its mission `items` (built from
/// `request`) fly it.
struct CircleFlown {
    std::size_t stop = 0;  ///< the stop of `path` it circles about
    MissionPlace centre;   ///< its centre, at the lowest height flown on it
    double radiusMetres = 0.0;
    /// What lifts it clear: the route (`Route`), the arrival (`LandingApproach`, the landing
    /// approach's circle) or nothing (`TakeOff`, a climb over an airborne origin).
    FlightLegKind kind = FlightLegKind::Route;
};

/// Every circle the mission `items` of `path` fly: a loiter for a time at a route point (at its
/// altitude), a loiter to an altitude (a climb or descent over a place, the landing approach's
/// start; at the lower of its altitude and the one it is entered at), each at the radius written
/// in the item, and where that is not the airframe's loiter radius at that radius too (ArduPlane
/// circles at its own `WP_LOITER_RAD`, which the airframe's states, whatever the item says). With `climbsOverOrigin` the origin is a point the aircraft already flies over (a
/// fire's closing point in a sortie) and the climb from there to the take-off altitude, which a
/// sortie's mission flies as a circle of the airframe's loiter radius, is one too. None for a
/// multirotor, which holds over a point rather than circling it.
std::vector<CircleFlown> circlesFlown(const MissionRequest& request, const FlightPath& path,
                                      const std::vector<MissionItem>& items, bool climbsOverOrigin);

/// Measures `circle` against `terrain` on its whole circumference: chords between points on it
/// no more than half a metre inside it, each sampled as a level leg is (see `measureFlight`).
/// The result is a leg with the role "circle" from and to `name`, its least clearance at metres
/// along the circle from its northernmost point, clockwise; no-data cells on a circle that has
/// known terrain elsewhere on it count as a void (`holeMetres`).
MeasuredLeg measureCircle(const CircleFlown& circle, const std::string& name, const TerrainModel& terrain);

/// `legs` (the legs of `path`, in flight order) with each circle of `circles` measured and put
/// after the leg that arrives at its stop.
std::vector<MeasuredLeg> withCircles(const std::vector<MeasuredLeg>& legs, const FlightPath& path,
                                     const std::vector<CircleFlown>& circles, const TerrainModel& terrain);

}  // namespace firepoint::tools

/*
 * Builds the eleven-point route around a fire. It walks from the fire to the side middles, corners
 * and outer pre-points of an upright rectangle, lays the eight loop points out in the wanted
 * sense, and prices the four side middles as entries. The loop is then rotated to begin at the
 * cheapest entry, closed with a copy of that position, and preceded by the pre-point and the point
 * over the fire. Turning the rectangle comes last and moves the whole finished route, so the
 * earlier steps can work with plain compass bearings.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <utility>

#include "vek/qor/EulerAngles.h"
#include "vek/qor/msn/Actpoint.h"
#include "vek/qor/msn/FirepointPlanner.h"

namespace vek::qor::msn {
namespace {

constexpr std::size_t kLoopSlots = kLoopPoints;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr EulerAngles kZeroAngles(0.0, 0.0, 0.0);

// Bearings in degrees clockwise from north.
constexpr double kNorth = 0.0;
constexpr double kEast = 90.0;
constexpr double kSouth = 180.0;
constexpr double kWest = 270.0;

// One place in the loop's order. The point is borrowed from buildRectAroundFire's local
// coordinates, so a slot must not outlive that call.
struct LoopSlot {
    const char* name;
    const Coordinate* point;
    bool isSideMiddle;  // an Actpoint; the corners are plain waypoints
};

// Orders entry costs ascending. A NaN cost cannot be priced: all NaN costs are one key and
// it sorts after every number, which keeps the map's ordering strict and weak.
struct EntryCostOrder {
    bool operator()(double a, double b) const {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    }
};

using EntryCandidates = std::map<double, std::pair<Coordinate, Coordinate>, EntryCostOrder>;

// Exact comparison is meant: the entry point is a copy of the coordinate its slot was made from,
// so no rounding comes between them. A NaN in either place never matches.
bool samePlace(const Coordinate& a, const Coordinate& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void makeSideMiddle(Waypoint& slot, const LoopSlot& loopSlot, double turnAngle) {
    {
        const Actpoint sideMiddle(*loopSlot.point, 0, 0, kZeroAngles, -1, kUnsetCoordinate);
        // Assigns through Entity, so only what Entity's assignment copies reaches the slot. The
        // motion, orbit, photo and name values are therefore written to the slot itself
        // afterwards.
        static_cast<Entity&>(slot) = sideMiddle;
    }
    slot.motionType() = kLoopMotionType;
    slot.orbitRadius() = turnAngle;
    slot.orbitTime() = kSideOrbitSeconds;
    slot.properties()[CPLString(kPhotoTypeKey)] = kSidePhotoType;
    slot.name() = loopSlot.name;
}

void makeCorner(Waypoint& slot, const LoopSlot& loopSlot) {
    {
        const Waypoint corner(*loopSlot.point, kCornerMotionType, 0.0, 0.0, kNaN, kZeroAngles, -1);
        static_cast<Entity&>(slot) = corner;
    }
    slot.name() = loopSlot.name;
}

}  // namespace

std::vector<Waypoint> FirepointPlanner::buildRectAroundFire(const Coordinate& fire,
                                                            const Coordinate& origin,
                                                            const Coordinate& destination,
                                                            double turnAngle, double relativeHeight,
                                                            double rectWidth, double rectHeight,
                                                            double rectRotate, bool rectClockwise) {
    std::vector<Waypoint> route;
    // Room for all eleven points at once, so the three points added later cause no reallocation.
    // Only the eight loop slots exist at first, and the rotation below relies on them being the
    // whole vector.
    route.reserve(kRoutePoints);
    route.resize(kLoopSlots);

    const double halfWidth = rectWidth * 0.5;
    const double halfHeight = rectHeight * 0.5;
    const double overFireHeight = relativeHeight + fire.z;

    qnt::GeoSpheroid& spheroid = state->spheroid;
    // The loop's height above the fire is passed only on these four walks from the fire. The walks
    // that start from their end points pass 0.0, as the lift would otherwise be applied twice.
    const Coordinate top = spheroid.getDestination(fire, halfHeight, kNorth, relativeHeight);
    const Coordinate bottom = spheroid.getDestination(fire, halfHeight, kSouth, relativeHeight);
    const Coordinate left = spheroid.getDestination(fire, halfWidth, kWest, relativeHeight);
    const Coordinate right = spheroid.getDestination(fire, halfWidth, kEast, relativeHeight);
    const Coordinate beyondTop = spheroid.getDestination(top, kPrePointOffsetMetres, kNorth, 0.0);
    const Coordinate beyondBottom =
        spheroid.getDestination(bottom, kPrePointOffsetMetres, kSouth, 0.0);
    const Coordinate beyondLeft = spheroid.getDestination(left, kPrePointOffsetMetres, kWest, 0.0);
    const Coordinate beyondRight =
        spheroid.getDestination(right, kPrePointOffsetMetres, kEast, 0.0);
    // Corners are reached from the top and bottom middles by half the width, so a width of 0 puts
    // them on those middles.
    const Coordinate leftTop = spheroid.getDestination(top, halfWidth, kWest, 0.0);
    const Coordinate rightTop = spheroid.getDestination(top, halfWidth, kEast, 0.0);
    const Coordinate leftBottom = spheroid.getDestination(bottom, halfWidth, kWest, 0.0);
    const Coordinate rightBottom = spheroid.getDestination(bottom, halfWidth, kEast, 0.0);

    // Both tables start at the top and alternate side middles with corners; they differ only in
    // the direction they run. Slot 2 is the right side here and the left side in the other table.
    const LoopSlot clockwise[kLoopSlots] = {
        {"topCor", &top, true},         {"rtCor", &rightTop, false},  {"rightCor", &right, true},
        {"rbCor", &rightBottom, false}, {"bottomCor", &bottom, true}, {"lbCor", &leftBottom, false},
        {"leftCor", &left, true},       {"ltCor", &leftTop, false},
    };
    const LoopSlot counterClockwise[kLoopSlots] = {
        {"topCor", &top, true},        {"ltCor", &leftTop, false},   {"leftCor", &left, true},
        {"lbCor", &leftBottom, false}, {"bottomCor", &bottom, true}, {"rbCor", &rightBottom, false},
        {"rightCor", &right, true},    {"rtCor", &rightTop, false},
    };
    const LoopSlot* loopSlots = rectClockwise ? clockwise : counterClockwise;
    for (std::size_t i = 0; i < kLoopSlots; ++i) {
        if (loopSlots[i].isSideMiddle) {
            makeSideMiddle(route[i], loopSlots[i], turnAngle);
        } else {
            makeCorner(route[i], loopSlots[i]);
        }
    }

    // Each entry is approached across the fire from beyond the opposite side. The cost is the
    // way from the origin to the pre-point and across the rectangle, plus the way on from the
    // entry point (where the loop closes) to the destination; the loop itself is the same for
    // every entry. The 50 m beyond the rectangle are common to all and left out.
    struct EntryCandidate {
        const Coordinate& entry;
        const Coordinate& prePoint;
        double crossing;
    };
    // Entering at one side means coming from beyond the opposite one, so the top is paired with
    // the pre-point below the bottom, and the crossing is the full height.
    const EntryCandidate candidates[] = {
        {top, beyondBottom, 2 * halfHeight},
        {bottom, beyondTop, 2 * halfHeight},
        {left, beyondRight, 2 * halfWidth},
        {right, beyondLeft, 2 * halfWidth},
    };
    EntryCandidates byCost;
    for (const EntryCandidate& candidate : candidates) {
        const double approach = spheroid.getDistance(candidate.prePoint, origin);
        const double onward = spheroid.getDistance(candidate.entry, destination);
        // Equal costs: the later candidate replaces the earlier one.
        byCost[onward + (approach + candidate.crossing)] = {candidate.prePoint, candidate.entry};
    }
    // The map's first key is the lowest cost, and four insertions leave at least one entry. If all
    // costs are NaN they share one key, and the right side, inserted last, is taken.
    const auto [prePoint, entryPoint] = byCost.begin()->second;

    for (std::size_t i = 0; i < kLoopSlots; ++i) {
        if (samePlace(route[i].position(), entryPoint)) {
            // Moves the entry to the front and keeps the cyclic order. Clockwise with the entry at
            // the right, slot 2, the loop becomes rightCor, rbCor, bottomCor, lbCor, leftCor,
            // ltCor, topCor, rtCor. Without a match, as with NaN coordinates, the loop keeps
            // starting at the top.
            std::rotate(route.begin(), route.begin() + static_cast<std::ptrdiff_t>(i),
                        route.begin() + static_cast<std::ptrdiff_t>(kLoopSlots));
            break;
        }
    }

    // Must follow the rotation, since the front is the entry only from then on. An entry at the
    // right gives a closing point named "rightCor_End" at the same position.
    Waypoint closing(Coordinate(route.front().position()), 0, 0.0, 0.0, kNaN, kZeroAngles, -1);
    closing.motionType() = kLoopMotionType;
    closing.orbitRadius() = turnAngle;
    closing.orbitTime() = kClosingOrbitSeconds;
    closing.name() = route.front().name() + kClosingPointSuffix;
    route.push_back(closing);

    Actpoint overFire(fire.x, fire.y, overFireHeight, kHostMeasure, 0, 0, kZeroAngles, -1,
                      kUnsetCoordinate);
    overFire.motionType() = kLoopMotionType;
    overFire.orbitTime() = kFireOrbitSeconds;
    overFire.properties()[CPLString(kPhotoTypeKey)] = kFirePhotoType;
    overFire.name() = kFirePointName;
    // Inserted at the front before the pre-point is, which leaves the order pre-point, fire, loop,
    // closing point.
    route.insert(route.begin(), overFire);

    Waypoint pre(prePoint, kCornerMotionType, 0.0, 0.0, kNaN, kZeroAngles, -1);
    pre.name() = kPrePointName;
    route.insert(route.begin(), pre);

    // A NaN angle compares unequal to 0 and turns every point to NaN, as it should.
    if (rectRotate != 0.0) {
        const double c = std::cos(rectRotate);
        const double s = std::sin(rectRotate);
        for (Waypoint& point : route) {
            Coordinate& position = point.position();
            // Both offsets are taken before either coordinate is overwritten, as position refers
            // to the point in the route. For a quarter turn, c is 0 and s is 1, so a point 40 m
            // north of the fire, (0, 40), goes to (-40, 0), due west. The point over the fire has
            // offsets of 0 and stays, and heights are not touched.
            const double dx = position.x - fire.x;
            const double dy = position.y - fire.y;
            position.x = (c * dx - s * dy) + fire.x;
            position.y = (s * dx + c * dy) + fire.y;
        }
    }
    return route;
}

}  // namespace vek::qor::msn

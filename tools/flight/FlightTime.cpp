#include "flight/FlightTime.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "vehicle/AutopilotMotion.h"
#include "vehicle/TakeoffAndLanding.h"

namespace firepoint::tools {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Seconds to change height by `rise` metres (negative: down) at `climb` and `descent` m/s.
double verticalSeconds(double rise, double climb, double descent) {
    return rise >= 0.0 ? rise / climb : -rise / descent;
}

// Seconds for a multirotor's landing of `rise` (negative) metres: its last metres are its
// slowest.
double multirotorLandingSeconds(double rise, const FlightSpeeds& speeds) {
    if (rise >= 0.0) return verticalSeconds(rise, speeds.climb, speeds.descent) + kMultirotorLandedSeconds;
    const double slow = std::min(-rise, kMultirotorLandSlowMetres);
    return (-rise - slow) / speeds.descent + slow / kMultirotorLandSlowSpeed + kMultirotorLandedSeconds;
}

// Seconds and metres to reach `speed` from a stop on a jerk-limited S-curve.
struct SpeedUp {
    double seconds;
    double metres;
};
SpeedUp speedUp(double speed) {
    constexpr double a = kMultirotorAcceleration;
    constexpr double j = kMultirotorJerk;
    const double seconds = speed <= a * a / j ? 2.0 * std::sqrt(speed / j) : speed / a + a / j;
    return {seconds, speed * seconds / 2.0};
}

// Seconds a multirotor takes from a stop over `metres` to a stop, at most `speed` between.
double stopToStopSeconds(double metres, double speed) {
    if (metres <= 0.0 || speed <= 0.0) return 0.0;
    const SpeedUp full = speedUp(speed);
    if (2.0 * full.metres <= metres) return 2.0 * full.seconds + (metres - 2.0 * full.metres) / speed;
    // Too short to reach the speed: the peak where speeding up and stopping meet half way. Below
    // a²/j the half is v^1.5 / sqrt(j); above it (v² / a + v a / j) / 2.
    constexpr double a = kMultirotorAcceleration;
    constexpr double j = kMultirotorJerk;
    double peak = std::cbrt(metres * metres * j / 4.0);
    if (peak > a * a / j) peak = (-a * a / j + std::sqrt(a * a * a * a / (j * j) + 4.0 * a * metres)) / 2.0;
    return 2.0 * speedUp(peak).seconds;
}

// A leg between two places: its length over the ellipsoid, its course (degrees from north) and
// its height change.
struct Leg {
    double metres = 0.0;
    double course = 0.0;
    double rise = 0.0;
};

Leg legBetween(const MissionPlace& from, const MissionPlace& to) {
    Leg leg;
    leg.rise = to.altitude - from.altitude;
    // A climb or a descent over one place (the take-off, the landing) is no leg: the inverse
    // problem answers exactly 0 there, at the cost of any other.
    if (from.latitude == to.latitude && from.longitude == to.longitude) return leg;
    double azimuthFrom = 0.0;
    double azimuthTo = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude, to.longitude, leg.metres,
                                             azimuthFrom, azimuthTo);
    // The course half way: the legs here are short enough that it changes little along them.
    const double turn = std::remainder(azimuthTo - azimuthFrom, 360.0);
    leg.course = azimuthFrom + turn / 2.0;
    return leg;
}

// Degrees between two courses, in [0, 180].
double courseChange(double from, double to) {
    return std::fabs(std::remainder(to - from, 360.0));
}

// The ground speed (m/s) along `course` of an aircraft flying `airSpeed` through `wind`: the
// wind triangle. Negative or NaN when the aircraft cannot hold the course.
double groundSpeedAlong(double course, double airSpeed, const Wind& wind) {
    if (!wind.blows()) return airSpeed;
    const double towards = (wind.fromDegrees + 180.0 - course) * kPi / 180.0;
    const double along = wind.speed * std::cos(towards);
    const double across = wind.speed * std::sin(towards);
    if (std::fabs(across) >= airSpeed) return -1.0;
    return along + std::sqrt(airSpeed * airSpeed - across * across);
}

// The distance (metres) ArduPlane's L1 navigation looks ahead at `groundSpeed` (m/s).
double navigationLookAheadMetres(double groundSpeed) {
    return kFixedWingNavigationPeriodSeconds * kFixedWingNavigationDamping * groundSpeed / kPi;
}

// Seconds to fly once round a circle of `radius` metres over the ground at `airSpeed` through
// `wind`: each stretch at its ground speed along the tangent, slowest into the wind. Negative
// when the aircraft cannot hold some course round it.
double circleSeconds(double radius, double airSpeed, const Wind& wind) {
    if (!wind.blows()) return 2.0 * kPi * radius / airSpeed;
    constexpr int kSteps = 360;
    double seconds = 0.0;
    for (int step = 0; step < kSteps; ++step) {
        const double ground = groundSpeedAlong((step + 0.5) * 360.0 / kSteps, airSpeed, wind);
        if (!(ground > 0.0)) return -1.0;
        seconds += 2.0 * kPi * radius / kSteps / ground;
    }
    return seconds;
}

std::string numberText(double value, const char* format = "%.1f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The mission flown item by item.
class FlightTimer {
public:
    FlightTimer(const MissionPlace& home, const FlightConditions& flight, std::size_t routePoints)
            : flight_(flight), home_(home), at_(home) {
        cruise_ = flight.speeds.cruise;
        time_.arrivalSeconds.assign(routePoints, 0.0);
    }

    void fly(const std::vector<MissionItem>& items) {
        std::vector<const MissionItem*> places;
        for (const MissionItem& item : items) {
            if (item.hasPlace && item.command != mavlink::kDoSetRoiLocation) places.push_back(&item);
        }
        std::size_t next = 0;
        for (const MissionItem& item : items) {
            if (item.command == mavlink::kDoChangeSpeed) {
                if (item.params[0] == 0.0 || item.params[0] == 1.0) cruise_ = item.params[1];
                continue;
            }
            if (!item.hasPlace || item.command == mavlink::kDoSetRoiLocation) continue;
            ++next;
            const MissionItem* following = next < places.size() ? places[next] : nullptr;
            flyTo(item, following);
        }
        finishRun();
    }

    FlightTime result() && { return std::move(time_); }

private:
    MissionPlace placeOf(const MissionItem& item) const {
        MissionPlace place{item.params[4], item.params[5], item.params[6]};
        if (item.frame == mavlink::kFrameGlobalRelativeAltitude) place.altitude += home_.altitude;
        return place;
    }

    double airSpeed() const { return std::min(cruise_, flight_.speeds.maxSpeed); }

    // The ground speed along `leg`, or the reason the aircraft cannot fly it.
    double groundSpeedOn(const Leg& leg, const MissionPlace& to) const {
        if (leg.metres == 0.0) return airSpeed();
        double speed = 0.0;
        if (flight_.type == VehicleType::Multirotor) {
            // The autopilot holds the cruise over the ground; the air speed that needs is bounded.
            speed = std::min(cruise_, groundSpeedAlong(leg.course, flight_.speeds.maxSpeed, flight_.wind));
        } else {
            speed = groundSpeedAlong(leg.course, airSpeed(), flight_.wind);
        }
        if (!(speed >= kLeastGroundSpeed)) {
            const double course = std::fmod(leg.course + 360.0, 360.0);
            const std::string made = speed > 0.0
                                         ? "makes only " + numberText(speed) + " m/s over the ground, less than " +
                                               numberText(kLeastGroundSpeed, "%g") + " m/s"
                                         : "cannot hold the course";
            throw UnflyableLegError(
                "the leg to " + numberText(to.latitude, "%.6f") + ", " + numberText(to.longitude, "%.6f") +
                " (course " + numberText(course, "%.0f") + " degrees) cannot be flown in a wind of " +
                numberText(flight_.wind.speed, "%g") + " m/s from " + numberText(flight_.wind.fromDegrees, "%g") +
                " degrees: at " +
                numberText(flight_.type == VehicleType::Multirotor ? flight_.speeds.maxSpeed : airSpeed(), "%g") +
                " m/s through the air the aircraft " + made);
        }
        return speed;
    }

    double wingVerticalSeconds(double rise) const {
        if (flight_.type == VehicleType::FixedWing) {
            return verticalSeconds(rise, flight_.speeds.climb, flight_.speeds.descent);
        }
        return verticalSeconds(rise, kWingClimbRate, kWingSinkRate);
    }

    // Whether a multirotor stops at `item` before flying on to `following`; the leg after it,
    // once measured, is kept for the next item.
    bool multirotorStopsAt(const MissionItem& item, const MissionItem* following, const Leg& leg) {
        if (item.command != mavlink::kNavWaypoint || following == nullptr) return true;
        if (following->command == mavlink::kNavLand) return true;
        const Leg after = legBetween(placeOf(item), placeOf(*following));
        nextLeg_ = after;
        if (leg.metres == 0.0 || after.metres == 0.0) return true;
        return courseChange(leg.course, after.course) > kMultirotorCornerStopDegrees;
    }

    void flyTo(const MissionItem& item, const MissionItem* following) {
        MissionPlace next = placeOf(item);
        const Leg leg = nextLeg_ ? *nextLeg_ : legBetween(at_, next);
        nextLeg_.reset();
        const FlightSpeeds& speeds = flight_.speeds;
        switch (item.command) {
            case mavlink::kNavTakeoff:
                if (flight_.type == VehicleType::Multirotor) {
                    time_.totalSeconds +=
                        verticalSeconds(leg.rise, speeds.climb, speeds.descent) + kMultirotorTakeoffSeconds;
                } else {
                    time_.totalSeconds += verticalSeconds(leg.rise, speeds.climb, speeds.descent);
                }
                break;
            case mavlink::kNavVtolTakeoff:
                time_.totalSeconds +=
                    verticalSeconds(leg.rise, speeds.climb, speeds.descent) + kQuadplaneTakeoffSeconds;
                break;
            case mavlink::kNavVtolLand: {
                // On the wings to over the point, slowing down over the last stopping distance
                // (which takes twice as long as cruising it), then straight down.
                const double ground = groundSpeedOn(leg, next);
                const double finalMetres = std::min(kQuadplaneLandFinalMetres, std::max(-leg.rise, 0.0));
                time_.totalSeconds += leg.metres / ground + ground / (2.0 * kQuadplaneTransitionDeceleration) +
                                      verticalSeconds(leg.rise + finalMetres, speeds.climb, speeds.descent) +
                                      finalMetres / kQuadplaneLandFinalSpeed + kQuadplaneLandedSeconds;
                break;
            }
            case mavlink::kNavLand:
                if (flight_.type == VehicleType::Multirotor) {
                    finishRun();
                    time_.totalSeconds += multirotorLandingSeconds(leg.rise, speeds);
                } else {
                    const double ground = leg.metres > 0.0 ? groundSpeedOn(leg, next) : airSpeed();
                    time_.totalSeconds +=
                        std::max(leg.metres / ground, wingVerticalSeconds(leg.rise)) + kFixedWingLandedSeconds;
                }
                break;
            default:
                if (flight_.type == VehicleType::Multirotor) {
                    runMetres_ += leg.metres;
                    runCruiseSeconds_ += leg.metres > 0.0 ? leg.metres / groundSpeedOn(leg, next) : 0.0;
                    runVerticalSeconds_ += verticalSeconds(leg.rise, speeds.climb, speeds.descent);
                    if (item.routePoint >= 0) runPoints_.push_back({item.routePoint, runCruiseSeconds_});
                    if (multirotorStopsAt(item, following, leg)) finishRun();
                    if (item.command == mavlink::kNavLoiterTime) hold(item.params[0]);
                    at_ = next;
                    return;
                }
                time_.totalSeconds += std::max(wingLegSeconds(item, leg, next), wingVerticalSeconds(leg.rise));
                break;
        }
        arrive(item.routePoint, time_.totalSeconds);
        if (leg.metres > 0.0) lastCourse_ = leg.course;
        leftHoldRadius_ = 0.0;
        if (item.command == mavlink::kNavLoiterTime) {
            hold(item.params[0]);
            leftHoldRadius_ = holdRadius(item);
        }
        at_ = next;
    }

    // The radius a winged aircraft circles a hold at: the item's, at least its airframe's.
    double holdRadius(const MissionItem& item) const { return std::fabs(item.params[2]); }

    // A winged aircraft's leg to `item`. A fixed-wing aircraft starts a hold once it is on its
    // circle, which from outside it reaches its radius early and from inside only after swinging
    // out onto it, and counts a waypoint right after a hold as reached within its acceptance
    // radius of the circle it leaves. A quadplane's turns onto its tighter circles take it about
    // as long as the centres' distance saves, and a few seconds more.
    double wingLegSeconds(const MissionItem& item, const Leg& leg, const MissionPlace& next) const {
        if (leg.metres == 0.0) return 0.0;
        const double ground = groundSpeedOn(leg, next);
        if (flight_.type == VehicleType::Quadplane) {
            const bool holds = item.command == mavlink::kNavLoiterTime;
            return leg.metres / ground + (holds ? kQuadplaneHoldArrivalSeconds : 0.0);
        }
        if (item.command == mavlink::kNavLoiterTime) {
            const double radius = holdRadius(item);
            double capture = kFixedWingHoldCaptureSeconds;
            if (leftHoldRadius_ == 0.0) capture = kFixedWingStraightHoldCaptureSeconds;
            if (leg.metres < radius) capture = kFixedWingHoldCaptureFromInsideSeconds;
            return std::max(leg.metres - radius, 0.0) / ground + capture +
                   overshootSeconds(leg, item.params[2], ground, next);
        }
        if (item.command == mavlink::kNavLoiterToAlt) {
            return leg.metres / ground + overshootSeconds(leg, item.params[1], ground, next);
        }
        if (item.command == mavlink::kNavWaypoint && leftHoldRadius_ > 0.0) {
            return std::max(leg.metres - leftHoldRadius_ - kFixedWingWaypointRadius, 0.0) / ground;
        }
        return leg.metres / ground;
    }

    // The circle a fixed-wing aircraft flies once more when it comes at a circle of `signedRadius`
    // (positive clockwise) off a straight leg too fast over the ground to turn onto it (the wind
    // behind it): after a sharp turn at a waypoint, unless the wind across the leg drifts it into
    // the circle's turn; from a hold far enough behind to have straightened out; or from a hold
    // whose circle overlaps this one, left wherever its time ran out.
    double overshootSeconds(const Leg& leg, double signedRadius, double ground, const MissionPlace& next) const {
        const double radius = std::fabs(signedRadius);
        if (radius <= 0.0 || navigationLookAheadMetres(ground) <= radius) return 0.0;
        const double intoTurn = (std::signbit(signedRadius) ? -1.0 : 1.0) * windToTheRightOf(leg.course);
        const bool afterSharpTurn =
            leftHoldRadius_ == 0.0 &&
            (!lastCourse_ || courseChange(*lastCourse_, leg.course) > kFixedWingSharpTurnDegrees) &&
            intoTurn < kFixedWingCaptureCrosswind;
        const bool straightFromHold =
            leftHoldRadius_ > 0.0 && leg.metres > leftHoldRadius_ + radius + navigationLookAheadMetres(ground);
        const bool fromOverlappingCircle = leftHoldRadius_ > 0.0 && leg.metres < leftHoldRadius_ + radius;
        if (!afterSharpTurn && !straightFromHold && !fromOverlappingCircle) return 0.0;
        const double seconds = circleSeconds(radius, airSpeed(), flight_.wind);
        if (seconds < 0.0) {
            throw UnflyableLegError("the circle of " + numberText(radius, "%g") + " m at " +
                                    numberText(next.latitude, "%.6f") + ", " + numberText(next.longitude, "%.6f") +
                                    " cannot be flown in a wind of " + numberText(flight_.wind.speed, "%g") +
                                    " m/s from " + numberText(flight_.wind.fromDegrees, "%g") + " degrees: at " +
                                    numberText(airSpeed(), "%g") + " m/s through the air the aircraft cannot hold it");
        }
        return seconds;
    }

    // The wind's speed (m/s) across `course` towards its right.
    double windToTheRightOf(double course) const {
        if (!flight_.wind.blows()) return 0.0;
        return flight_.wind.speed * std::sin((flight_.wind.fromDegrees + 180.0 - course) * kPi / 180.0);
    }

    void hold(double seconds) {
        time_.totalSeconds += seconds;
        time_.holdSeconds += seconds;
    }

    void arrive(int routePoint, double seconds) {
        if (routePoint >= 0 && static_cast<std::size_t>(routePoint) < time_.arrivalSeconds.size()) {
            time_.arrivalSeconds[static_cast<std::size_t>(routePoint)] = seconds;
        }
    }

    // A multirotor's run of legs from one stop to the next, flown at their ground speeds with
    // the S-curve's acceleration and deceleration at its ends; the points passed on the way are
    // reached in proportion.
    void finishRun() {
        if (runMetres_ == 0.0 && runVerticalSeconds_ == 0.0 && runPoints_.empty()) return;
        double seconds = 0.0;
        if (runMetres_ > 0.0) seconds = stopToStopSeconds(runMetres_, runMetres_ / runCruiseSeconds_);
        seconds = std::max(seconds, runVerticalSeconds_);
        const double start = time_.totalSeconds;
        for (const RunPoint& point : runPoints_) {
            const double share = runCruiseSeconds_ > 0.0 ? point.cruiseSeconds / runCruiseSeconds_ : 1.0;
            arrive(point.routePoint, start + seconds * share);
        }
        time_.totalSeconds += seconds;
        runMetres_ = 0.0;
        runCruiseSeconds_ = 0.0;
        runVerticalSeconds_ = 0.0;
        runPoints_.clear();
    }

    struct RunPoint {
        int routePoint;
        double cruiseSeconds;  // from the run's start at the ground speeds
    };

    const FlightConditions& flight_;
    MissionPlace home_;
    MissionPlace at_;
    double cruise_ = 0.0;
    FlightTime time_;
    double runMetres_ = 0.0;
    double runCruiseSeconds_ = 0.0;
    double runVerticalSeconds_ = 0.0;
    std::vector<RunPoint> runPoints_;
    std::optional<Leg> nextLeg_;
    // The course of the last leg a winged aircraft flew over the ground, none before the first.
    std::optional<double> lastCourse_;
    // The radius of the hold a winged aircraft has just left, 0 when the last item was none.
    double leftHoldRadius_ = 0.0;
};

}  // namespace

double heldCruise(const FlightSpeeds& speeds) {
    return std::min(speeds.cruise, speeds.maxSpeed);
}

FlightTime estimateFlightTime(const std::vector<MissionItem>& items, const MissionPlace& home,
                              const FlightConditions& flight, std::size_t routePoints) {
    FlightTimer timer(home, flight, routePoints);
    timer.fly(items);
    return std::move(timer).result();
}

double legFlightSeconds(double metres, double course, double rise, const FlightConditions& flight) {
    // On the wings a quadplane climbs and sinks at ArduPlane's rates, as in the mission.
    const double climb = flight.type == VehicleType::Quadplane ? kWingClimbRate : flight.speeds.climb;
    const double descent = flight.type == VehicleType::Quadplane ? kWingSinkRate : flight.speeds.descent;
    const double up = rise > 0.0 ? rise / climb : 0.0;
    if (metres <= 0.0) return up + (rise < 0.0 ? -rise / descent : 0.0);
    double ground = 0.0;
    if (flight.type == VehicleType::Multirotor) {
        ground = std::min(flight.speeds.cruise, groundSpeedAlong(course, flight.speeds.maxSpeed, flight.wind));
    } else {
        ground = groundSpeedAlong(course, heldCruise(flight.speeds), flight.wind);
    }
    if (!(ground >= kLeastGroundSpeed)) {
        throw UnflyableLegError("a leg on course " + numberText(std::fmod(course + 360.0, 360.0), "%.0f") +
                                " degrees cannot be flown in a wind of " + numberText(flight.wind.speed, "%g") +
                                " m/s from " + numberText(flight.wind.fromDegrees, "%g") + " degrees");
    }
    const double level = flight.type == VehicleType::Multirotor ? stopToStopSeconds(metres, ground) : metres / ground;
    return up + std::max(level, rise < 0.0 ? -rise / descent : 0.0);
}

std::string durationText(double seconds) {
    const long long whole = std::llround(seconds);
    char text[48];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld h %02lld min %02lld s", whole / 3600, whole % 3600 / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace firepoint::tools

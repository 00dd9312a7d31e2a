#pragma once

// What the fire-point planner's suites share: a planner that opens its protected members, a
// recording geodesy, a capture of GDAL's error lines, and small mission builders.

#include <cpl_error.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vek/qor/Coordinate.h"
#include "vek/qor/GeometryType.h"
#include "vek/qor/msn/FirepointPlanner.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/Player.h"
#include "vek/qor/msn/Target.h"
#include "vek/qor/msn/Vehicle.h"
#include "vek/qor/msn/Waypoint.h"
#include "vek/qor/qnt/GeoSpheroid.h"
#include "vek/qor/qnt/ScopedGeodesyOverride.h"

namespace firepoint_test {

using vek::qor::msn::Entity;
using vek::qor::msn::FirepointPlanner;
using vek::qor::msn::Geometry;
using vek::qor::msn::Plan;
using vek::qor::msn::Player;
using vek::qor::msn::ProgressCallback;
using vek::qor::msn::Target;
using vek::qor::msn::Vehicle;
using vek::qor::msn::Waypoint;
using vek::qor::qnt::GeoSpheroid;
using vek::qor::qnt::Property;
using vek::qor::qnt::ScopedGeodesyOverride;

class TestPlanner : public FirepointPlanner {
public:
    using FirepointPlanner::buildRectAroundFire;
    using FirepointPlanner::planNormalRoute;
};

/// The planner must never report progress: any call fails the running test.
inline ProgressCallback failIfCalled() {
    return [](double, const char*, void*) -> int {
        ADD_FAILURE() << "the progress callback was called";
        return 1;
    };
}

struct ErrorLine {
    CPLErr errorClass;
    CPLErrorNum number;
    std::string message;
};

/// Collects every line GDAL reports on this thread while it lives (debug lines included).
class ErrorLineCapture {
public:
    ErrorLineCapture() { CPLPushErrorHandlerEx(&ErrorLineCapture::collect, this); }
    ~ErrorLineCapture() { CPLPopErrorHandler(); }
    ErrorLineCapture(const ErrorLineCapture&) = delete;
    ErrorLineCapture& operator=(const ErrorLineCapture&) = delete;

    const std::vector<ErrorLine>& lines() const { return lines_; }

private:
    static void CPL_STDCALL collect(CPLErr errorClass, CPLErrorNum number, const char* message) {
        auto* self = static_cast<ErrorLineCapture*>(CPLGetErrorHandlerUserData());
        self->lines_.push_back({errorClass, number, message ? message : ""});
    }

    std::vector<ErrorLine> lines_;
};

struct DestinationCall {
    const GeoSpheroid* spheroid;
    Coordinate start;
    double distance;
    double bearing;
    double height;
    Coordinate result;
};

struct DistanceCall {
    const GeoSpheroid* spheroid;
    Coordinate from;
    Coordinate to;
    double result;
};

/// Records every geodesy call of this thread; answers with the real geodesy unless a subclass
/// scripts the answers.
class RecordingGeodesy : public ScopedGeodesyOverride {
public:
    std::vector<DestinationCall> destinations;
    std::vector<DistanceCall> distances;

    Coordinate destination(const GeoSpheroid& spheroid, const Coordinate& start, double distance,
                           double bearing, double height) override {
        const Coordinate result = answerDestination(spheroid, start, distance, bearing, height);
        destinations.push_back({&spheroid, start, distance, bearing, height, result});
        return result;
    }

    double distance(const GeoSpheroid& spheroid, const Coordinate& from,
                    const Coordinate& to) override {
        const double result = answerDistance(spheroid, from, to);
        distances.push_back({&spheroid, from, to, result});
        return result;
    }

protected:
    virtual Coordinate answerDestination(const GeoSpheroid& spheroid, const Coordinate& start,
                                         double distance, double bearing, double height) {
        return spheroid.solveDestination(start, distance, bearing, height);
    }
    virtual double answerDistance(const GeoSpheroid& spheroid, const Coordinate& from,
                                  const Coordinate& to) {
        return spheroid.solveDistance(from, to);
    }
};

/// Bit for bit, so that NaN positions compare and a rounding difference shows.
inline bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline ::testing::AssertionResult samePosition(const Coordinate& actual,
                                               const Coordinate& expected) {
    if (sameBits(actual.x, expected.x) && sameBits(actual.y, expected.y) &&
        sameBits(actual.z, expected.z) && sameBits(actual.m, expected.m)) {
        return ::testing::AssertionSuccess();
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "(%.17g, %.17g, %.17g, %.17g) is not (%.17g, %.17g, %.17g, %.17g)", actual.x,
                  actual.y, actual.z, actual.m, expected.x, expected.y, expected.z, expected.m);
    return ::testing::AssertionFailure() << text;
}

inline Plan makePlan(const Coordinate& origin, const Coordinate& destination,
                     double minTurnAngle = 0.0) {
    return Plan("fire watch", Player("pilot", Vehicle("drone", minTurnAngle)), Player(),
                Entity("base", Geometry(), origin), Entity("landing", Geometry(), destination));
}

/// A fire-point target 150 m below the loop, with no turn of its own.
inline Target makeFireTarget(const Coordinate& fire) {
    Target target("fire", Geometry(GeometryType::PointZM, {fire}));
    target.relativeHeight() = 150;
    target.preTurnAngle() = 0;
    return target;
}

inline std::vector<std::string> namesOf(const std::vector<Waypoint>& route) {
    std::vector<std::string> names;
    for (const Waypoint& point : route) names.push_back(point.name());
    return names;
}

/// The route's points by name (every name of a finished route is unique).
inline std::map<std::string, Waypoint> byName(const std::vector<Waypoint>& route) {
    std::map<std::string, Waypoint> points;
    for (const Waypoint& point : route) points.emplace(point.name(), point);
    return points;
}

inline bool hasProperty(const Entity& entity, const char* key) {
    return entity.properties().count(CPLString(key)) != 0;
}

/// Expects `turned` to be `unturned` turned by `angle` (radians) about `fire` on the grid's x
/// and y, with z and m untouched.
inline void expectTurnedAbout(const std::vector<Waypoint>& unturned,
                              const std::vector<Waypoint>& turned, const Coordinate& fire,
                              double angle) {
    ASSERT_EQ(turned.size(), unturned.size());
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (std::size_t i = 0; i < turned.size(); ++i) {
        SCOPED_TRACE(turned[i].name());
        const Coordinate before = unturned[i].position();
        const Coordinate after = turned[i].position();
        const double dx = before.x - fire.x;
        const double dy = before.y - fire.y;
        EXPECT_NEAR(after.x, (c * dx - s * dy) + fire.x, 1e-6);
        EXPECT_NEAR(after.y, (s * dx + c * dy) + fire.y, 1e-6);
        EXPECT_EQ(after.z, before.z);
        EXPECT_EQ(after.m, before.m);
    }
}

/// Matches a failure line's stamp, "YYYY/MM/DD hh:mm:ss".
constexpr char kStampPattern[] = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})";
constexpr char kHookName[] = "vek::qor::msn::FirepointPlanner::planNormalRoute";

}  // namespace firepoint_test

#pragma once

// What both concurrency suites share: a table of different missions, a way to compare routes
// bit for bit, and a runner that plans every mission alone first and then many times over from
// several threads at once, each thread with missions of its own.

#include <cpl_error.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vek/qor/Coordinate.h"
#include "vek/qor/GeometryType.h"
#include "vek/qor/msn/Entity.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/Planner.h"
#include "vek/qor/msn/Player.h"
#include "vek/qor/msn/Route.h"
#include "vek/qor/msn/Target.h"
#include "vek/qor/msn/Vehicle.h"
#include "vek/qor/msn/Waypoint.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace firepoint_concurrency {

using vek::qor::msn::Entity;
using vek::qor::msn::Geometry;
using vek::qor::msn::Plan;
using vek::qor::msn::Planner;
using vek::qor::msn::Player;
using vek::qor::msn::ProgressCallback;
using vek::qor::msn::Target;
using vek::qor::msn::Vehicle;
using vek::qor::msn::Waypoint;
using vek::qor::qnt::GeoSpheroid;
using vek::qor::qnt::Property;

/// One mission: where the fire is, how the loop is shaped, where the flight starts and ends.
struct MissionCase {
    double longitude;
    double latitude;
    double fireHeight;
    double rectWidth;
    double rectHeight;
    double rectRotateDegrees;
    bool rectClockwise;
    double originBearing;   // from the fire, degrees
    double originDistance;  // metres
    double destinationBearing;
    double destinationDistance;
    double relativeHeight;
    double preTurnAngle;
    double minTurnAngle;
    /// When set, "rectWidth" holds this text instead of the number: a mission that must fail.
    const char* rectWidthText;
};

/// Missions that differ in everything the planner reads: place, size, direction, turn, and
/// origin and destination on every side (so every entry side is chosen by some mission).
inline std::vector<MissionCase> missionTable() {
    return {
        {-120.62, 39.07, 610, 120, 80, 0, true, 225, 6000, 90, 4000, 150, 0, 0, nullptr},
        {-120.62, 39.07, 610, 160, 90, 30, false, 45, 3000, 270, 5000, 100, 35, 20, nullptr},
        {10.2, 47.5, 1200, 300, 300, -45, true, 0, 8000, 180, 8000, 200, 10, 40, nullptr},
        {151.2, -33.9, 20, 60, 200, 90, false, 90, 1500, 90, 1500, 80, 25, 25, nullptr},
        {-70.6, -33.4, 520, 500, 40, 12.5, true, 180, 12000, 0, 2000, 300, 50, 30, nullptr},
        {139.7, 35.7, 40, 80, 80, 180, false, 270, 700, 315, 900, 120, 0, 15, nullptr},
        {-3.7, 40.4, 650, 250, 125, -170, true, 135, 4000, 45, 4000, 60, 18, 18, nullptr},
        {24.9, 60.2, 15, 1000, 600, 7, false, 300, 25000, 120, 30000, 400, 60, 5, nullptr},
        {-149.9, 61.2, 30, 140, 70, 270, true, 10, 50000, 200, 100, 90, 30, 45, nullptr},
        {18.4, -33.9, 100, 90, 180, 60, false, 250, 2500, 250, 2600, 110, 22, 12, nullptr},
        {-122.4, 37.8, 5, 120, 80, 0, true, 0, 0, 0, 0, 150, 0, 0, nullptr},
        {2.35, 48.85, 35, 0, 80, 15, true, 90, 1000, 270, 1000, 70, 8, 8, nullptr},
        {-120.62, 39.07, 610, 120, 80, 0, true, 225, 6000, 90, 4000, 150, 0, 0, "wide"},
        {10.2, 47.5, 1200, 300, 300, -45, false, 0, 8000, 180, 8000, 200, 10, 40, "wide"},
    };
}

struct Mission {
    Plan plan;
    Target target;
};

inline Mission makeMission(const MissionCase& c) {
    GeoSpheroid spheroid;
    const Coordinate fire = spheroid.fromGeographic(c.longitude, c.latitude, c.fireHeight);
    const Coordinate origin =
        spheroid.getDestination(fire, c.originDistance, c.originBearing, -c.fireHeight);
    const Coordinate destination =
        spheroid.getDestination(fire, c.destinationDistance, c.destinationBearing, 0.0);
    Mission mission{
        Plan("fire watch", Player("pilot", Vehicle("drone", c.minTurnAngle)), Player(),
             Entity("base", Geometry(), origin), Entity("landing", Geometry(), destination)),
        Target("fire", Geometry(GeometryType::PointZM, {fire}))};
    mission.target.relativeHeight() = c.relativeHeight;
    mission.target.preTurnAngle() = c.preTurnAngle;
    auto& properties = mission.target.properties();
    if (c.rectWidthText) {
        properties[CPLString("rectWidth")] = c.rectWidthText;
    } else {
        properties[CPLString("rectWidth")] = c.rectWidth;
    }
    properties[CPLString("rectHeight")] = c.rectHeight;
    properties[CPLString("rectRotate")] = c.rectRotateDegrees;
    properties[CPLString("rectClockwise")] = c.rectClockwise;
    return mission;
}

/// What one planning call left: the route and the lines GDAL's error handler received.
struct Outcome {
    std::vector<Waypoint> route;
    std::vector<std::string> lines;
};

/// Plans a mission into its plan, the way a host calls a driver's entry.
using PlanFunction = std::function<void(Planner&, Plan&, Target&)>;

/// Collects the lines GDAL reports on this thread while it lives: GDAL keeps its handler
/// stack per thread, so each planning thread sees only its own lines.
class ThreadErrorLines {
public:
    ThreadErrorLines() { CPLPushErrorHandlerEx(&ThreadErrorLines::collect, this); }
    ~ThreadErrorLines() { CPLPopErrorHandler(); }
    ThreadErrorLines(const ThreadErrorLines&) = delete;
    ThreadErrorLines& operator=(const ThreadErrorLines&) = delete;

    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(lines_);
        return taken;
    }

private:
    static void CPL_STDCALL collect(CPLErr, CPLErrorNum, const char* message) {
        static_cast<ThreadErrorLines*>(CPLGetErrorHandlerUserData())
            ->lines_.emplace_back(message ? message : "");
    }

    std::vector<std::string> lines_;
};

inline Outcome planOnce(const PlanFunction& planWith, const MissionCase& c,
                        ThreadErrorLines& errors) {
    Mission mission = makeMission(c);
    Planner hostPlanner;
    planWith(hostPlanner, mission.plan, mission.target);
    return {mission.plan.route().waypoints(), errors.take()};
}

/// A failure line without its time stamp, which differs between calls by design.
inline std::string withoutStamp(const std::string& line) {
    const std::size_t start = line.find(" [");
    return start == std::string::npos ? line : line.substr(start);
}

inline bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool sameProperty(const Property& a, const Property& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Property::Kind::None: return true;
        case Property::Kind::Real: return sameBits(a.getAsDouble(), b.getAsDouble());
        case Property::Kind::Integer:
        case Property::Kind::Integer64:
        case Property::Kind::Boolean:
        case Property::Kind::String:
        case Property::Kind::DateTime: return a.getAsString() == b.getAsString();
        default: return a == b;
    }
}

/// Empty when the two routes are the same bit for bit; otherwise what differs first.
inline std::string routeDifference(const std::vector<Waypoint>& actual,
                                   const std::vector<Waypoint>& expected) {
    std::ostringstream difference;
    if (actual.size() != expected.size()) {
        difference << actual.size() << " points instead of " << expected.size();
        return difference.str();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const Waypoint& a = actual[i];
        const Waypoint& e = expected[i];
        const Coordinate pa = a.position();
        const Coordinate pe = e.position();
        if (a.name() != e.name() || a.kind() != e.kind() || !sameBits(pa.x, pe.x) ||
            !sameBits(pa.y, pe.y) || !sameBits(pa.z, pe.z) || !sameBits(pa.m, pe.m)) {
            difference.precision(17);
            difference << "point " << i << " is " << a.name() << " (" << pa.x << ", " << pa.y
                       << ", " << pa.z << "), planned alone " << e.name() << " (" << pe.x << ", "
                       << pe.y << ", " << pe.z << ")";
            return difference.str();
        }
        const auto pointsA = a.properties();
        const auto pointsE = e.properties();
        if (pointsA.size() != pointsE.size()) {
            difference << "point " << i << " has " << pointsA.size() << " properties instead of "
                       << pointsE.size();
            return difference.str();
        }
        for (auto ia = pointsA.begin(), ie = pointsE.begin(); ia != pointsA.end(); ++ia, ++ie) {
            if (ia->first != ie->first || !sameProperty(ia->second, ie->second)) {
                difference << "point " << i << " property " << ia->first << " differs";
                return difference.str();
            }
        }
    }
    return {};
}

/// Plans every mission alone, then `rounds` times over on `threads` threads at once, thread t
/// taking the missions t, t + threads, ... (and every thread one failing mission), and checks
/// each concurrent result against the mission planned alone.
inline void planConcurrently(const PlanFunction& planWith, unsigned threads, int rounds) {
    const std::vector<MissionCase> missions = missionTable();
    std::vector<std::size_t> failing;
    std::vector<Outcome> alone;
    {
        ThreadErrorLines errors;
        for (std::size_t i = 0; i < missions.size(); ++i) {
            alone.push_back(planOnce(planWith, missions[i], errors));
            if (missions[i].rectWidthText) failing.push_back(i);
        }
    }
    // The reference itself must be a real plan, or the comparison proves nothing.
    for (std::size_t i = 0; i < missions.size(); ++i) {
        SCOPED_TRACE("mission " + std::to_string(i));
        if (missions[i].rectWidthText) {
            EXPECT_TRUE(alone[i].route.empty());
            ASSERT_EQ(alone[i].lines.size(), 1u);
            EXPECT_NE(alone[i].lines[0].find("[Failure] -> \"wide\""), std::string::npos)
                << alone[i].lines[0];
        } else {
            EXPECT_EQ(alone[i].route.size(), 11u);
            EXPECT_TRUE(alone[i].lines.empty());
        }
    }
    ASSERT_FALSE(failing.empty());

    std::vector<std::vector<std::string>> problems(threads);
    std::vector<int> planned(threads, 0);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<std::size_t> mine;
            for (std::size_t i = t; i < missions.size(); i += threads) {
                if (!missions[i].rectWidthText) mine.push_back(i);
            }
            mine.push_back(failing[t % failing.size()]);
            ThreadErrorLines errors;
            for (int round = 0; round < rounds; ++round) {
                for (const std::size_t i : mine) {
                    const Outcome outcome = planOnce(planWith, missions[i], errors);
                    ++planned[t];
                    const std::string difference = routeDifference(outcome.route, alone[i].route);
                    if (!difference.empty()) {
                        problems[t].push_back("mission " + std::to_string(i) + ": " + difference);
                    }
                    if (outcome.lines.size() != alone[i].lines.size()) {
                        problems[t].push_back("mission " + std::to_string(i) + ": " +
                                              std::to_string(outcome.lines.size()) +
                                              " failure lines instead of " +
                                              std::to_string(alone[i].lines.size()));
                    } else if (!outcome.lines.empty() &&
                               withoutStamp(outcome.lines[0]) != withoutStamp(alone[i].lines[0])) {
                        problems[t].push_back("mission " + std::to_string(i) + ": line \"" +
                                              outcome.lines[0] + "\"");
                    }
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();

    for (unsigned t = 0; t < threads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_GT(planned[t], 0);
        for (const std::string& problem : problems[t]) ADD_FAILURE() << problem;
    }
}

/// Enough threads to overlap on any machine, few enough to stay quick under ThreadSanitizer.
inline unsigned planningThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 4u, 8u);
}

}  // namespace firepoint_concurrency

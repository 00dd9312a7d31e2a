/*
 * Exercises the mission elements (waypoints, action points, targets, routes and plans) through
 * their common Entity base. An Entity carries a kind, a name, a position and a map of named
 * properties, and the optional attributes read here live in that map, not in members of the
 * subtypes. This is what lets an Actpoint be assigned into a Waypoint slot and still read back
 * whole. Constructors store an attribute when it differs from its default, accessors read or write
 * it in place, and plans and routes hold copies of the elements given to them. The tests share no
 * state and may run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vek/qor/Coordinate.h"
#include "vek/qor/msn/Actpoint.h"
#include "vek/qor/msn/Entity.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/Player.h"
#include "vek/qor/msn/Route.h"
#include "vek/qor/msn/Target.h"
#include "vek/qor/msn/Vehicle.h"
#include "vek/qor/msn/Waypoint.h"

namespace {

using namespace vek::qor::msn;
using vek::qor::qnt::Property;

// NaN compares unequal to itself, so the three place fields need isnan; EXPECT_EQ against NaN
// would fail even on a correct value. The measure is an ordinary finite number and can be compared
// exactly.
void expectUnset(const Coordinate& c) {
    EXPECT_TRUE(std::isnan(c.x));
    EXPECT_TRUE(std::isnan(c.y));
    EXPECT_TRUE(std::isnan(c.z));
    EXPECT_EQ(c.m, 631065600.0);
}

// Returns the keys in the map's own iteration order. Callers compare the result with a full,
// alphabetically sorted list, so a surplus key, a missing key or a change of ordering in the map
// makes them fail.
std::vector<std::string> keysOf(const Entity& entity) {
    std::vector<std::string> keys;
    for (const auto& entry : entity.properties()) keys.emplace_back(entry.first);
    return keys;
}

// Two different states that are easy to mix up: a default Coordinate has NaN in x and y but zero
// in z and m, while kUnsetCoordinate has NaN in z as well and a non-zero measure. Testing z for
// NaN therefore tells them apart.
TEST(EntityTest, DefaultCoordinateHasNoPlaceButZeroHeightAndMeasure) {
    const Coordinate c;
    EXPECT_TRUE(std::isnan(c.x));
    EXPECT_TRUE(std::isnan(c.y));
    EXPECT_EQ(c.z, 0.0);
    EXPECT_EQ(c.m, 0.0);
    expectUnset(kUnsetCoordinate);
}

// Passing a default value explicitly must look the same as leaving it out. The defaults are not
// uniform: 0 for the motion type, speed, climb rate and action, NaN for the heading, -1 for the
// sequence. Changing one of them in a constructor means changing the spelled-out cases too.
TEST(EntityTest, ConstructorDefaultsLeaveThePointUnsetAndStoreNothing) {
    // The point is held as a Waypoint even in the Actpoint cases, so the check on kind also shows
    // that the kind survives the copy into that type.
    struct Case {
        const char* name;
        Waypoint point;
        Entity::Kind kind;
    };
    const Case cases[] = {
        {"Waypoint()", Waypoint(), Entity::Kind::Waypoint},
        {"Waypoint(unset coordinate)", Waypoint(kUnsetCoordinate), Entity::Kind::Waypoint},
        {"Waypoint(coordinate, defaults spelled out)",
         Waypoint(kUnsetCoordinate, 0, 0.0, 0.0, std::nan(""), EulerAngles(), -1),
         Entity::Kind::Waypoint},
        {"Actpoint()", Actpoint(), Entity::Kind::Actpoint},
        {"Actpoint(unset coordinate)", Actpoint(kUnsetCoordinate), Entity::Kind::Actpoint},
        {"Actpoint(coordinate, defaults spelled out)",
         Actpoint(kUnsetCoordinate, 0, 0, EulerAngles(), -1, kUnsetCoordinate),
         Entity::Kind::Actpoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectUnset(c.point.position());
        // On failure the message lists the keys that were stored, which points at the argument
        // whose default was not recognised.
        EXPECT_TRUE(c.point.properties().empty()) << ::testing::PrintToString(keysOf(c.point));
        EXPECT_EQ(c.point.kind(), c.kind);
        EXPECT_TRUE(c.point.name().empty());
    }
}

TEST(EntityTest, NonDefaultConstructorArgumentsAreStored) {
    // After the four coordinate numbers come motion type 128, speed 25.0, climb rate 2.5, heading
    // 270.0 and sequence 7. The values all differ, so two swapped arguments would show in the
    // checks below.
    const Waypoint byNumbers(1, 2, 3, 4, 128, 25.0, 2.5, 270.0, 7);
    EXPECT_EQ(byNumbers.position().x, 1);
    EXPECT_EQ(byNumbers.position().m, 4);
    EXPECT_EQ(keysOf(byNumbers), (std::vector<std::string>{"climbRate", "heading", "motionType",
                                                           "sequence", "speed"}));
    EXPECT_EQ(byNumbers.motionType().getAsGInt32(), 128);
    EXPECT_EQ(byNumbers.properties().at("speed").getAsDouble(), 25.0);
    EXPECT_EQ(byNumbers.properties().at("climbRate").getAsDouble(), 2.5);
    EXPECT_EQ(byNumbers.properties().at("heading").getAsDouble(), 270.0);
    EXPECT_EQ(byNumbers.properties().at("sequence").getAsGInt32(), 7);

    // The zeros and the NaN heading are there to reach the attitude argument. They equal the
    // defaults, so attitude is the one key stored.
    const Waypoint withAttitude(Coordinate(5, 6, 7, 8), 0, 0.0, 0.0, std::nan(""),
                                EulerAngles(10, 0, -5));
    EXPECT_EQ(keysOf(withAttitude), (std::vector<std::string>{"attitude"}));
    EXPECT_EQ(withAttitude.properties().at("attitude").getAsDoubles(),
              (std::vector<double>{10, 0, -5}));

    // Here the order is motion type 128, action 3, gimbal angles, sequence 2 and aim point, so the
    // integer after the motion type is an action and not a speed.
    const Actpoint acting(Coordinate(1, 2, 3, 4), 128, 3, EulerAngles(0, -90, 0), 2,
                          Coordinate(9, 8, 7, 6));
    EXPECT_EQ(acting.kind(), Entity::Kind::Actpoint);
    EXPECT_EQ(keysOf(acting),
              (std::vector<std::string>{"action", "aimPoint", "gimbal", "motionType", "sequence"}));
    EXPECT_EQ(acting.properties().at("action").getAsGInt32(), 3);
    EXPECT_EQ(acting.properties().at("gimbal").getAsDoubles(), (std::vector<double>{0, -90, 0}));
    // A coordinate kept as a property becomes four doubles in the order x, y, z, m.
    EXPECT_EQ(acting.properties().at("aimPoint").getAsDoubles(), (std::vector<double>{9, 8, 7, 6}));

    // The numeric form of the Actpoint constructor reaches the same storage.
    const Actpoint byNumbersAct(1, 2, 3, 4, 0, 0, EulerAngles(), -1, Coordinate(9, 8, 7, 6));
    EXPECT_EQ(keysOf(byNumbersAct), (std::vector<std::string>{"aimPoint"}));
    EXPECT_EQ(byNumbersAct.position().z, 3);
}

// A vector of Waypoint has to be able to hold action points. That works as long as Actpoint keeps
// its data in what Entity copies; a data member added to Actpoint itself would be lost here.
TEST(EntityTest, ActpointAssignedIntoWaypointElementKeepsEverything) {
    Actpoint act(Coordinate(100, 200, 300, kHostMeasure), 128, 5);
    act.name() = "fireCor";
    act.properties()["photoType"] = "VL";
    act.orbitTime() = 10;

    std::vector<Waypoint> points(3);
    // The cast selects Entity's assignment, which carries the kind along with name, position and
    // properties. The element's static type stays Waypoint, yet its kind() now reports Actpoint.
    static_cast<Entity&>(points[1]) = act;

    const Waypoint& stored = points[1];
    EXPECT_EQ(stored.kind(), Entity::Kind::Actpoint);
    EXPECT_EQ(stored.name(), "fireCor");
    EXPECT_EQ(stored.position().x, 100);
    EXPECT_EQ(stored.position().y, 200);
    EXPECT_EQ(stored.position().z, 300);
    EXPECT_EQ(stored.position().m, kHostMeasure);
    EXPECT_EQ(stored.properties().at("photoType").getAsString(), "VL");
    EXPECT_EQ(stored.properties().at("action").getAsGInt32(), 5);
    EXPECT_EQ(stored.motionType().getAsGInt32(), 128);
    EXPECT_EQ(stored.orbitTime().getAsGInt32(), 10);
    // Neighbours untouched.
    EXPECT_EQ(points[0].kind(), Entity::Kind::Waypoint);
    // Has to be checked before element 2 becomes the target of the move below.
    EXPECT_TRUE(points[2].properties().empty());

    // Moving through Entity carries it just the same.
    Actpoint again(act);
    static_cast<Entity&>(points[2]) = std::move(again);
    EXPECT_EQ(points[2].kind(), Entity::Kind::Actpoint);
    EXPECT_EQ(points[2].name(), "fireCor");
}

TEST(EntityTest, AccessorsReadAndWriteInPlace) {
    Target target("fire", Geometry(GeometryType::PointZM, {Coordinate(1, 2, 3, 4)}));
    EXPECT_EQ(target.kind(), Entity::Kind::Target);
    EXPECT_TRUE(target.relativeHeight().isEmpty());
    target.relativeHeight() = 150.0;
    target.preTurnAngle() = 20;
    // Reading through a const reference selects the const accessors, so the values seen are those
    // that the writes above left in the object's storage.
    const Target& view = target;
    EXPECT_EQ(view.relativeHeight().getAsDouble(), 150.0);
    EXPECT_EQ(view.preTurnAngle().getAsGInt32(), 20);
    EXPECT_EQ(view.shape().type(), GeometryType::PointZM);
    ASSERT_EQ(view.shape().vertices().size(), 1u);

    // A const read of a missing attribute creates nothing.
    const Waypoint plain;
    EXPECT_TRUE(plain.orbitRadius().isEmpty());
    // Meaningful only after the read above: before it the map would be empty whatever the accessor
    // does.
    EXPECT_TRUE(plain.properties().empty());

    Waypoint point;
    point.position().x = 42;
    EXPECT_EQ(point.position().x, 42);
}

TEST(EntityTest, PlanCarriesItsParticipantsAndEnds) {
    Entity start("start", Geometry(), Coordinate(10, 20, 30, kHostMeasure));
    Waypoint end(Coordinate(40, 50, 60, kHostMeasure));
    end.name() = "home";
    const Vehicle uav("uav", 12.5);
    const Player pilot("pilot", uav);
    const Player commander("commander", Vehicle("ground", 0.0));

    // Both participants are Players and both ends are entities, so their order matters: performer
    // before commander, origination before destination. Swapping two of the same type would still
    // compile.
    Plan plan("survey", pilot, commander, start, end, "Firepoint");
    EXPECT_EQ(plan.kind(), Entity::Kind::Plan);
    EXPECT_EQ(plan.name(), "survey");
    EXPECT_EQ(plan.plannerName().getAsString(), "Firepoint");

    // Refers to the same plan, so the later edits through plan must become visible here.
    const Plan& view = plan;
    EXPECT_EQ(view.origination().name(), "start");
    EXPECT_EQ(view.origination().position().x, 10);
    EXPECT_EQ(view.origination().position().z, 30);
    EXPECT_EQ(view.destination().name(), "home");
    EXPECT_EQ(view.destination().position().y, 50);
    EXPECT_EQ(view.destination().kind(), Entity::Kind::Waypoint);
    EXPECT_EQ(view.performer().name(), "pilot");
    EXPECT_EQ(view.performer().mecha().name(), "uav");
    EXPECT_EQ(view.performer().mecha().minTurnAngle(), 12.5);
    EXPECT_EQ(view.commander().mecha().name(), "ground");

    plan.origination().position().x = -1;
    // Replaces the whole player including its vehicle, which is why the turn angle seen through
    // view goes from 12.5 to 3.0.
    plan.setPerformer(Player("other", Vehicle("heli", 3.0)));
    EXPECT_EQ(view.origination().position().x, -1);
    EXPECT_EQ(view.performer().mecha().minTurnAngle(), 3.0);
    // The plan's copies are its own.
    EXPECT_EQ(start.position().x, 10);

    // An empty plan still answers for its parts: the origination exists with a NaN place and the
    // performer has a vehicle with turn angle 0.0, so a caller can read them without a prior
    // check.
    const Plan blank;
    EXPECT_TRUE(blank.route().empty());
    EXPECT_TRUE(blank.plannerName().isEmpty());
    EXPECT_TRUE(std::isnan(blank.origination().position().x));
    EXPECT_EQ(blank.performer().mecha().minTurnAngle(), 0.0);
}

TEST(EntityTest, RouteAndPlanKeepTheOrderOfTheirPoints) {
    std::vector<Waypoint> points;
    // Eleven points reach the two-digit index 10. An order by text would put 10 ahead of 2, and
    // the checks below would notice. Point 3, for example, is p3 at (3, -3, 103) with orbit time
    // 30.
    for (int i = 0; i < 11; ++i) {
        Waypoint point(Coordinate(i, -i, 100 + i, kHostMeasure));
        point.name() = "p" + std::to_string(i);
        point.orbitTime() = i * 10;
        points.push_back(point);
    }
    // The assignment replaces the whole element, its name included, so the name is set again on
    // the next line. The new Actpoint was given no orbit time, hence the exception for index 1 in
    // the loop below.
    static_cast<Entity&>(points[1]) = Actpoint(Coordinate(1, -1, 101, kHostMeasure), 0, 7);
    points[1].name() = "p1";

    const Route route(points);
    EXPECT_EQ(route.kind(), Entity::Kind::Route);
    ASSERT_EQ(route.size(), 11u);
    // Valid indexes run from 0 to 10; the first one past the end throws instead of returning an
    // empty point.
    EXPECT_THROW(route.waypoint(11), std::out_of_range);

    Plan plan;
    plan.setRoute(points);
    const Route planned = plan.route();
    const std::vector<Waypoint> back = planned.waypoints();
    // Stops the test on a wrong size, because the loop indexes back without a bounds check.
    ASSERT_EQ(back.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const Waypoint& point = back[static_cast<std::size_t>(i)];
        EXPECT_EQ(point.name(), "p" + std::to_string(i));
        EXPECT_EQ(point.position().x, i);
        EXPECT_EQ(point.position().z, 100 + i);
        EXPECT_EQ(route.waypoint(static_cast<std::size_t>(i)).name(), point.name());
        if (i != 1) {
            EXPECT_EQ(point.orbitTime().getAsGInt32(), i * 10);
        }
    }
    EXPECT_EQ(back[1].kind(), Entity::Kind::Actpoint);
    EXPECT_EQ(back[1].properties().at("action").getAsGInt32(), 7);

    // Planning again replaces the route, it does not append to it.
    plan.setRoute({points[3], points[2]});
    // The points were passed as p3, p2, so the result shows both that the eleven old ones are gone
    // and that the given order is kept rather than sorted.
    ASSERT_EQ(plan.route().size(), 2u);
    EXPECT_EQ(plan.route().waypoint(0).name(), "p3");
    EXPECT_EQ(plan.route().waypoint(1).name(), "p2");
    // The route lives after the mission's parts: those are untouched.
    EXPECT_EQ(plan.performer().kind(), Entity::Kind::Player);
}

}  // namespace

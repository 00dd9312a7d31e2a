/*
 * Feeds JSON texts to parseMissionText and checks either the MissionFile it returns or the message
 * of the MissionFileError it throws. Most cases take one complete example mission and swap a
 * single piece of it, so that whatever changes in the result comes from that piece. Input that is
 * refused ends in an exception whose message opens with the file's name and the place; input that
 * is odd but usable is read and leaves a line in the mission's warnings. Tables of cases carry the
 * texts, with a trace that names the failing one.
 */
#include "mission/MissionFile.h"

#include <gtest/gtest.h>

#include <string>

#include "vek/qor/GeometryType.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace {

using firepoint::tools::FlightSpeeds;
using firepoint::tools::MissionFile;
using firepoint::tools::MissionFileError;
using firepoint::tools::parseMissionText;
using firepoint::tools::VehicleType;
using vek::qor::qnt::Property;

const std::string kExample = R"({
  "fire": [-120.6532, 38.7241, 612.0],
  "origin": [-120.7001, 38.6952, 540.0],
  "destination": [-120.6001, 38.7952, 520.0],
  "relativeHeight": 150,
  "preTurnAngle": 5,
  "vehicle": { "minTurnAngle": 30 },
  "properties": { "rectWidth": 120, "rectHeight": 80.5, "rectRotate": 0, "rectClockwise": true,
                  "note": "east flank", "big": 5000000000 }
})";

// The message of the error `text` raises, or a note that it raised none.
std::string errorOf(const std::string& text) {
    // Only MissionFileError is turned into text. An exception of another type escapes and fails
    // the calling test, so each use also checks which type is thrown.
    try {
        parseMissionText(text, "m.json");
    } catch (const MissionFileError& error) {
        return error.what();
    }
    return "(no error)";
}

// `kExample` with `from` replaced by `to` (which must occur).
std::string exampleWith(const std::string& from, const std::string& to) {
    std::string text = kExample;
    // Only the first occurrence is replaced, so `from` must be long enough to single out its
    // place. When it does not occur, the test is marked failed and the text returned unchanged,
    // since replace at npos would throw.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Longitude and latitude are converted by the same GeoSpheroid call the expected value uses, but z
// is held against the height as given, so the height must come through unconverted.
void expectAt(const Coordinate& actual, double longitude, double latitude, double height) {
    const Coordinate expected = vek::qor::qnt::GeoSpheroid().fromGeographic(longitude, latitude, height);
    EXPECT_DOUBLE_EQ(actual.x, expected.x);
    EXPECT_DOUBLE_EQ(actual.y, expected.y);
    EXPECT_DOUBLE_EQ(actual.z, height);
}

TEST(MissionFile, BuildsThePlanAndTheTargetFromTheExample) {
    const MissionFile mission = parseMissionText(kExample, "dir/sierra.json");
    const vek::qor::msn::Plan& plan = mission.plan;
    expectAt(plan.origination().position(), -120.7001, 38.6952, 540.0);
    expectAt(plan.destination().position(), -120.6001, 38.7952, 520.0);
    EXPECT_EQ(plan.performer().mecha().minTurnAngle(), 30.0);
    // The example has no name field, so the plan takes the file's name without directory and
    // extension: "dir/sierra.json" gives "sierra".
    EXPECT_EQ(plan.name(), "sierra");

    const vek::qor::msn::Target& target = mission.target;
    // A bare array of three numbers becomes a point with one vertex. Both assertions stop the test
    // before front() could be called on an empty list.
    ASSERT_EQ(target.shape().type(), GeometryType::PointZM);
    ASSERT_EQ(target.shape().vertices().size(), 1u);
    expectAt(target.shape().vertices().front(), -120.6532, 38.7241, 612.0);
    EXPECT_EQ(target.relativeHeight().getAsDouble(), 150.0);
    EXPECT_EQ(target.preTurnAngle().getAsDouble(), 5.0);

    // Each JSON scalar keeps its kind; the keys are passed as written.
    const auto properties = target.properties();
    EXPECT_EQ(properties.at("rectWidth").kind(), Property::Kind::Integer);
    EXPECT_EQ(properties.at("rectHeight").kind(), Property::Kind::Real);
    EXPECT_EQ(properties.at("rectHeight").getAsDouble(), 80.5);
    EXPECT_EQ(properties.at("rectClockwise").kind(), Property::Kind::Boolean);
    EXPECT_EQ(properties.at("note").getAsString(), "east flank");
    // 5000000000 is above 4294967295, the largest 32-bit value, so it needs the 64-bit kind,
    // unlike the 120 of rectWidth.
    EXPECT_EQ(properties.at("big").kind(), Property::Kind::Integer64);
    EXPECT_EQ(properties.at("big").getAsGInt64(), 5000000000LL);
    EXPECT_TRUE(mission.warnings.empty());
}

// Each type brings the speeds and the loiter radius its autopilot flies by default; what the
// file gives wins.
TEST(MissionFile, TheVehicleTypeChoosesItsDefaults) {
    struct Case {
        const char* vehicle;
        VehicleType type;
        FlightSpeeds speeds;
        double loiterRadius;
    };
    // Leaving the type out gives the same result as writing "multirotor". In the last row only the
    // two given values change: cruise goes from 22 to 18 and the loiter radius from 80 to 150,
    // while the climb, descent and maximum speeds stay the fixed wing's 5, 5 and 30.
    const Case cases[] = {
        {"{ \"minTurnAngle\": 30 }", VehicleType::Multirotor, FlightSpeeds{15.0, 2.5, 1.5, 10.0}, 0.0},
        {"{ \"minTurnAngle\": 30, \"type\": \"multirotor\" }", VehicleType::Multirotor, FlightSpeeds{}, 0.0},
        {"{ \"minTurnAngle\": 30, \"type\": \"quadplane\" }", VehicleType::Quadplane,
         FlightSpeeds{25.0, 2.5, 1.5, 35.0}, 60.0},
        {"{ \"minTurnAngle\": 30, \"type\": \"fixedwing\" }", VehicleType::FixedWing,
         FlightSpeeds{22.0, 5.0, 5.0, 30.0}, 80.0},
        {"{ \"minTurnAngle\": 30, \"type\": \"fixedwing\", \"cruiseSpeed\": 18, \"loiterRadius\": 150 }",
         VehicleType::FixedWing, FlightSpeeds{18.0, 5.0, 5.0, 30.0}, 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        const MissionFile mission = parseMissionText(exampleWith("{ \"minTurnAngle\": 30 }", c.vehicle), "m.json");
        EXPECT_EQ(mission.airframe.type, c.type);
        EXPECT_EQ(mission.airframe.loiterRadius, c.loiterRadius);
        EXPECT_EQ(mission.speeds.cruise, c.speeds.cruise);
        EXPECT_EQ(mission.speeds.climb, c.speeds.climb);
        EXPECT_EQ(mission.speeds.descent, c.speeds.descent);
        EXPECT_EQ(mission.speeds.maxSpeed, c.speeds.maxSpeed);
    }
}

// Each of the vehicle's numbers lands in its own field: no two of them alike, none a default.
TEST(MissionFile, EachOfTheVehiclesNumbersIsReadIntoItsOwnField) {
    const MissionFile mission = parseMissionText(
        exampleWith("{ \"minTurnAngle\": 30 }",
                    "{ \"minTurnAngle\": 30, \"cruiseSpeed\": 11.5, \"climbRate\": 3.25, \"descentRate\": 0.75, "
                    "\"endurance\": 42 }"),
        "m.json");
    // The values are exact in binary, so plain equality holds. They also differ from the
    // multirotor's 15, 2.5 and 1.5, so a field that was never read would show. The endurance is
    // optional and has to be tested before it is dereferenced.
    EXPECT_EQ(mission.speeds.cruise, 11.5);
    EXPECT_EQ(mission.speeds.climb, 3.25);
    EXPECT_EQ(mission.speeds.descent, 0.75);
    ASSERT_TRUE(mission.enduranceMinutes);
    EXPECT_EQ(*mission.enduranceMinutes, 42.0);
}

// The most a vehicle flies is its type's unless the file says; a cruise the file asks beyond it
// is written as asked and said to be timed at the most.
TEST(MissionFile, ACruiseAboveTheMaxSpeedIsNamed) {
    struct Case {
        const char* vehicle;
        double maxSpeed;
        const char* warning;  // empty for none
    };
    // The limit itself is allowed: a cruise of 10 against a maximum of 10 brings no warning, 15
    // against 10 does, and 15 against a given 16 does not. The wording tells a default maximum
    // ("the multirotor's default maxSpeed") from one the file gives ("the vehicle's maxSpeed").
    const Case cases[] = {
        {"{ \"minTurnAngle\": 30 }", 10.0, ""},
        {"{ \"minTurnAngle\": 30, \"type\": \"quadplane\" }", 35.0, ""},
        {"{ \"minTurnAngle\": 30, \"type\": \"fixedwing\" }", 30.0, ""},
        {"{ \"minTurnAngle\": 30, \"cruiseSpeed\": 10 }", 10.0, ""},
        {"{ \"minTurnAngle\": 30, \"cruiseSpeed\": 15 }", 10.0,
         "m.json: /vehicle/cruiseSpeed: warning: 15 m/s is more than the multirotor's default maxSpeed of 10 m/s; "
         "the mission still asks for it, but its flight is timed at 10 m/s, the most the vehicle flies"},
        {"{ \"minTurnAngle\": 30, \"cruiseSpeed\": 15, \"maxSpeed\": 12.5 }", 12.5,
         "m.json: /vehicle/cruiseSpeed: warning: 15 m/s is more than the vehicle's maxSpeed of 12.5 m/s"},
        {"{ \"minTurnAngle\": 30, \"cruiseSpeed\": 15, \"maxSpeed\": 16 }", 16.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        const MissionFile mission = parseMissionText(exampleWith("{ \"minTurnAngle\": 30 }", c.vehicle), "m.json");
        EXPECT_EQ(mission.speeds.maxSpeed, c.maxSpeed);
        if (*c.warning == '\0') {
            // The streamed front() is evaluated only when the expectation fails, which is when the
            // list has an element.
            EXPECT_TRUE(mission.warnings.empty()) << mission.warnings.front();
        } else {
            ASSERT_EQ(mission.warnings.size(), 1u);
            EXPECT_NE(mission.warnings.front().find(c.warning), std::string::npos) << mission.warnings.front();
        }
    }
}

TEST(MissionFile, TheWindIsSpeedAndWhereItBlowsFrom) {
    struct Case {
        const char* wind;
        double speed;
        double fromDegrees;
        const char* error;  // empty when read
    };
    // The string and the array form are read alike, and errors quote both as SPEED,FROM, so [12,
    // 400] is reported as "12,400". Both ends of each range are allowed, and a direction of 360
    // with no wind reads back as 0. A lone number is neither form and gets an error of its own.
    const Case cases[] = {
        {"\"12,270\"", 12.0, 270.0, ""},
        {"[6.5, 45]", 6.5, 45.0, ""},
        {"\"0,360\"", 0.0, 0.0, ""},
        {"\"12\"", 0, 0, "m.json: /wind: \"12\" is not SPEED,FROM"},
        {"\"12,270,3\"", 0, 0, "m.json: /wind: \"12,270,3\" is not SPEED,FROM"},
        {"\"-3,90\"", 0, 0, "m.json: /wind: \"-3,90\": the wind speed is in [0, 60] m/s"},
        {"[12, 400]", 0, 0, "m.json: /wind: \"12,400\": the direction it blows from is in [0, 360] degrees"},
        {"12", 0, 0, "m.json: /wind: expected \"SPEED,FROM\" or [SPEED, FROM]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wind);
        // Puts the wind in front of an existing key and writes that key back, so the rest of the
        // mission stays valid and only the wind can raise an error.
        const std::string text =
            exampleWith("\"preTurnAngle\"", std::string("\"wind\": ") + c.wind + ", \"preTurnAngle\"");
        if (*c.error == '\0') {
            const MissionFile mission = parseMissionText(text, "m.json");
            EXPECT_EQ(mission.wind.speed, c.speed);
            EXPECT_EQ(mission.wind.fromDegrees, c.fromDegrees);
            continue;
        }
        try {
            parseMissionText(text, "m.json");
            // Reached only when nothing was thrown; without it, a bad wind that was accepted would
            // pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const MissionFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
    // Replacing 612.0 by itself leaves the example as it is: a mission without a wind field has no
    // wind.
    EXPECT_FALSE(parseMissionText(exampleWith("612.0", "612.0"), "m.json").wind.blows());
}

TEST(MissionFile, PreTurnAngleDefaultsToZeroAndPropertiesAreOptional) {
    const MissionFile mission = parseMissionText(R"({"fire": [1, 2, 3], "origin": [1, 2, 0],
        "destination": [1, 2, 0], "relativeHeight": 100, "vehicle": {"minTurnAngle": 10}})",
                                                 "m.json");
    EXPECT_EQ(mission.target.preTurnAngle().getAsDouble(), 0.0);
    const auto properties = mission.target.properties();
    EXPECT_EQ(properties.count("rectWidth"), 0u);
}

TEST(MissionFile, GeoJsonFireKeepsItsTypeAndVertices) {
    struct Case {
        const char* fire;
        GeometryType type;
        std::size_t vertices;
    };
    // Each type comes back in its ZM form, even where the positions give no height. Vertices are
    // counted over all parts, with the closing one of a ring included: two rings of three make 6,
    // and a point beside a multipoint of two makes 3. The line mixes positions with and without a
    // height.
    const Case cases[] = {
        {R"({"type": "Point", "coordinates": [-120.6, 38.7]})", GeometryType::PointZM, 1},
        {R"({"type": "LineString", "coordinates": [[-120.6, 38.7, 5], [-120.5, 38.7]]})", GeometryType::LineStringZM,
         2},
        {R"({"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1], [0, 0]]]})", GeometryType::PolygonZM, 4},
        {R"({"type": "MultiPolygon", "coordinates": [[[[0, 0], [1, 0], [0, 0]]], [[[2, 2], [3, 2], [2, 2]]]]})",
         GeometryType::MultiPolygonZM, 6},
        {R"({"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": [0, 0]},
             {"type": "MultiPoint", "coordinates": [[1, 1], [2, 2]]}]})",
         GeometryType::GeometryCollectionZM, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fire);
        const MissionFile mission = parseMissionText(exampleWith("[-120.6532, 38.7241, 612.0]", c.fire), "m.json");
        EXPECT_EQ(mission.target.shape().type(), c.type);
        EXPECT_EQ(mission.target.shape().vertices().size(), c.vertices);
    }
    // A GeoJSON position without height stands on the ellipsoid.
    const MissionFile point = parseMissionText(
        exampleWith("[-120.6532, 38.7241, 612.0]", R"({"type": "Point", "coordinates": [-120.6, 38.7]})"), "m.json");
    expectAt(point.target.shape().vertices().front(), -120.6, 38.7, 0.0);
}

// Syntax errors point at the character where reading stopped. In the text with two accented
// letters the second comma is character 31; counted in bytes it would be 33, as each of those
// letters takes two. A text that ends too early is reported one past its end: 14 characters give
// column 15.
TEST(MissionFile, ErrorsNameTheFileAndThePlace) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        // Syntax: line and column, counted in characters.
        {"{\n  \"fire\": [1, 2, 3],\n  \"origin\": tru\n}", "m.json:3:16: JSON syntax error: "},
        {"{\"name\": \"\xc3\xa9t\xc3\xa9\", \"fire\": [1, 2,, 3]}", "m.json:1:31: JSON syntax error"},
        {"{\"fire\": [1, 2", "m.json:1:15: JSON syntax error"},
        {"", "m.json:1:1: JSON syntax error"},
        {exampleWith("612.0", "NaN"), "m.json:2:32: JSON syntax error"},
        {exampleWith("612.0", "1e400"), "m.json:2:32: number 1e400 is out of range"},
        // Fields: the JSON path and what was expected.
        {"[1, 2]", "m.json: expected an object holding the mission, found an array"},
        {exampleWith("\"fire\": [-120.6532, 38.7241, 612.0],", ""), "m.json: /fire: missing; expected the fire"},
        {exampleWith("38.7241", "\"north\""),
         "m.json: /fire/1: expected a number (latitude, degrees), found the string \"north\""},
        {exampleWith("38.7241", "95"), "m.json: /fire/1: latitude 95 is outside (-90, 90)"},
        {exampleWith("38.6952, 540.0]", "-90, 540.0]"), "m.json: /origin/1: latitude -90 is outside (-90, 90)"},
        {exampleWith("-120.7001", "-200"), "m.json: /origin/0: longitude -200 is outside [-180, 180]"},
        {exampleWith("[-120.6001, 38.7952, 520.0]", "[-120.6001, 38.7952]"),
         "m.json: /destination: expected a position [longitude, latitude, height], found an array of 2"},
        {exampleWith("\"relativeHeight\": 150", "\"relativeHeight\": \"high\""),
         "m.json: /relativeHeight: expected a number (metres), found the string \"high\""},
        {exampleWith("{ \"minTurnAngle\": 30 }", "{}"), "m.json: /vehicle/minTurnAngle: missing; expected a number"},
        {exampleWith("{ \"minTurnAngle\": 30 }", "{ \"minTurnAngle\": 30, \"type\": \"helicopter\" }"),
         "m.json: /vehicle/type: expected \"multirotor\", \"quadplane\" or \"fixedwing\", found the string "
         "\"helicopter\""},
        {exampleWith("{ \"minTurnAngle\": 30 }", "{ \"minTurnAngle\": 30, \"type\": 2 }"),
         "m.json: /vehicle/type: expected \"multirotor\", \"quadplane\" or \"fixedwing\", found the number 2"},
        {exampleWith("{ \"minTurnAngle\": 30 }", "{ \"minTurnAngle\": 30, \"loiterRadius\": 0 }"),
         "m.json: /vehicle/loiterRadius: expected from 1 to 10000 metres, as an aircraft flies, found 0"},
        {exampleWith("\"preTurnAngle\"", "\"preturnangle\""),
         "m.json: /preturnangle: unknown field (did you mean \"preTurnAngle\"?)"},
        // Keys are quoted in their own script; what would steer a terminal is escaped.
        {exampleWith("\"preTurnAngle\"", "\"h\u00f6he\\u001b[2J\""), "m.json: /h\xc3\xb6he\\x1b[2J: unknown field"},
        {exampleWith("\"note\": \"east flank\"", "\"a/b\": [1]"),
         "m.json: /properties/a~1b: expected a number, boolean or string, found an array"},
        {exampleWith("\"note\": \"east flank\"", "\"relativeHeight\": 3"),
         "m.json: /properties/relativeHeight: \"relativeHeight\" is a field of the mission"},
        {exampleWith("\"big\": 5000000000", "\"big\": 18446744073709551615"),
         "m.json: /properties/big: expected an integer within 64 bits"},
        // Heights and angles no flight has: typing mistakes, refused where they stand.
        {exampleWith("\"relativeHeight\": 150", "\"relativeHeight\": 0"),
         "m.json: /relativeHeight: expected a height above the fire of at least 1"},
        {exampleWith("\"relativeHeight\": 150", "\"relativeHeight\": -40"),
         "m.json: /relativeHeight: expected a height above the fire of at least 1 and at most 20000 metres, so that "
         "the loop flies above it, found -40"},
        {exampleWith("\"relativeHeight\": 150", "\"relativeHeight\": 150000"), "m.json: /relativeHeight: expected"},
        {exampleWith("612.0", "1e6"), "m.json: /fire/2: height 1000000 is beyond +-20000 metres"},
        {exampleWith("[-120.7001, 38.6952, 540.0]", "[-120.7001, 38.6952, -25000]"),
         "m.json: /origin/2: height -25000 is beyond +-20000 metres"},
        {exampleWith("\"preTurnAngle\": 5", "\"preTurnAngle\": 1e7"),
         "m.json: /preTurnAngle: expected an angle within +-1e6 degrees, found 10000000"},
        {exampleWith("{ \"minTurnAngle\": 30 }", "{ \"minTurnAngle\": -2e6 }"),
         "m.json: /vehicle/minTurnAngle: expected an angle within +-1e6 degrees"},
        {exampleWith("\"rectRotate\": 0", "\"rectRotate\": 4e9"),
         "m.json: /properties/rectRotate: expected an angle within +-1e6 degrees"},
        {exampleWith("[-120.6532, 38.7241, 612.0]", R"({"type": "Feature"})"),
         "m.json: /fire/type: expected a GeoJSON geometry type"},
        {exampleWith("[-120.6532, 38.7241, 612.0]", R"({"type": "LineString", "coordinates": [[0, 0], [0, 91]]})"),
         "m.json: /fire/coordinates/1/1: latitude 91 is outside (-90, 90)"},
        // A key given twice: both places, whatever the escapes that spell it.
        {exampleWith("\"preTurnAngle\": 5", "\"relativeHeight\": 120"),
         "m.json:6:3: /relativeHeight: given twice; first at 5:3"},
        {exampleWith("\"rectRotate\": 0", "\"rect\\u0057idth\": 300"),
         "m.json:8:57: /properties/rectWidth: given twice; first at 8:19"},
        {exampleWith("[-120.6532, 38.7241, 612.0]",
                     R"([{"a": 1}, {"type": "Point", "coordinates": [0, 0], "type": "Polygon"}])"),
         "m.json:2:63: /fire/1/type: given twice; first at 2:23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // rfind from position 0 can match only at the start, so each expected message is a prefix
        // and may leave out the rest of the wording.
        EXPECT_EQ(errorOf(c.text).rfind(c.message, 0), 0u) << errorOf(c.text);
    }
}

TEST(MissionFile, TheSameKeyInDifferentObjectsIsNoDuplicate) {
    const std::string text = exampleWith("\"vehicle\": { \"minTurnAngle\": 30 }",
                                         "\"name\": \"m\", \"vehicle\": { \"name\": \"m\", \"minTurnAngle\": 30 }");
    EXPECT_EQ(errorOf(text), "(no error)");
    // An array is refused as a property's value, so this text does raise an error; what matters is
    // that equal strings in an array are not taken for repeated keys.
    EXPECT_EQ(errorOf(exampleWith("\"note\": \"east flank\"", "\"note\": [\"name\", \"name\"]")).find("given twice"),
              std::string::npos);
}

TEST(MissionFile, DeepNestingIsRefusedBeforeAnyRecursion) {
    // 200000 levels would risk exhausting the stack of a recursive reader. The object is level 1
    // and the first bracket, at column 10, is level 2, so level 65 opens with the 64th bracket, at
    // column 10 + 63 = 73, where the error points.
    const std::string deep = "{\"fire\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    EXPECT_EQ(errorOf(deep), "m.json:1:73: arrays and objects nested deeper than 64 levels");
    // Brackets inside strings do not count.
    EXPECT_EQ(errorOf(exampleWith("east flank", std::string(100, '['))), "(no error)");
}

TEST(MissionFile, WarnsOfKeysThatDifferFromThePlannersOnlyInLetterCase) {
    // A key that differs only in case is still accepted, as a property the planner does not look
    // up, so the warning is the only sign of the slip.
    const MissionFile mission = parseMissionText(exampleWith("\"rectWidth\"", "\"RectWidth\""), "m.json");
    ASSERT_EQ(mission.warnings.size(), 1u);
    EXPECT_NE(mission.warnings[0].find("m.json: /properties/RectWidth: warning: the planner reads \"rectWidth\""),
              std::string::npos)
        << mission.warnings[0];
    // Passed exactly as written, beside nothing else.
    const auto properties = mission.target.properties();
    EXPECT_EQ(properties.count("RectWidth"), 1u);
    EXPECT_EQ(properties.count("rectWidth"), 0u);
}

TEST(MissionFile, EveryTruncationEitherParsesOrFailsCleanly) {
    // The example ends in its closing brace with no line break after it, so every shorter prefix
    // is an incomplete document. Whitespace added at the end would make the longest prefixes parse
    // and fail the test. The upper bound is inclusive so that the whole text is tried as well.
    for (std::size_t length = 0; length <= kExample.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string message = errorOf(kExample.substr(0, length));
        if (length < kExample.size()) {
            // Wherever the cut falls, even inside a number, a string or a key, the error must name
            // the file first.
            EXPECT_EQ(message.rfind("m.json:", 0), 0u) << message;
        } else {
            EXPECT_EQ(message, "(no error)");
        }
    }
}

}  // namespace

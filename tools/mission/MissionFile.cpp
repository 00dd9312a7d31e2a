/*
 * Turns the JSON text of a mission into the planner's Plan and Target, with the vehicle's
 * performance, the wind and a list of warnings. readMissionFile loads the bytes and
 * parseMissionText runs flat scans for nesting and repeated keys on either side of the JSON parse,
 * then hands the document to MissionReader. The reader walks it with a JSON Pointer path beside
 * each value, so that a refusal can name the spot. Failures of parsing and reading leave as
 * MissionFileError; doubtful but usable values only add a warning.
 */
#include "mission/MissionFile.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/CaseFolding.h"
#include "common/PrintableText.h"
#include "vek/qor/GeometryType.h"
#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/FirepointLoopCheck.h"
#include "vek/qor/msn/Player.h"
#include "vek/qor/msn/Vehicle.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace firepoint::tools {
namespace {

using Json = nlohmann::json;
using vek::qor::msn::Entity;
using vek::qor::msn::Geometry;
using vek::qor::qnt::Property;

using vek::qor::msn::findLoopProblem;
using vek::qor::msn::LoopProblem;

// Fields of the file that live in the target's property map too; set them only one way.
constexpr const char* kTargetAttributeKeys[] = {vek::qor::msn::kRelativeHeightKey, vek::qor::msn::kPreTurnAngleKey};

// These two lists are what checkFields accepts, and it runs before the fields are read. A field
// newly read by MissionReader must be added here too, or a file that uses it is refused as having
// an unknown field.
constexpr const char* kMissionFields[] = {"name",         "fire",    "origin",     "destination", "relativeHeight",
                                          "preTurnAngle", "vehicle", "properties", "wind"};
constexpr const char* kVehicleFields[] = {"name",      "type",        "minTurnAngle", "cruiseSpeed", "maxSpeed",
                                          "climbRate", "descentRate", "endurance",    "loiterRadius"};

// What real aircraft of the three types fly, wide enough for any of them; beyond it a figure is
// a typing mistake. A cruise speed below 1 m/s would be 0 in a .plan, which carries it as a whole
// number: the least holds after that rounding too.
// The shortest text that reads back as `value`: "0.4", "5e-324", not "0.40000000000000002".
std::string shortestText(double value) {
    // Room for the longest result: 17 significant digits with sign, point and exponent take 24
    // characters, as in "-1.2345678901234567e-308", and the whole-number form has at most 15
    // digits and a sign.
    char text[32];
    // Whole numbers as themselves: "1440", not "1.44e+03".
    if (std::fabs(value) < 1e15 && value == std::floor(value)) {
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    // Tries one digit more each time until the text reads back as the same double: 0.25 gives
    // "0.2", which differs, then "0.25", which stops the loop. Seventeen digits are enough for any
    // finite double, so the last try needs no check of its own.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

constexpr double kLeastCruiseSpeed = 1.0;   // m/s
constexpr double kMostCruiseSpeed = 100.0;  // m/s: a fast fixed-wing survey aircraft
// ArduCopter's own bounds are 0.1 to 10 m/s up (WPNAV_SPEED_UP) and 0.1 to 5 m/s down
// (WPNAV_SPEED_DN); an aeroplane climbs and sinks faster.
constexpr double kLeastVerticalSpeed = 0.1;  // m/s
constexpr double kMostVerticalSpeed = 20.0;  // m/s
constexpr double kLeastLoiterRadius = 1.0;
// A loiter radius (metres) beyond this is a typing mistake.
constexpr double kMostLoiterRadius = 10000.0;

// Both numbers start at 1, as editors count them.
struct TextPlace {
    std::size_t line;
    std::size_t column;
};

// Columns count characters, not bytes, so that a name in another script does not shift them.
TextPlace placeOf(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    TextPlace place{1, 1};
    for (std::size_t i = 0; i < offset; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((byte & 0xC0u) != 0x80u) {
            ++place.column;
        }
    }
    return place;
}

// The prefix of a message that has a place in the text, such as "ridge.json:3:7: ". It scans the
// text from its start, so it is meant for the failure path and not for use on every character.
std::string at(const std::string& source, std::string_view text, std::size_t offset) {
    const TextPlace place = placeOf(text, offset);
    return source + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": ";
}

// JSON Pointer (RFC 6901) escaping of one key.
std::string pointerToken(const std::string& key) {
    // One pass over the key, so the "~" that an escaped slash brings in is not escaped again:
    // "a/b~c" becomes "a~1b~0c".
    std::string token;
    for (const char c : key) {
        if (c == '~') {
            token += "~0";
        } else if (c == '/') {
            token += "~1";
        } else {
            token += c;
        }
    }
    return token;
}

// The whole document has the empty path, so child("", "fire") is "/fire" and a further index 1
// gives "/fire/1".
std::string child(const std::string& path, const std::string& key) {
    return path + "/" + pointerToken(key);
}

std::string child(const std::string& path, std::size_t index) {
    return path + "/" + std::to_string(index);
}

std::string describe(const Json& value) {
    // Completes "expected ..., found ...". Scalars are quoted with their value, while arrays and
    // objects are named by kind only, so a large one does not fill the message. A string comes
    // from the file and goes through printableText first.
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        case Json::value_t::string: return "the string \"" + printableText(value.get_ref<const std::string&>()) + "\"";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "the number " + value.dump();
        default: return "a value of another kind";
    }
}

// Rejects what would make the recursive reading below, or nlohmann's own recursion on
// destruction, run deep: the scan is flat and stops at the first level too many.
void checkNesting(std::string_view text, const std::string& source) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets inside a string do not nest, so strings are skipped up to their closing quote.
        // The escaped flag covers exactly one character after a backslash: in "\\" the second
        // backslash is used up by the first, and the quote after it does close the string.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before the comparison, so exactly kMaxMissionNesting levels pass
            // and the bracket that opens one more is the place reported.
            if (++depth > kMaxMissionNesting) {
                throw MissionFileError(at(source, text, i) + "arrays and objects nested deeper than " +
                                       std::to_string(kMaxMissionNesting) + " levels");
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // This scan runs before the parser, so the text may be malformed. A closing bracket
            // without an opener must not take the unsigned depth below 0, where it would wrap to a
            // huge number; the parser reports such a bracket itself.
            --depth;
        }
    }
}

Json parseJson(std::string_view text, const std::string& source) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        // nlohmann counts the characters read, the offending one included.
        const std::size_t offset = error.byte == 0 ? 0 : error.byte - 1;
        std::string reason = error.what();
        const std::size_t column = reason.find("column ");
        const std::size_t colon = column == std::string::npos ? column : reason.find(": ", column);
        if (colon != std::string::npos) reason = reason.substr(colon + 2);
        throw MissionFileError(at(source, text, offset) + "JSON syntax error: " + printableText(reason));
    } catch (const Json::out_of_range& error) {
        // A number too large for a double: nlohmann names the literal but not its place.
        std::string reason = error.what();
        // The parser quotes the literal between apostrophes, and its text is looked up in the file
        // to get a line and column. Without quotes or a match, the message names the source alone.
        std::string place = source + ": ";
        const std::size_t open = reason.find('\'');
        const std::size_t close = open == std::string::npos ? open : reason.find('\'', open + 1);
        if (close != std::string::npos) {
            const std::string literal = reason.substr(open + 1, close - open - 1);
            const std::size_t found = text.find(literal);
            if (found != std::string_view::npos) place = at(source, text, found);
            reason = "number " + printableText(literal) + " is out of range";
        }
        throw MissionFileError(place + reason);
    } catch (const Json::exception& error) {
        throw MissionFileError(source + ": " + printableText(error.what()));
    }
}

// A key given twice in one object would silently lose its first value (the parser keeps the
// last): both places are named. Runs on text that parsed, so a flat scan can find every
// object's keys; the parser decodes each key, so that escapes compare as what they stand for.
void checkDuplicateKeys(std::string_view text, const std::string& source) {
    // One open object or array. The path is that of the container itself; lastKey or index tells
    // which of its values the scan is in, and together they give the path of a container opened
    // inside it.
    struct Frame {
        bool object;
        std::string path;
        std::map<std::string, std::size_t> keys;  // where each key's quote opens
        std::string lastKey;
        std::size_t index = 0;
        bool expectingKey = true;
    };
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t start = i;
            // Moves i to the closing quote and steps over whatever follows a backslash, so an
            // escaped quote does not end the string. The main loop therefore sees no bracket or
            // comma that stands inside a string.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
            // Only a string at the start of an object's member is a key. After a key expectingKey
            // is false until the next comma of the same object, so string values and array
            // elements are passed over here.
            if (frames.empty() || !frames.back().object || !frames.back().expectingKey) continue;
            Frame& frame = frames.back();
            std::string key = Json::parse(text.substr(start, i - start + 1)).get<std::string>();
            // emplace leaves an existing entry alone, so on a repeat `first` still holds the
            // offset of the earlier key. In {"properties":{"a":1,"a":2}} the second "a" is refused
            // as /properties/a with both places named.
            const auto [first, added] = frame.keys.emplace(key, start);
            if (!added) {
                const TextPlace earlier = placeOf(text, first->second);
                throw MissionFileError(at(source, text, start) + printableText(child(frame.path, key)) +
                                       ": given twice; first at " + std::to_string(earlier.line) + ":" +
                                       std::to_string(earlier.column));
            }
            frame.lastKey = std::move(key);
            frame.expectingKey = false;
        } else if (c == '{' || c == '[') {
            std::string path;
            if (!frames.empty()) {
                const Frame& parent = frames.back();
                // An array inside an array or object takes its path from where the parent stands
                // now: the key read last, or the count of commas so far. The path must be built
                // before push_back, which may move the frames and leave `parent` dangling.
                path = parent.object ? child(parent.path, parent.lastKey) : child(parent.path, parent.index);
            }
            frames.push_back(Frame{c == '{', std::move(path), {}, {}});
        } else if ((c == '}' || c == ']') && !frames.empty()) {
            frames.pop_back();
        } else if (c == ',' && !frames.empty()) {
            // A comma belongs to the innermost open container, as inner ones have been popped by
            // their closing bracket. It announces a new key in an object and the next index in an
            // array.
            if (frames.back().object) {
                frames.back().expectingKey = true;
            } else {
                ++frames.back().index;
            }
        }
    }
}

// Reads one mission's JSON document into the host's objects. Every failure names the JSON
// path of the value that caused it.
class MissionReader {
public:
    MissionReader(const std::string& source, const MissionFileOptions& options) : source_(source), options_(options) {}

    MissionFile read(const Json& document) {
        if (!document.is_object()) {
            throw MissionFileError(source_ + ": expected an object holding the mission, found " + describe(document));
        }
        // Unknown fields are refused before the required ones are looked up, so a file with "Fire"
        // is told of "fire" by the hint instead of hearing that the fire is missing.
        checkFields(document, "", kMissionFields);

        const CPLString name(optionalString(document, "", "name", defaultName().c_str()));
        Geometry shape;
        bool hasFire = false;
        bool fireHeightGiven = true;
        // A fire that is present is read and checked even when the options make it optional.
        // Without one the shape stays empty, hasFire is false and fireHeightGiven stays true, as
        // there is no position that lacks a height.
        if (!options_.fireOptional || document.contains("fire")) {
            const Json* fire =
                field(document, "", "fire", "the fire: [longitude, latitude, height] or a GeoJSON geometry");
            shape = fireShape(*fire, "/fire");
            hasFire = true;
            fireHeightGiven = !isPositionWithoutHeight(*fire);
        }
        const Coordinate origin = position(*field(document, "", "origin", "[longitude, latitude, height]"), "/origin");
        const Coordinate destination =
            position(*field(document, "", "destination", "[longitude, latitude, height]"), "/destination");
        const double relativeHeight =
            number(*field(document, "", "relativeHeight", "a number (height of the loop above the fire, metres)"),
                   "/relativeHeight", "a number (metres)");
        double preTurnAngle = 0.0;
        if (const auto found = document.find("preTurnAngle"); found != document.end()) {
            preTurnAngle = number(*found, "/preTurnAngle", "a number (degrees)");
        }

        const Json* vehicle = field(document, "", "vehicle", "an object with \"minTurnAngle\"");
        if (!vehicle->is_object()) {
            fail("/vehicle", "expected an object with \"minTurnAngle\", found " + describe(*vehicle));
        }
        checkFields(*vehicle, "/vehicle", kVehicleFields);
        const CPLString vehicleName(optionalString(*vehicle, "/vehicle", "name", "vehicle"));
        const double minTurnAngle = number(*field(*vehicle, "/vehicle", "minTurnAngle", "a number (degrees)"),
                                           "/vehicle/minTurnAngle", "a number (degrees)");
        // number() lets only finite values through, and this bounds the size in both directions,
        // so a negative angle is allowed down to minus the limit. The 17 digits below keep a value
        // just past the limit from being printed as the limit itself.
        if (!(std::fabs(minTurnAngle) <= vek::qor::msn::kMaxAngleDegrees)) {
            std::ostringstream message;
            message.precision(17);
            message << "expected " << vek::qor::msn::angleWithinLimitText() << ", found " << minTurnAngle;
            fail("/vehicle/minTurnAngle", message.str());
        }

        const vek::qor::msn::Vehicle mecha(vehicleName, minTurnAngle);
        const vek::qor::msn::Player performer(CPLString("performer"), mecha);
        const Entity origination(CPLString("origin"), Geometry(), origin);
        const Entity ending(CPLString("destination"), Geometry(), destination);

        // The values are positional, so they must keep the order MissionFile expects. The
        // performance, wind, fire flags, loop sizes and properties are filled in by the statements
        // that follow.
        MissionFile mission{vek::qor::msn::Plan(name, performer, vek::qor::msn::Player(), origination, ending,
                                                CPLString(vek::qor::msn::kFirepointDriverName)),
                            vek::qor::msn::Target(name, shape),
                            {},
                            {},
                            {},
                            {},
                            {},
                            true,
                            true};
        readPerformance(*vehicle, mission);
        if (const auto found = document.find("wind"); found != document.end()) mission.wind = wind(*found);
        mission.hasFire = hasFire;
        mission.fireHeightGiven = fireHeightGiven;
        mission.target.relativeHeight() = relativeHeight;
        mission.target.preTurnAngle() = preTurnAngle;
        // Read after the two loop sizes were set. readProperties refuses the keys of those sizes,
        // so nothing in "properties" can overwrite the values from the mission's own fields.
        if (const auto found = document.find("properties"); found != document.end()) {
            readProperties(*found, mission);
        }
        // Must come last: findLoopProblem looks at the finished target, with its shape, both sizes
        // and the free properties in place.
        checkLoop(mission);
        return mission;
    }

private:
    // A mission without a name is called after its file.
    std::string defaultName() const {
        // The stem of "missions/ridge.json" is "ridge". The source need not be a real file, and
        // one that yields no stem gives "mission".
        const std::string stem = std::filesystem::path(source_).stem().string();
        return stem.empty() ? std::string("mission") : stem;
    }

    // Paths are made of the file's own keys, so they are quoted like any other part of it.
    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw MissionFileError(source_ + ": " + printableText(path) + ": " + what);
    }

    // The length of the list is deduced from the array, so a field can be added to a list without
    // a count to keep in step.
    template <std::size_t N>
    void checkFields(const Json& object, const std::string& path, const char* const (&known)[N]) const {
        for (const auto& [key, value] : object.items()) {
            bool isKnown = false;
            std::string hint;
            for (const char* field : known) {
                // Field names match exactly. A name that differs only in letter case is still
                // refused, but the message then suggests the right spelling.
                if (key == field) isKnown = true;
                if (equalsIgnoringAsciiCase(key, field)) hint = std::string(" (did you mean \"") + field + "\"?)";
            }
            if (isKnown) continue;
            std::string expected;
            for (const char* field : known) {
                expected += expected.empty() ? "" : ", ";
                expected += std::string("\"") + field + "\"";
            }
            fail(child(path, key), "unknown field" + hint + "; expected one of " + expected);
        }
    }

    // The result is never null, as fail() throws when the key is absent. It points into `object`,
    // so it may be used only while the parsed document lives.
    const Json* field(const Json& object, const std::string& path, const char* key, const std::string& expected) const {
        const auto found = object.find(key);
        if (found == object.end()) fail(child(path, key), "missing; expected " + expected);
        return &*found;
    }

    std::string optionalString(const Json& object, const std::string& path, const char* key,
                               const char* fallback) const {
        // Only an absent key takes the fallback. A key that is present with null or a number is
        // refused, so a wrong value is not quietly replaced by the default.
        const auto found = object.find(key);
        if (found == object.end()) return fallback;
        if (!found->is_string()) fail(child(path, key), "expected a string, found " + describe(*found));
        return found->get<std::string>();
    }

    double number(const Json& value, const std::string& path, const std::string& expected) const {
        // No conversion from other kinds: "5" in quotes and true are refused, not read as 5 and 1.
        if (!value.is_number()) fail(path, "expected " + expected + ", found " + describe(value));
        const double result = value.get<double>();
        if (!std::isfinite(result)) fail(path, "expected a finite number, found " + value.dump());
        return result;
    }

    // [longitude, latitude, height]; a GeoJSON position may leave the height out (then 0).
    Coordinate position(const Json& value, const std::string& path, bool heightOptional = false) const {
        const char* expected = heightOptional ? "a position [longitude, latitude] or [longitude, latitude, height]"
                                              : "a position [longitude, latitude, height]";
        if (!value.is_array()) fail(path, std::string("expected ") + expected + ", found " + describe(value));
        const std::size_t size = value.size();
        // The size is settled before any element is read, so the indexing below stays within the
        // array. Two elements pass only when the height is optional, and four are refused in
        // either case.
        if (size != 3 && !(heightOptional && size == 2)) {
            fail(path, std::string("expected ") + expected + ", found an array of " + std::to_string(size));
        }
        const double longitude = number(value[0], child(path, 0), "a number (longitude, degrees)");
        const double latitude = number(value[1], child(path, 1), "a number (latitude, degrees)");
        const double height = size == 3 ? number(value[2], child(path, 2), "a number (height, metres)") : 0.0;
        if (!(std::fabs(height) <= vek::qor::msn::kMaxHeightMetres)) {
            std::ostringstream message;
            message.precision(17);
            message << "height " << height << " is beyond +-" << vek::qor::msn::kMaxHeightMetres << " metres";
            fail(child(path, 2), message.str());
        }
        // Both ends are allowed, so -180 and 180 pass as written.
        if (longitude < -180.0 || longitude > 180.0) {
            std::ostringstream message;
            // The stream's default of six digits would show 180.0000001 as 180, and the message
            // would then contradict the range it states.
            message.precision(17);
            message << "longitude " << longitude << " is outside [-180, 180]";
            fail(child(path, 0), message.str());
        }
        // The longitude and height have passed their own checks by now, so a domain error from the
        // conversion is reported at index 1, the latitude.
        try {
            return spheroid_.fromGeographic(longitude, latitude, height);
        } catch (const std::domain_error& error) {
            fail(child(path, 1), error.what());
        }
    }

    std::vector<Coordinate> positions(const Json& value, const std::string& path, int levels) const {
        std::vector<Coordinate> vertices;
        appendPositions(value, path, levels, vertices);
        return vertices;
    }

    // `levels` arrays of positions nested in each other, as the GeoJSON type prescribes.
    void appendPositions(const Json& value, const std::string& path, int levels,
                         std::vector<Coordinate>& vertices) const {
        // At level 0 the value must be a position, and here a missing height is always accepted.
        // For a Polygon the levels run 2, 1, 0: the array of rings, one ring, one position, with a
        // path such as /fire/coordinates/0/3.
        if (levels == 0) {
            vertices.push_back(position(value, path, true));
            return;
        }
        if (!value.is_array()) fail(path, "expected an array of coordinates, found " + describe(value));
        // All positions go into one flat list in file order, without a mark where one ring or line
        // ends and the next begins. An empty array adds nothing and is not refused at this point.
        for (std::size_t i = 0; i < value.size(); ++i) {
            appendPositions(value[i], child(path, i), levels - 1, vertices);
        }
    }

    // A fire read as a single point whose position has no third coordinate.
    static bool isPositionWithoutHeight(const Json& fire) {
        // Called after fireShape has accepted the value, so a two-element array here is a bare
        // position read under fireHeightOptional. Other geometry types give false even if their
        // positions have no height.
        if (fire.is_array()) return fire.size() == 2;
        if (!fire.is_object()) return false;
        const auto type = fire.find("type");
        const auto coordinates = fire.find("coordinates");
        return type != fire.end() && *type == "Point" && coordinates != fire.end() && coordinates->is_array() &&
               coordinates->size() == 2;
    }

    Geometry fireShape(const Json& value, const std::string& path) const {
        // A bare array is short for a point. It needs its height unless
        // options_.fireHeightOptional is set, whereas positions inside a GeoJSON geometry may
        // leave it out under any options.
        if (value.is_array()) {
            return Geometry(GeometryType::PointZM, {position(value, path, options_.fireHeightOptional)});
        }
        if (!value.is_object()) {
            fail(path, "expected [longitude, latitude, height] or a GeoJSON geometry object, found " + describe(value));
        }
        return geometry(value, path);
    }

    // Calls itself for the members of a collection, which may be collections too. The depth is
    // bounded because checkNesting has limited the nesting of the text before it was parsed.
    Geometry geometry(const Json& object, const std::string& path) const {
        struct GeoJsonType {
            const char* name;
            GeometryType type;
            int levels;  // arrays around the positions; -1: a collection of geometries
        };
        static constexpr GeoJsonType kTypes[] = {
            {"Point", GeometryType::PointZM, 0},
            {"MultiPoint", GeometryType::MultiPointZM, 1},
            {"LineString", GeometryType::LineStringZM, 1},
            {"MultiLineString", GeometryType::MultiLineStringZM, 2},
            {"Polygon", GeometryType::PolygonZM, 2},
            {"MultiPolygon", GeometryType::MultiPolygonZM, 3},
            {"GeometryCollection", GeometryType::GeometryCollectionZM, -1},
        };
        const char* expected =
            "a GeoJSON geometry type: \"Point\", \"MultiPoint\", \"LineString\", \"MultiLineString\", "
            "\"Polygon\", \"MultiPolygon\" or \"GeometryCollection\"";
        const Json* type = field(object, path, "type", expected);
        // Stays null both for a type that is not a string and for a name outside the table, so
        // both get the same message with the list of valid types. GeoJSON names are
        // case-sensitive, hence the exact comparison.
        const GeoJsonType* found = nullptr;
        if (type->is_string()) {
            for (const GeoJsonType& candidate : kTypes) {
                if (type->get_ref<const std::string&>() == candidate.name) found = &candidate;
            }
        }
        if (found == nullptr)
            fail(child(path, "type"), std::string("expected ") + expected + ", found " + describe(*type));

        if (found->levels < 0) {
            const Json* members = field(object, path, "geometries", "an array of GeoJSON geometries");
            if (!members->is_array()) {
                fail(child(path, "geometries"), "expected an array of GeoJSON geometries, found " + describe(*members));
            }
            std::vector<Coordinate> vertices;
            // The members are read as geometries of their own, so their errors carry paths such as
            // /fire/geometries/1/coordinates. Only their vertices are kept, joined in order; the
            // members' own types do not reach the result.
            for (std::size_t i = 0; i < members->size(); ++i) {
                const std::string memberPath = child(child(path, "geometries"), i);
                if (!(*members)[i].is_object()) {
                    fail(memberPath, "expected a GeoJSON geometry object, found " + describe((*members)[i]));
                }
                const Geometry member = geometry((*members)[i], memberPath);
                vertices.insert(vertices.end(), member.vertices().begin(), member.vertices().end());
            }
            return Geometry(found->type, std::move(vertices));
        }
        const Json* coordinates = field(object, path, "coordinates", "the geometry's coordinates");
        return Geometry(found->type, positions(*coordinates, child(path, "coordinates"), found->levels));
    }

    Property property(const Json& value, const std::string& path) const {
        // The parser stores negative integers as number_integer and the others as number_unsigned,
        // so both cases are needed. Each picks int when the value fits and GIntBig otherwise:
        // 2147483647 becomes an int and 2147483648 a GIntBig. A number written with a point, such
        // as 5.0, stays a double.
        switch (value.type()) {
            case Json::value_t::boolean: return Property(value.get<bool>());
            case Json::value_t::string: return Property(value.get<std::string>());
            case Json::value_t::number_integer: {
                const auto integer = value.get<std::int64_t>();
                if (integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max()) {
                    return Property(static_cast<int>(integer));
                }
                return Property(static_cast<GIntBig>(integer));
            }
            case Json::value_t::number_unsigned: {
                const auto integer = value.get<std::uint64_t>();
                if (integer <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                    return Property(static_cast<int>(integer));
                }
                if (integer <= static_cast<std::uint64_t>(std::numeric_limits<GIntBig>::max())) {
                    return Property(static_cast<GIntBig>(integer));
                }
                // Reached above 9223372036854775807, the largest GIntBig; a cast would turn such a
                // value negative. fail() does not return, so control cannot run on into the next
                // case.
                fail(path, "expected an integer within 64 bits, found " + value.dump());
            }
            case Json::value_t::number_float: return Property(number(value, path, "a number"));
            default: fail(path, "expected a number, boolean or string, found " + describe(value));
        }
    }

    void readProperties(const Json& properties, MissionFile& mission) const {
        if (!properties.is_object()) fail("/properties", "expected an object, found " + describe(properties));
        for (const auto& [key, value] : properties.items()) {
            const std::string path = child("/properties", key);
            // These keys would write to the same property map entries as the mission's own fields,
            // so the message sends the user to the field instead.
            for (const char* attribute : kTargetAttributeKeys) {
                if (key == attribute) {
                    fail(path, std::string("\"") + attribute + "\" is a field of the mission; set it at /" + attribute);
                }
            }
            mission.target.properties()[CPLString(key)] = property(value, path);
            for (const char* plannerKey : vek::qor::msn::kLoopPropertyKeys) {
                // A key that differs only in case is legal, so it is stored under its own spelling
                // and reported as a warning, not an error.
                if (key != plannerKey && equalsIgnoringAsciiCase(key, plannerKey)) {
                    mission.warnings.push_back(source_ + ": " + printableText(path) +
                                               ": warning: the planner reads \"" + plannerKey +
                                               "\"; this key differs only in letter case and "
                                               "is passed as written, so the planner ignores it");
                }
            }
        }
    }

    // Optional, positive and within reason: a speed of 0 would never arrive.
    std::optional<double> numberWithin(const Json& object, const std::string& path, const char* key, const char* unit,
                                       double least, double most) const {
        const auto found = object.find(key);
        // An empty result means the key is absent, and callers replace it with the default by
        // value_or. A value that is present but out of range throws and does not fall back to the
        // default.
        if (found == object.end()) return std::nullopt;
        const std::string at = child(path, key);
        const double value = number(*found, at, (std::string("a number (") + unit + ")").c_str());
        // Both bounds are included: with the cruise limits, 1 and 100 pass while 0.99 is refused.
        if (!(value >= least && value <= most)) {
            fail(at, "expected from " + shortestText(least) + " to " + shortestText(most) + " " + unit +
                         ", as an aircraft flies, found " + shortestText(value));
        }
        return value;
    }

    // "SPEED,FROM" as --wind takes it, or [SPEED, FROM].
    Wind wind(const Json& value) const {
        std::string text;
        if (value.is_string()) {
            text = value.get_ref<const std::string&>();
        } else if (value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number()) {
            // The array form is turned into the text form, so windFromText alone decides what a
            // valid wind is: [5, 270] becomes "5,270". shortestText loses nothing here, since its
            // text reads back as the same double.
            text = shortestText(value[0].get<double>()) + "," + shortestText(value[1].get<double>());
        } else {
            fail("/wind",
                 "expected \"SPEED,FROM\" or [SPEED, FROM] (m/s, degrees it blows from), found " + describe(value));
        }
        try {
            return windFromText(text.c_str());
        } catch (const std::invalid_argument& error) {
            fail("/wind", printableText(error.what()));
        }
    }

    VehicleType vehicleType(const Json& vehicle) const {
        const auto found = vehicle.find("type");
        if (found == vehicle.end()) return VehicleType::Multirotor;
        // Stays empty for a value that is not a string as well as for a name vehicleTypeNamed does
        // not know, so one message serves both. A missing type was already taken as a multirotor
        // above.
        std::optional<VehicleType> type;
        if (found->is_string()) type = vehicleTypeNamed(found->get_ref<const std::string&>());
        if (!type) {
            fail("/vehicle/type", "expected \"multirotor\", \"quadplane\" or \"fixedwing\", found " + describe(*found));
        }
        return *type;
    }

    void readPerformance(const Json& vehicle, MissionFile& mission) const {
        // The type has to be known first: it selects the default airframe and speeds, and each
        // figure the file gives then replaces one of them. A fixed-wing file with only a
        // cruiseSpeed keeps the fixed-wing defaults for the rest.
        const VehicleType type = vehicleType(vehicle);
        mission.airframe = defaultAirframe(type);
        mission.airframe.loiterRadius =
            numberWithin(vehicle, "/vehicle", "loiterRadius", "metres", kLeastLoiterRadius, kMostLoiterRadius)
                .value_or(mission.airframe.loiterRadius);
        mission.speeds = defaultSpeeds(type);
        mission.speeds.cruise =
            numberWithin(vehicle, "/vehicle", "cruiseSpeed", "m/s", kLeastCruiseSpeed, kMostCruiseSpeed)
                .value_or(mission.speeds.cruise);
        mission.speeds.maxSpeed =
            numberWithin(vehicle, "/vehicle", "maxSpeed", "m/s", kLeastCruiseSpeed, kMostCruiseSpeed)
                .value_or(mission.speeds.maxSpeed);
        // A cruise left to the type's default is the autopilot's to bound; one the file asks for is
        // worth a word.
        if (vehicle.contains("cruiseSpeed") && mission.speeds.cruise > mission.speeds.maxSpeed) {
            // The limit may come from the file or from the type's defaults, and the message says
            // which. The cruise is not lowered here: a file with cruiseSpeed 30 and maxSpeed 20
            // keeps 30 in mission.speeds and gains this warning.
            const bool given = vehicle.contains("maxSpeed");
            mission.warnings.push_back(source_ + ": /vehicle/cruiseSpeed: warning: " +
                                       shortestText(mission.speeds.cruise) + " m/s is more than the " +
                                       (given ? std::string("vehicle's maxSpeed of ")
                                              : std::string(vehicleTypeName(type)) + "'s default maxSpeed of ") +
                                       shortestText(mission.speeds.maxSpeed) +
                                       " m/s; the mission still asks for it, but its flight is timed at " +
                                       shortestText(mission.speeds.maxSpeed) + " m/s, the most the vehicle flies");
        }
        mission.speeds.climb =
            numberWithin(vehicle, "/vehicle", "climbRate", "m/s", kLeastVerticalSpeed, kMostVerticalSpeed)
                .value_or(mission.speeds.climb);
        mission.speeds.descent =
            numberWithin(vehicle, "/vehicle", "descentRate", "m/s", kLeastVerticalSpeed, kMostVerticalSpeed)
                .value_or(mission.speeds.descent);
        // The endurance has no default, so unlike the speeds it stays empty when the file does not
        // give it.
        mission.enduranceMinutes =
            numberWithin(vehicle, "/vehicle", "endurance", "minutes", kLeastEnduranceMinutes, kMostEnduranceMinutes);
    }

    // A template without a fire has no point shape, so only its sizes are checked.
    void checkLoop(const MissionFile& mission) const {
        // The problem names a field of the target, not a place in the file, and missionPathOf
        // translates it so that the user is pointed at the JSON value to change.
        const std::optional<LoopProblem> problem = findLoopProblem(mission.target);
        if (!problem) return;
        fail(missionPathOf(problem->field), problem->reason);
    }

    // Held by reference, so the string passed to the constructor must outlive the reader; the
    // options are copied.
    const std::string& source_;
    const MissionFileOptions options_;
    // The geodesy of a plan's planner: WGS 84 with its default radius.
    const vek::qor::qnt::GeoSpheroid spheroid_;
};

}  // namespace

std::string missionPathOf(const std::string& field) {
    // These three are fields of the mission itself, and the name is also the JSON key: "fire"
    // gives "/fire". Any other name is taken for a free property, so "a/b" gives
    // "/properties/a~1b".
    if (field == "fire" || field == vek::qor::msn::kRelativeHeightKey || field == vek::qor::msn::kPreTurnAngleKey) {
        return "/" + field;
    }
    return child("/properties", field);
}

MissionFile parseMissionText(std::string_view text, const std::string& sourceName, const MissionFileOptions& options) {
    try {
        // The cheap checks come first, and the order matters: nesting is limited before the
        // recursive work on the document, and the scan for repeated keys relies on text that has
        // parsed.
        if (text.size() > kMaxMissionBytes) {
            throw MissionFileError(sourceName + ": larger than " + std::to_string(kMaxMissionBytes) +
                                   " bytes; a mission file is a small JSON document");
        }
        // Editors that save "Unicode" often mean UTF-16; say so rather than quote its first byte.
        if (text.size() >= 2 &&
            ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
            throw MissionFileError(sourceName + ":1:1: UTF-16 text; a mission file is JSON in UTF-8");
        }
        checkNesting(text, sourceName);
        const Json document = parseJson(text, sourceName);
        checkDuplicateKeys(text, sourceName);
        return MissionReader(sourceName, options).read(document);
    } catch (const MissionFileError&) {
        // Passed on unchanged, as its message already starts with the source; the handler below
        // would put the name in front a second time.
        throw;
    } catch (const std::exception& error) {
        throw MissionFileError(sourceName + ": " + printableText(error.what()));
    }
}

MissionFile readMissionFile(const std::string& path, const MissionFileOptions& options) {
    // With an error code is_directory does not throw, and it gives false for a path that cannot be
    // examined. Such a path goes on to the open below, which reports the system's reason.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) throw MissionFileError(path + ": is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MissionFileError(path + ": cannot open: " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    // The last block is usually short, which makes read() fail although bytes have arrived, so
    // gcount() decides as well. A file of 70000 bytes gives 65536, then 4464 with a failed read,
    // then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Stops at most one buffer past the limit, so a huge or endless input does not fill the
        // memory. The text is then longer than kMaxMissionBytes, and parseMissionText refuses it
        // with its own message.
        if (text.size() > kMaxMissionBytes) break;
    }
    if (in.bad()) throw MissionFileError(path + ": cannot read: " + std::strerror(errno));
    // The path doubles as the source name, so it opens the messages and supplies the default
    // mission name.
    return parseMissionText(text, path, options);
}

}  // namespace firepoint::tools

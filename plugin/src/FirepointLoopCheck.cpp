/*
 * Checks a target's values before planning and words the refusal for the person who entered them.
 * One check looks for values that can be read but make no loop to fly, and stops at the first it
 * finds; the other names the first value that cannot be read at all. The two divide the work: the
 * range check passes over sizes, angles and relative heights that do not convert to numbers, so a
 * caller needs both to learn of either kind of problem.
 */
#include "vek/qor/msn/FirepointLoopCheck.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string_view>

#include "vek/qor/GeometryType.h"
#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/Geometry.h"
#include "vek/qor/qnt/GeoSpheroid.h"

namespace vek::qor::msn {
namespace {

// A value the planner would read as a number; texts that are none are the planner's to report.
std::optional<double> numberOf(const qnt::Property& value) {
    // Empty and unreadable values both come back as no number, which makes the range checks skip
    // them.
    if (value.isEmpty()) return std::nullopt;
    try {
        return value.getAsDouble();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> numberIn(const Entity::PropertyMap& properties, const char* key) {
    const auto found = properties.find(CPLString(key));
    return found == properties.end() ? std::nullopt : numberOf(found->second);
}

// A limit as messages state it: "20000", "1e6".
std::string limitText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    std::string limit = text;
    // "1e+06" reads better as "1e6".
    if (const std::size_t exponent = limit.find("e+"); exponent != std::string::npos) {
        // Drops the plus sign and the leading zeros of the exponent: "1e+06" is cut after the "e"
        // and continued from the "6". The value 100000 has no exponent under %g and passes through
        // unchanged.
        const std::size_t digits = limit.find_first_not_of('0', exponent + 2);
        limit = limit.substr(0, exponent + 1) + limit.substr(digits);
    }
    return limit;
}

std::string outOfRange(const std::string& expected, double found) {
    std::ostringstream message;
    // Seventeen digits tell any two doubles apart. With the stream's default of six, a size of
    // 100000.01 would be reported as 100000, which looks like the permitted limit.
    message.precision(17);
    message << "expected " << expected << ", found " << found;
    return message.str();
}

}  // namespace

std::string angleWithinLimitText() {
    return "an angle within +-" + limitText(kMaxAngleDegrees) + " degrees";
}

std::string heightWithinLimitText() {
    return "a height within +-" + limitText(kMaxHeightMetres) + " metres";
}

// The planner takes the loop's sizes as they are, so its callers are the last place to tell a
// person that they make no loop: a negative size mirrors the rectangle (the corner names then
// lie), a size of the order of the globe wraps the walks round it, and a fire this close to a
// pole has the walk to the loop's top or bottom pass over the pole and come down another
// meridian, folding the loop.
std::optional<LoopProblem> findLoopProblem(const Target& target) {
    // Stays at the planner's default when the target has no readable "rectHeight", so the pole
    // check below measures the loop that would really be planned.
    double height = kDefaultRectHeightMetres;
    const Entity::PropertyMap properties = target.properties();
    for (const char* key : {kRectWidthKey, kRectHeightKey}) {
        const auto found = properties.find(CPLString(key));
        if (found == properties.end()) continue;
        double size = 0.0;
        try {
            size = found->second.getAsDouble();
        } catch (const std::exception&) {
            continue;
        }
        // The range is tested in the positive and then negated, because every comparison with NaN
        // is false: NaN is refused here instead of slipping through. Zero is allowed. The angle
        // and height checks below are built the same way.
        if (!(size >= 0.0 && size <= kMaxLoopSide)) {
            std::ostringstream message;
            message.precision(17);
            message << "expected a size from 0 to " << limitText(kMaxLoopSide) << " metres, found "
                    << size;
            return LoopProblem{key, message.str()};
        }
        // Compares the text, since comparing the two char pointers would only compare addresses.
        // Only the height is kept, because only the northward and southward walks can meet a pole.
        if (std::string_view(key) == kRectHeightKey) height = size;
    }
    if (const std::optional<double> rotate = numberIn(properties, kRectRotateKey);
        rotate && !(std::fabs(*rotate) <= kMaxAngleDegrees)) {
        return LoopProblem{kRectRotateKey, outOfRange(angleWithinLimitText(), *rotate)};
    }
    if (const std::optional<double> relativeHeight = numberOf(target.relativeHeight());
        relativeHeight &&
        !(*relativeHeight >= kMinRelativeHeightMetres && *relativeHeight <= kMaxHeightMetres)) {
        return LoopProblem{
            kRelativeHeightKey,
            outOfRange("a height above the fire of at least " +
                           limitText(kMinRelativeHeightMetres) + " and at most " +
                           limitText(kMaxHeightMetres) + " metres, so that the loop flies above it",
                       *relativeHeight)};
    }
    if (const std::optional<double> preTurnAngle = numberOf(target.preTurnAngle());
        preTurnAngle && !(std::fabs(*preTurnAngle) <= kMaxAngleDegrees)) {
        return LoopProblem{kPreTurnAngleKey, outOfRange(angleWithinLimitText(), *preTurnAngle)};
    }
    // Heights are checked on every vertex of whatever shape the target has; the pole check after
    // it needs a single point.
    const Geometry fire = target.shape();
    for (const Coordinate& vertex : fire.vertices()) {
        if (!(std::fabs(vertex.z) <= kMaxHeightMetres)) {
            return LoopProblem{"fire", outOfRange(heightWithinLimitText(), vertex.z)};
        }
    }
    if (fire.type() != GeometryType::PointZM || fire.vertices().size() != 1) return std::nullopt;
    qnt::GeoSpheroid spheroid;
    const Coordinate& centre = fire.vertices().front();
    const qnt::GeoPosition place = spheroid.toGeographic(centre);
    // The farthest the route goes north or south of the fire: with the default height of 80 m it
    // is 40 + 50 = 90 m.
    const double reach = height * 0.5 + kPrePointOffsetMetres;
    for (const double bearing : {0.0, 180.0}) {
        const Coordinate end = spheroid.getDestination(centre, reach, bearing, 0.0);
        // A walk due north or south keeps its longitude until it passes a pole, where the
        // longitude jumps by 180 degrees. The remainder brings the difference into -180 to 180, so
        // 179.9 against -179.9 counts as 0.2 degrees and not as a crossing. The threshold of 90
        // lies midway between the two outcomes.
        const double turn =
            std::remainder(spheroid.toGeographic(end).longitude - place.longitude, 360.0);
        if (std::fabs(turn) <= 90.0) continue;
        std::ostringstream message;
        message.precision(12);
        message << "latitude " << place.latitude << " is too close to the "
                << (bearing == 0.0 ? "North" : "South") << " Pole: the loop reaches " << reach
                << " m " << (bearing == 0.0 ? "north" : "south")
                << " of the fire (half of rectHeight, then " << kPrePointOffsetMetres
                << " m to the pre-point) and would cross the pole";
        return LoopProblem{"fire", message.str()};
    }
    return std::nullopt;
}

std::optional<std::string> findUnreadableValue(const Target& target) {
    const Entity::PropertyMap properties = target.properties();
    // A missing key is not unreadable, since the planner then falls back to its default. The
    // getters are called only to see whether they throw; their results are dropped.
    const auto unreadable = [&](const char* key, bool asBoolean) {
        const auto found = properties.find(CPLString(key));
        if (found == properties.end()) return false;
        try {
            if (asBoolean) {
                found->second.getAsBoolean();
            } else {
                found->second.getAsDouble();
            }
            return false;
        } catch (const std::exception&) {
            return true;
        }
    };
    const auto unreadableNumber = [](const qnt::Property& value) {
        try {
            value.getAsDouble();
            return false;
        } catch (const std::exception&) {
            return true;
        }
    };
    // Keep this sequence in step with the reads in planNormalRoute: there the first value that
    // throws ends the planning, so the name returned here is the one that would stop it. That is
    // why "relativeHeight" comes before "rectClockwise".
    for (const char* key : {kRectWidthKey, kRectHeightKey, kRectRotateKey}) {
        if (unreadable(key, false)) return std::string(key);
    }
    if (unreadableNumber(target.relativeHeight())) return std::string(kRelativeHeightKey);
    if (unreadable(kRectClockwiseKey, true)) return std::string(kRectClockwiseKey);
    if (unreadableNumber(target.preTurnAngle())) return std::string(kPreTurnAngleKey);
    return std::nullopt;
}

}  // namespace vek::qor::msn

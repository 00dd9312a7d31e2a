#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vehicle/Airframe.h"
#include "vehicle/FlightSpeeds.h"
#include "vehicle/Wind.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/Target.h"

namespace firepoint::tools {

/// A mission file that cannot be read or does not describe a mission. The message names the
/// file and the place: "FILE:LINE:COLUMN: ..." for JSON syntax, "FILE: /json/path: ..." for a
/// field, so that an editor or a person finds the spot at once.
class MissionFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The host objects a mission file describes, ready for a planner driver's entry.
struct MissionFile {
    /// Origination and destination at the file's positions; the performer's vehicle carries
    /// the minimum turn angle.
    vek::qor::msn::Plan plan;
    /// The fire as its shape, with relative height, pre-turn angle and properties.
    vek::qor::msn::Target target;
    /// Things that are legal but probably not meant ("RectWidth" for "rectWidth"), each a
    /// complete line naming the file and the JSON path.
    std::vector<std::string> warnings;
    /// The vehicle's speeds ("cruiseSpeed", "climbRate", "descentRate", metres per second) and
    /// its endurance on a full battery ("endurance", minutes), where the file gives them.
    FlightSpeeds speeds;
    std::optional<double> enduranceMinutes;
    /// The vehicle's "type" ("multirotor" unless the file says "quadplane" or "fixedwing") and
    /// its "loiterRadius" (metres), which defaults to the type's (see `defaultAirframe`); the
    /// speeds default to the type's too (`defaultSpeeds`).
    Airframe airframe;
    /// The steady wind the file states ("wind": "SPEED,FROM" or [SPEED, FROM], metres per second
    /// and degrees true it blows from); still air when it gives none.
    Wind wind;
    /// Whether the file names a fire; without one the target has no shape yet.
    bool hasFire = true;
    /// Whether the fire's position gives its height; a fire given as [longitude, latitude]
    /// (or a GeoJSON point without a third coordinate) stands at height 0 until the caller
    /// supplies one.
    bool fireHeightGiven = true;
};

/// What a mission file may leave out, for callers that supply it themselves.
struct MissionFileOptions {
    /// A template for many fires: "fire" may be missing.
    bool fireOptional = false;
    /// "fire" may be [longitude, latitude], its height taken from elsewhere.
    bool fireHeightOptional = false;
};

/// Deepest nesting of arrays and objects a mission file may have. GeoJSON needs six levels
/// for a multi-polygon fire; the limit keeps hostile input from exhausting the stack.
constexpr std::size_t kMaxMissionNesting = 64;

/// The endurance (minutes of flight on a full battery) a vehicle may state, in a mission file
/// or on the command line.
constexpr double kLeastEnduranceMinutes = 1.0;
constexpr double kMostEnduranceMinutes = 1440.0;  // a day aloft

/// The JSON path in a mission file of the target value the planner knows as `field`: "fire",
/// "relativeHeight" and "preTurnAngle" are fields of the mission ("/relativeHeight"); the others
/// are target properties ("/properties/rectWidth").
std::string missionPathOf(const std::string& field);

/// Largest mission file read (bytes); a mission is a few hundred.
constexpr std::size_t kMaxMissionBytes = 16u << 20;

/// Builds the host objects from mission-file `text`; `sourceName` is the file name used in
/// messages. Positions are [longitude (degrees), latitude (degrees, inside (-90, 90)),
/// height (metres)] and become grid coordinates of the default WGS 84 geodesy.
///
/// Throws `MissionFileError` and nothing else for any text; keeps no state between calls.
MissionFile parseMissionText(std::string_view text, const std::string& sourceName,
                             const MissionFileOptions& options = MissionFileOptions());

/// Reads the file at `path` and parses it as above; an unreadable file is a `MissionFileError`.
MissionFile readMissionFile(const std::string& path, const MissionFileOptions& options = MissionFileOptions());

}  // namespace firepoint::tools

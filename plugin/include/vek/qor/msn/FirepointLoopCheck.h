#pragma once

#include <optional>
#include <string>

#include "vek/qor/msn/Target.h"

namespace vek::qor::msn {

/// Largest "rectWidth" or "rectHeight" (metres) a loop round one fire point may have: far
/// below the sizes at which the planner's walks round the globe.
constexpr double kMaxLoopSide = 100000.0;

/// Largest height (metres, either sign) of a fire or of the loop above it: beyond any terrain
/// and any flight the planner is meant for, so larger values are typing mistakes.
constexpr double kMaxHeightMetres = 20000.0;
/// The least height of the loop above the fire (metres): less is the fire's own height once a
/// height is rounded (1e-300 added to 612 is 612) or flown (a GPS height holds to about a metre).
constexpr double kMinRelativeHeightMetres = 1.0;

/// Largest angle (degrees, either sign) taken for a turn: larger ones are typing mistakes that
/// would only lose precision.
constexpr double kMaxAngleDegrees = 1e6;

/// The limits as messages state them, from the constants above: "an angle within +-1e6 degrees",
/// "a height within +-20000 metres".
std::string angleWithinLimitText();
std::string heightWithinLimitText();

/// Why the loop the planner would build around a target makes no loop to fly.
struct LoopProblem {
    /// What is wrong: "rectWidth", "rectHeight" (a size outside 0 to `kMaxLoopSide`),
    /// "rectRotate" or "preTurnAngle" (beyond `kMaxAngleDegrees`), "relativeHeight" (a loop less
    /// than `kMinRelativeHeightMetres` above the fire, or beyond `kMaxHeightMetres`), or "fire" (a height beyond
    /// `kMaxHeightMetres`, or so close to a pole that the walk to the loop's top or bottom
    /// crosses it).
    std::string field;
    std::string reason;
};

/// Checks the sizes and turn among `target`'s properties, its relative height and pre-turn
/// angle, its heights and, when it has a single point, where the fire lies, on the default
/// WGS 84 geodesy. Values that are no numbers are left to the planner, which reports them. The planner itself takes any size, as its contract says; the
/// programs that hand it missions from people refuse what this finds.
std::optional<LoopProblem> findLoopProblem(const Target& target);

/// The first of `target`'s values that the planner reads and cannot take as the kind it wants,
/// in the order it reads them: "rectWidth", "rectHeight", "rectRotate", "relativeHeight",
/// "rectClockwise", "preTurnAngle". None when every value it reads can be read.
std::optional<std::string> findUnreadableValue(const Target& target);

}  // namespace vek::qor::msn

#pragma once

#include <optional>
#include <string>

#include "vek/qor/msn/Target.h"

namespace vek::qor::msn {

/// Largest "rectWidth" or "rectHeight" (metres) a loop round one fire point may have: far
/// below the sizes at which the planner's walks round the globe.
constexpr double kMaxLoopSide = 100000.0;

/// Why the loop the planner would build around a target makes no loop to fly.
struct LoopProblem {
    /// What is wrong: "rectWidth", "rectHeight" (a size outside 0 to `kMaxLoopSide`), or
    /// "fire" (so close to a pole that the walk to the loop's top or bottom crosses it).
    std::string field;
    std::string reason;
};

/// Checks the sizes among `target`'s properties and, when `target` has a single point, where
/// the fire lies, on the default WGS 84 geodesy. Sizes that are no numbers are left to the
/// planner, which reports them. The planner itself takes any size, as its contract says; the
/// programs that hand it missions from people refuse what this finds.
std::optional<LoopProblem> findLoopProblem(const Target& target);

}  // namespace vek::qor::msn

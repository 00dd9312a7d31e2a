#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "messages/GdalMessages.h"
#include "mission/MissionFile.h"
#include "planning/FirePlanning.h"
#include "sorties/SortieFlight.h"
#include "sorties/SortiePlanner.h"

namespace firepoint::tools {

/// A fire that no sortie flies, and why.
struct LeftOutFire {
    /// Its index among the sortie fires.
    std::size_t fire;
    std::string reason;
    /// Seconds it flies alone from the base and back, when that is why.
    std::optional<double> aloneSeconds;
};

/// Every sortie as it flies, and the fires none flies.
struct FlownPlan {
    std::vector<FlownSortie> sorties;
    std::vector<LeftOutFire> leftOut;
    double totalSeconds = 0.0;
};

/// Groups and orders `fires` into sorties within `limitSeconds` (`planSorties` on
/// `sortieCostsOf` their routes alone) and flies each (`flySortie`). The planner picks each
/// entry from the flight around it, so a sortie flies a little other than its estimate: one that
/// comes out over the limit is cut again on a limit smaller by the excess. A fire the planner does
/// not plan between its neighbours is left out with the planner's reason, one that no sortie can
/// fly with its time alone; `battery` says what the limit is in such reasons ("32 min 00 s that
/// 40 min of endurance give with a 20 % reserve"). `search` says how the grouping searches. With
/// `highestBandMetres` every sortie must fit the battery with its transits raised that much
/// (`raiseTransits`: the highest aircraft's band of a fleet); the sorties returned are as planned.
FlownPlan flySorties(const std::vector<SortieFire>& fires, const MissionFile& missionTemplate,
                     const PlanningSetup& setup, double closingHoldSeconds, double limitSeconds,
                     const std::string& battery, const SortieSearchSettings& search, GdalMessages& messages,
                     double highestBandMetres = 0.0);

}  // namespace firepoint::tools

#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "batch/FireBatch.h"
#include "cli/CommandOptions.h"
#include "cli/Streams.h"
#include "mission/MissionFile.h"
#include "planning/FirePlanning.h"
#include "sorties/SortieFlight.h"

namespace firepoint::tools {

/// `firepoint-plan --fires LIST --mission TEMPLATE.json --sorties`: the fires the batch planned
/// alone, gathered, grouped and ordered into sorties from the template's origin (the base) back
/// to its destination within the battery, every fire planned again between the fires around it,
/// and written as one mission per sortie, or as every sortie's flight line and its fires' routes.
class SortieCommand {
public:
    /// `setup` is the batch's planning, its battery the sorties'. `fields` are the batch's fire
    /// fields.
    SortieCommand(const CommandOptions& options, const MissionFile& mission, const PlanningSetup& setup,
                  const FireFields& fields);

    /// Keeps a fire the batch planned.
    void add(const FireOutcome& outcome);

    /// Plans the sorties through `replan` and writes them; messages name fires by `fireList`'s
    /// rows. Returns the number of fires planned alone that no sortie flies (each named on
    /// `streams.err` with the reason). Throws `std::runtime_error` when an output cannot be
    /// written, or the terrain opened.
    std::size_t finish(vek::qor::msn::PlannerDriver::ReplanFunction replan, const std::string& fireList,
                       const Streams& streams);

private:
    const CommandOptions& options_;
    const MissionFile& mission_;
    PlanningSetup setup_;
    const FireFields& fields_;
    std::vector<SortieFire> fires_;
};

}  // namespace firepoint::tools

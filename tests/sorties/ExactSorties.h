#pragma once

#include <string>
#include <vector>

#include "sorties/SortieCosts.h"
#include "sorties/SortiePlanner.h"

namespace firepoint::tools::testing {

/// The plan of least total seconds of all groupings of the fires that fit a sortie alone into
/// sorties within `limitSeconds`, each flown in its best order: every ordered sequence of
/// distinct fires is flown, the best order of every set of fires kept, and every partition of
/// the fires into such sets tried. For up to nine or ten fires.
SortiePlan exactSorties(const SortieCosts& costs, double limitSeconds);

/// Random costs of `fires` fires scattered over a square of `sideMetres` around the base at
/// `cruise` metres per second: every fire's route enters on one side of it and closes on
/// another, so the legs between fires differ by direction.
SortieCosts scatteredFires(unsigned seed, int fires, double sideMetres, double workSeconds, double cruise = 15.0);

/// One instance small enough to solve exactly, planned both ways.
struct ExactComparison {
    std::string what;  ///< the kind of instance, its size and seed
    SortieCosts costs;
    double limitSeconds;
    SortiePlan planned;  ///< by `planSorties`
    SortiePlan exact;    ///< by `exactSorties`

    /// How much longer the planned sorties fly than the best ones (0.01: 1 %).
    double gap() const { return exact.totalSeconds > 0.0 ? planned.totalSeconds / exact.totalSeconds - 1.0 : 0.0; }
};

/// Instances of 2 to 9 fires, from one fire a sortie to all in one, with the planner's own long
/// hold and short ones, and of 8 fires of every list shape with both batteries, each planned and
/// solved exactly; planned with `settings`.
std::vector<ExactComparison> compareOnExactInstances(const SortieSearchSettings& settings = {});

}  // namespace firepoint::tools::testing

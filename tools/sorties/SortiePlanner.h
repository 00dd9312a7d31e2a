#pragma once

#include <functional>

#include "sorties/SortieCosts.h"

namespace firepoint::tools {

/// How long and on how many threads the grouping searches.
struct SortieSearchSettings {
    /// Threads the regions are searched on (1: the calling thread alone). The sorties do not
    /// depend on it.
    unsigned threads = 1;
    /// Tries of the search per fire, as a multiple of the default: 10 searches ten times as
    /// long, for a plan to measure the default's against.
    double effort = 1.0;
    /// Told the share of the search done (0 to 1) now and then, on the calling thread.
    std::function<void(double)> progress;
};

/// Groups and orders every fire of `costs` into sorties that each fly within `limitSeconds`,
/// making their total time small. The first plan joins sorties by the time the joins save
/// (and, on short lists, cuts LEMON's tours through all fires optimally into sorties, whichever
/// is shorter); it is improved by ruin and recreate on regions of a few hundred fires that lie
/// in one direction from the base, searched at the same time on `settings.threads`, their
/// borders moved between rounds; each region's best is polished by local search (fires and runs
/// moved, exchanged, sorties' tails exchanged, runs flown the other way), and the sorties are
/// cut again along a tour joining them where that gains. Fires that no sortie can fly (alone
/// over the limit) are left out. The time grows with the fires, not their square, where the
/// costs give places; the result is the same for the same costs and settings but threads.
SortiePlan planSorties(const SortieCosts& costs, double limitSeconds, const SortieSearchSettings& settings = {});

/// The sorties a crew flies going each time to the nearest fire left that still lets the
/// aircraft get home within `limitSeconds`, and home when none does: the plan to beat.
SortiePlan nearestNeighbourSorties(const SortieCosts& costs, double limitSeconds);

}  // namespace firepoint::tools

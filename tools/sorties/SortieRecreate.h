#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sorties/SortieCosts.h"

namespace firepoint::tools {

/// Improves `sorties` by ruin and recreate: again and again a few runs of fires near one fire
/// are taken out of their sorties and put back, each where it adds least (or in a sortie of its
/// own), the result kept on the rule of simulated annealing (worse plans less and less often);
/// the best plan met is returned in `sorties`. Fires are put only into sorties that fly one of
/// their `nearest`, so a try costs the same on any list. `iterations` tries, the random choices
/// drawn from `seed`: the same inputs give the same sorties. Every sortie must fit `limitSeconds`
/// on entry; empty sorties are dropped. Only the fires of `sorties` are moved, so that sorties of
/// other regions can be searched on other threads at the same time.
void ruinAndRecreate(const SortieCosts& costs, const std::vector<std::vector<int>>& nearest,
                     std::vector<Sortie>& sorties, double limitSeconds, std::size_t iterations, std::uint32_t seed);

}  // namespace firepoint::tools

#pragma once

#include <vector>

#include "sorties/SortieCosts.h"

namespace firepoint::tools {

/// Improves `sorties` in place until no move makes their total time smaller while every sortie
/// stays within `limitSeconds`: a fire moved to another place in its sortie or in another one,
/// two fires of different sorties exchanged, a run of a sortie flown the other way round.
/// Sorties left without fires are dropped. The sorties must fit the limit on entry.
void improveSorties(const SortieCosts& costs, std::vector<Sortie>& sorties, double limitSeconds);

}  // namespace firepoint::tools

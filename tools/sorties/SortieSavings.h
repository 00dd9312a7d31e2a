#pragma once

#include <vector>

#include "sorties/SortieCosts.h"

namespace firepoint::tools {

/// Sorties built by joining: every one of `fires` starts as a sortie of its own, and the join of
/// one sortie's last fire to another's first that saves the most time (the way home and the way
/// out less the leg between) is made while both together still fly within `limitSeconds`. Only
/// joins of a fire to one of its `nearest` are tried, so the time grows with the fires times
/// the list's length (and its logarithm). Every fire must fit a sortie alone.
std::vector<Sortie> savingsSorties(const SortieCosts& costs, const std::vector<std::vector<int>>& nearest,
                                   const std::vector<int>& fires, double limitSeconds);

}  // namespace firepoint::tools

#pragma once

#include <vector>

#include "sorties/SortieCosts.h"

namespace firepoint::tools {

/// The best cut of `tour` into sorties that each fly within `limitSeconds`: every sortie a run
/// of consecutive fires of the tour, the sum of their times the least of all such cuts (a
/// shortest path over the tour's cut points). Every fire of the tour must fit a sortie alone.
std::vector<Sortie> splitTour(const SortieCosts& costs, const std::vector<int>& tour, double limitSeconds);

}  // namespace firepoint::tools

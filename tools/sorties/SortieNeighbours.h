#pragma once

#include <cstddef>
#include <vector>

#include "sorties/SortieCosts.h"

namespace firepoint::tools {

/// For every fire of `costs`, the up to `count` other fires nearest to it, nearest first, judged
/// on the mean of the legs both ways: the fires a search tries to put next to it. With places,
/// the candidates are the nearest places (an R-tree), so the lists take a time growing with the
/// fires times the logarithm; without, every leg is read.
std::vector<std::vector<int>> nearestFires(const SortieCosts& costs, std::size_t count);

}  // namespace firepoint::tools

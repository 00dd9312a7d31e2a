#pragma once

#include <vector>

#include "sorties/SortieCosts.h"

namespace firepoint::tools {

/// Tours from the base through every one of `fires` and back, each as the fires in flying
/// order (the base left out), for the split into sorties to start from. The tours are LEMON's
/// Christofides, greedy and insertion tours on the times made symmetric (the mean of both ways),
/// each improved by 2-opt, and each also flown the other way round, since the times are not
/// symmetric. Duplicates are dropped.
std::vector<std::vector<int>> candidateTours(const SortieCosts& costs, const std::vector<int>& fires);

}  // namespace firepoint::tools

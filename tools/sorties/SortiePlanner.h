#pragma once

#include "sorties/SortieCosts.h"

namespace firepoint::tools {

/// Groups and orders every fire of `costs` into sorties that each fly within `limitSeconds`,
/// making their total time small: tours through all fires (LEMON's, improved by 2-opt), each cut
/// into sorties optimally along it, improved by local search across the sorties, then cut again
/// along the sorties joined up, until that gains nothing; the best of all tours is kept. Fires
/// that no sortie can fly (alone over the limit) are left out. The result is the same for the
/// same costs.
SortiePlan planSorties(const SortieCosts& costs, double limitSeconds);

/// The sorties a crew flies going each time to the nearest fire left that still lets the
/// aircraft get home within `limitSeconds`, and home when none does: the plan to beat.
SortiePlan nearestNeighbourSorties(const SortieCosts& costs, double limitSeconds);

}  // namespace firepoint::tools

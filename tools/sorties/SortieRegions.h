#pragma once

#include <cstddef>
#include <vector>

#include "sorties/SortieCosts.h"

namespace firepoint::tools {

/// `sorties` gathered into regions of about `regionFires` fires each, by index: the sorties in
/// the order of the direction from the base to their fires' mean place (then of its distance),
/// cut into runs of that many fires, the first cut `shift` (0 to 1) of a region along, so that
/// moving `shift` moves every border. Sorties of one region lie side by side, and searching one
/// region never touches another's: regions can be searched at the same time. One region when the
/// costs give no places or the fires are fewer than two regions' worth.
std::vector<std::vector<std::size_t>> sortieRegions(const SortieCosts& costs, const std::vector<Sortie>& sorties,
                                                    std::size_t regionFires, double shift);

}  // namespace firepoint::tools

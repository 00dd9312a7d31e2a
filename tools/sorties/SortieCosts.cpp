/*
 * Adds up flight times by walking a sortie's fires in order, from the base and back to it.
 */
#include "sorties/SortieCosts.h"

namespace firepoint::tools {

double SortieCosts::sortieSeconds(const Sortie& sortie) const {
    double seconds = 0.0;
    int at = kBase;
    // For {2, 0} this adds outbound[2] + work[2], then the leg from 2 to 0 + work[0]; inbound[0]
    // follows on return.
    for (const int fire : sortie) {
        seconds += leg(at, fire) + work[static_cast<std::size_t>(fire)];
        at = fire;
    }
    return seconds + leg(at, kBase);
}

double SortieCosts::aloneSeconds(int fire) const {
    const auto i = static_cast<std::size_t>(fire);
    return outbound[i] + work[i] + inbound[i];
}

double totalSeconds(const SortieCosts& costs, const std::vector<Sortie>& sorties) {
    double total = 0.0;
    for (const Sortie& sortie : sorties) total += costs.sortieSeconds(sortie);
    return total;
}

}  // namespace firepoint::tools

/*
 * Formats numbers through one bounded snprintf, picking a distance's unit and decimals by its
 * size.
 */
#include "preview/svg/SvgNumbers.h"

#include <cstdio>

namespace firepoint::tools::svg {

std::string fixedDecimals(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string distanceText(double metres) {
    // The unit is chosen before rounding, so 999.6 gives "1000 m".
    if (metres < 1000.0) return fixedDecimals(metres, 0) + " m";
    if (metres < 100000.0) return fixedDecimals(metres / 1000.0, 2) + " km";
    return fixedDecimals(metres / 1000.0, 0) + " km";
}

}  // namespace firepoint::tools::svg

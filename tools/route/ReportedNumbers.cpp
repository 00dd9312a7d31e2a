/*
 * Rounds figures with functions that keep no state and return infinities and NaN unchanged.
 */
#include "route/ReportedNumbers.h"

#include <cmath>

namespace firepoint::tools {
namespace {

constexpr double kCentimetresPerMetre = 100.0;
// A tenth of a millimetre, in centimetres.
constexpr double kFloatRasterNoiseCentimetres = 0.01;

}  // namespace

double reportedClearance(double metres) {
    if (!std::isfinite(metres)) return metres;
    // The noise is added before flooring: 29.99999 m becomes 3000.009 cm and reports 30.0, while
    // 29.996 m becomes 2999.61 and reports 29.99.
    return std::floor(metres * kCentimetresPerMetre + kFloatRasterNoiseCentimetres) / kCentimetresPerMetre;
}

double reportedMetres(double metres) {
    if (!std::isfinite(metres)) return metres;
    return std::round(metres * kCentimetresPerMetre) / kCentimetresPerMetre;
}

double reportedSeconds(double seconds) {
    if (!std::isfinite(seconds)) return seconds;
    return static_cast<double>(std::llround(seconds));
}

}  // namespace firepoint::tools

/*
 * Works out what a battery has left at landing and words it as one line, taking the wording's
 * numbers from the same calculation.
 */
#include "flight/BatteryMargin.h"

#include <cmath>
#include <cstdio>

#include "flight/FlightTime.h"

namespace firepoint::tools {

BatteryMargin batteryMargin(double flightSeconds, double enduranceMinutes, double reservePercent) {
    const double endurance = enduranceMinutes * 60.0;
    const double left = endurance - flightSeconds;
    // The reserve is a share of the whole endurance, not of what is left: 2205 s flown of 50 min
    // leaves 795 s (26.5 %), which is 195 s above a 20 % reserve of 600 s. The endurance is a
    // divisor, so it must not be zero.
    return {left, 100.0 * left / endurance, left - endurance * reservePercent / 100.0};
}

std::string batteryNotCheckedText(const std::string& longest) {
    return "battery not checked: no endurance given (--endurance or the vehicle's \"endurance\"); " + longest;
}

std::string batteryMarginText(double flightSeconds, double enduranceMinutes, double reservePercent) {
    const BatteryMargin margin = batteryMargin(flightSeconds, enduranceMinutes, reservePercent);
    char reserve[32];
    std::snprintf(reserve, sizeof reserve, "%g %%", reservePercent);
    char left[32];
    // The sign is dropped here because "short of" or "left at" tells it.
    std::snprintf(left, sizeof left, "%.0f %%", std::fabs(margin.leftPercent));
    std::string text =
        "battery: " + durationText(flightSeconds) + " of " + durationText(enduranceMinutes * 60.0) + ": ";
    if (margin.leftSeconds < 0.0)
        return text + durationText(-margin.leftSeconds) + " (" + left + ") short of the landing";
    text += durationText(margin.leftSeconds) + " (" + left + ") left at landing, ";
    // Landing exactly on the reserve reads as 0 min 00 s above it.
    if (margin.aboveReserveSeconds >= 0.0)
        return text + durationText(margin.aboveReserveSeconds) + " above the " + reserve + " reserve";
    return text + durationText(-margin.aboveReserveSeconds) + " into the " + reserve + " reserve";
}

}  // namespace firepoint::tools

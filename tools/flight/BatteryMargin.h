#pragma once

#include <string>

namespace firepoint::tools {

/// What a battery has left when a mission lands.
struct BatteryMargin {
    /// Seconds of endurance left at the landing; negative when the mission flies longer than
    /// the battery lasts.
    double leftSeconds;
    /// The same as a percentage of the endurance.
    double leftPercent;
    /// Seconds left beyond the reserve; negative when the mission eats into it.
    double aboveReserveSeconds;
};

/// The margin of a mission of `flightSeconds` on a battery of `enduranceMinutes` that keeps
/// `reservePercent` of it in reserve.
BatteryMargin batteryMargin(double flightSeconds, double enduranceMinutes, double reservePercent);

/// What a run says, once, when no endurance is known: "battery not checked: no endurance given
/// (--endurance or the vehicle's \"endurance\"); " and `longest`, which says how long the longest
/// flight written flies and which it is.
std::string batteryNotCheckedText(const std::string& longest);

/// The margin as the table's line: "battery: 36 min 45 s of 50 min 00 s: 13 min 15 s (26 %)
/// left at landing, 3 min 15 s above the 20 % reserve".
std::string batteryMarginText(double flightSeconds, double enduranceMinutes, double reservePercent);

}  // namespace firepoint::tools

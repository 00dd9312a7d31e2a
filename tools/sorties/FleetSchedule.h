#pragma once

#include <cstddef>
#include <vector>

namespace firepoint::tools {

/// A sortie as a fleet schedules it.
struct FleetSortie {
    /// Seconds from take-off to landing.
    double flightSeconds = 0.0;
    /// Seconds from take-off to the first photograph of each of its fires, in flying order.
    std::vector<double> firstPhotoSeconds;
    /// Each fire's priority (0 or more), in the same order; read only when scheduling by priority.
    std::vector<double> priorities;
};

/// Identical aircraft at one base, each flying its sorties one after another.
struct FleetSettings {
    /// Aircraft at the base, 1 or more.
    std::size_t aircraft = 1;
    /// Seconds on the ground between an aircraft's landing and its next take-off (a battery
    /// changed, the aircraft checked).
    double turnaroundSeconds = 0.0;
    /// Whether the priority-weighted time to every fire's first photograph is made least,
    /// rather than the time to the last fire's.
    bool byPriority = false;
};

/// When one sortie flies.
struct FlightSlot {
    /// The aircraft, from 0, and the sortie's place among that aircraft's, from 0.
    std::size_t aircraft = 0;
    std::size_t turn = 0;
    /// Seconds after the first take-off.
    double takeOffSeconds = 0.0;
    double landingSeconds = 0.0;
};

/// The fleet's schedule.
struct FleetPlan {
    /// Per sortie, in the order given.
    std::vector<FlightSlot> slots;
    /// Per aircraft, its sorties in the order flown.
    std::vector<std::vector<std::size_t>> flights;
    /// Seconds after the first take-off when the last fire is first photographed (the makespan).
    double lastPhotoSeconds = 0.0;
    /// The sum over fires of priority times seconds to its first photograph.
    double weightedPhotoSeconds = 0.0;
    /// Seconds after the first take-off when the last aircraft lands.
    double lastLandingSeconds = 0.0;
};

/// Assigns `sorties` to the aircraft of `settings` and orders each aircraft's, all aircraft
/// taking off first at 0. By the makespan: the longest sorties first, each to the aircraft
/// that is free soonest, then sorties moved and exchanged between aircraft while the last
/// first photograph comes earlier, and each aircraft's sortie with the longest way home after
/// its last photograph flown last. By priority: each aircraft's sorties in the order of their
/// time over their fires' priority (the order that makes one aircraft's weighted time least),
/// handed out in that order to the aircraft free soonest, then moved and exchanged while the
/// weighted time falls. The same sorties give the same schedule.
FleetPlan scheduleFleet(const std::vector<FleetSortie>& sorties, const FleetSettings& settings);

/// The times of `flights` (per aircraft, its sorties in order) flown one after another with the
/// turnaround between: what `scheduleFleet` returns for that assignment.
FleetPlan timeFleet(const std::vector<FleetSortie>& sorties, const std::vector<std::vector<std::size_t>>& flights,
                    double turnaroundSeconds);

}  // namespace firepoint::tools

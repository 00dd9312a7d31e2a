#pragma once

#include <cstddef>
#include <vector>

#include "sorties/FleetSchedule.h"
#include "sorties/SortieFlight.h"

namespace firepoint::tools {

/// Minutes an aircraft stands at the base between two sorties when nobody says: a battery
/// changed and the aircraft looked over, as crews plan a quick turn.
constexpr double kDefaultTurnaroundMinutes = 10.0;
/// Metres between two aircraft's altitude bands when nobody says: 100 ft, the vertical spacing
/// crews keep between drones working one fire.
constexpr double kDefaultSeparationMetres = 30.0;

/// How a fleet flies its sorties.
struct FleetFlying {
    FleetSettings schedule;
    /// Metres between the altitude bands of two aircraft: aircraft k (from 0) flies its transits
    /// k times as much higher than planned.
    double separationMetres = 0.0;
};

/// A fleet's sorties as flown: which aircraft flies each, when, in which band.
struct FleetFlights {
    FleetPlan plan;
    /// Per sortie, each of its fires' first photograph in seconds after the first take-off.
    std::vector<std::vector<double>> firstPhotoSeconds;
    /// Per sortie, the metres its transits are raised.
    std::vector<double> raisedMetres;
};

/// Seconds from a sortie's take-off to the first photograph of each of its fires: the arrival at
/// the fire's first route point that takes a picture (its first point where none does).
std::vector<double> firstPhotoSeconds(const FlownSortie& sortie);

/// Assigns `sorties` to the fleet's aircraft (`scheduleFleet` on their times; `priorities` per
/// sortie per fire, in flying order, when scheduling by priority), raises every sortie's transits
/// into its aircraft's band (`raiseTransits`, which times it again) and times the schedule on the
/// sorties as they now fly. A winged aircraft's circles into and out of its band are checked
/// against `terrain`.
FleetFlights flyFleet(std::vector<FlownSortie>& sorties, const std::vector<std::vector<double>>& priorities,
                      const FleetFlying& flying, const BandTerrain& terrain = {});

}  // namespace firepoint::tools

#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "flightpath/FlightPath.h"
#include "vek/qor/qnt/GeoPosition.h"

namespace firepoint::tools {

/// How one leg of the flight lies over the terrain, from samples along its geodesic at least
/// twice per raster cell (up to a cap per leg) and wherever it crosses a line between cell centres, each at the height
/// flown there. A straight-up leg is one sample: the take-off and the landing at their top (their
/// foot is the ground they start from or land on), a climb or descent at its foot.
struct MeasuredLeg {
    FlightLegKind kind = FlightLegKind::Route;
    /// The leg in the route's terms: "take-off", "transit", "descent", "approach" (from the
    /// pre-point over the fire and on to the loop), "loop", "closing" (the loop's last leg, to its
    /// closing point), "climb", "arrival", "landing"; "circle" for a circle a winged aircraft
    /// flies about a stop (`from` and `to` both name it, `start` and `end` are its centre at the
    /// lowest height flown on it, `lengthMetres` its circumference, `radiusMetres` its radius).
    std::string role;
    std::string from;  ///< names of the stops at its ends ("origin", "preCor", ...)
    std::string to;
    vek::qor::qnt::GeoPosition start;  ///< longitude, latitude (degrees), flown height (metres)
    vek::qor::qnt::GeoPosition end;
    double lengthMetres = 0.0;  ///< along the ground; 0 for a straight-up leg
    double radiusMetres = 0.0;  ///< of a circle; 0 for a leg
    std::size_t samples = 0;
    /// Set where the raster's cells are too fine for a leg this long: its samples lie this far
    /// apart (metres) rather than every half cell, and terrain narrower than that may lie between.
    std::optional<double> cappedSpacingMetres;
    /// Least flown height above the terrain (metres) among the samples that have a terrain
    /// height; empty when none has.
    std::optional<double> leastClearance;
    double leastAtMetres = 0.0;          ///< from the leg's start, along the ground
    vek::qor::qnt::GeoPosition leastAt;  ///< where, at the height flown there
    double terrainAtLeast = 0.0;         ///< the terrain's height there
    double highestTerrain = 0.0;         ///< highest terrain height among the samples with one
    /// Samples without a terrain height, the length of leg (metres) they stand for and where
    /// the first of them lies along the leg; the leg's clearance there is unknown, never clear.
    std::size_t uncoveredSamples = 0;
    double uncoveredMetres = 0.0;
    double firstUncoveredAtMetres = 0.0;
    bool outsideTerrain = false;  ///< some samples lie outside the terrain model
    bool onNoData = false;        ///< some samples depend on no-data cells
    /// Metres of it over no-data cells that have known terrain on either side along it (a void
    /// inside the raster's coverage, as elevation voids lie on steep crests), measured between
    /// the known samples around each stretch, and where the first such stretch starts. A stretch
    /// that runs off the raster or to the leg's end is not counted here.
    double holeMetres = 0.0;
    double firstHoleAtMetres = 0.0;
    /// A glide onto the ground (a fixed-wing aircraft's landing approach): the least, over the
    /// samples with a terrain height, of the clearance less what the glide needs there: the
    /// minimum clearance, or lower down half its height above the touchdown point, so that what
    /// it needs tapers to nothing at the touchdown. Negative where the terrain rises into the
    /// glide; empty for other legs.
    std::optional<double> leastGlideMargin;
    double glideMarginAtMetres = 0.0;  ///< where that least margin lies, from the leg's start

    bool covered() const noexcept { return uncoveredSamples == 0; }
};

}  // namespace firepoint::tools

#pragma once

#include <vector>

#include "preview/svg/LocalProjection.h"
#include "preview/svg/Pixel.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools::svg {

/// Where a place is drawn: where it is, or at the plot's edge in its direction from the fire.
struct FramePlace {
    Pixel at;
    bool inside;  // whether `at` is where the place is
};

/// The plot's view of a route: north up, one scale in both directions, the fire and every
/// route point inside with a margin around them.
class PreviewFrame {
public:
    /// Around `route`'s fire and points, all of which have finite positions.
    explicit PreviewFrame(const PlannedRoute& route);

    /// Around `centre` (where the grid's lines are counted from) and `places`, all finite.
    PreviewFrame(const GeoPosition& centre, const std::vector<GeoPosition>& places);

    /// Where `place` (finite) is on the page; may lie outside the plot.
    Pixel pixel(const GeoPosition& place) const;

    /// `place` (finite) where it is when that is well inside the plot, otherwise on the plot's
    /// inset edge on the line from the fire towards it.
    FramePlace placeOrEdge(const GeoPosition& place) const;

    /// Where the fire (the centre) is on the page.
    Pixel fire() const { return fire_; }

    /// The plot's scale (pixels per metre).
    double scale() const { return scale_; }

    /// The grid's spacing and the scale bar's length (metres): 1, 2 or 5 times a power of ten.
    double gridStep() const { return gridStep_; }

    /// The x of the grid's north-south lines and the y of its east-west lines (pixels), the
    /// lines lying a whole number of steps from the fire.
    std::vector<double> gridColumns() const;
    std::vector<double> gridRows() const;

private:
    Pixel pixel(LocalMetres metres) const;

    LocalProjection projection_;
    double middleEast_;   // metres east of the fire at the plot's centre
    double middleNorth_;  // metres north of the fire at the plot's centre
    double scale_;
    double gridStep_;
    Pixel fire_;
};

}  // namespace firepoint::tools::svg

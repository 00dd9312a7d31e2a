/*
 * Fits a plot window around a fire and its route, then converts places to page pixels. The
 * constructor projects places to metres from the centre, pads their extent and fixes scale, middle
 * and grid step; the const methods then only read these.
 */
#include "preview/svg/PreviewFrame.h"

#include <algorithm>
#include <cmath>

#include "preview/svg/PageLayout.h"

namespace firepoint::tools::svg {
namespace {

constexpr Pixel kPlotCentre{(kPlotLeft + kPlotRight) / 2, (kPlotTop + kPlotBottom) / 2};

// 1, 2 or 5 times a power of ten, at most `most`.
double roundLength(double most) {
    // Needs a positive length. For 17.14 the power is 10; 50 and 20 are too long, so 10 is
    // returned.
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    for (const double step : {5.0, 2.0, 1.0}) {
        if (step * power <= most) return step * power;
    }
    // Reached when rounding leaves the power itself slightly above the limit.
    return power;
}

}  // namespace

namespace {

std::vector<GeoPosition> placesOf(const PlannedRoute& route) {
    std::vector<GeoPosition> places;
    places.reserve(route.points.size());
    for (const RoutePoint& point : route.points) places.push_back(point.place);
    return places;
}

}  // namespace

PreviewFrame::PreviewFrame(const PlannedRoute& route) : PreviewFrame(route.fire, placesOf(route)) {}

PreviewFrame::PreviewFrame(const GeoPosition& centre, const std::vector<GeoPosition>& places) : projection_(centre) {
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;  // the centre is always in the frame
    for (const GeoPosition& place : places) {
        const LocalMetres m = projection_.metres(place);
        west = std::min(west, m.east);
        east = std::max(east, m.east);
        south = std::min(south, m.north);
        north = std::max(north, m.north);
    }
    const double span = std::max(east - west, north - south);
    // The 30 m floor keeps the extent above zero when all places coincide: a lone fire gets a 60 m
    // square, 10.5 pixels per metre and a 10 m grid.
    const double pad = std::max(span * 0.18, 30.0);
    west -= pad;
    east += pad;
    south -= pad;
    north += pad;
    // The tighter axis sets the scale; the other shows extra ground.
    scale_ = std::min(kPlotWidth / (east - west), kPlotHeight / (north - south));
    middleEast_ = (west + east) / 2;
    middleNorth_ = (south + north) / 2;
    // At least five grid cells across the plot.
    gridStep_ = roundLength(kPlotWidth / 5.0 / scale_);
    // Must come last, because pixel() reads the scale and the middle set above.
    fire_ = pixel(LocalMetres{0.0, 0.0});
}

Pixel PreviewFrame::pixel(const GeoPosition& place) const {
    return pixel(projection_.metres(place));
}

Pixel PreviewFrame::pixel(LocalMetres metres) const {
    // North is subtracted because page y grows downwards.
    return Pixel{kPlotCentre.x + (metres.east - middleEast_) * scale_,
                 kPlotCentre.y - (metres.north - middleNorth_) * scale_};
}

FramePlace PreviewFrame::placeOrEdge(const GeoPosition& place) const {
    const Pixel at = pixel(place);
    const bool inside = at.x >= kPlotLeft + kEdgeInset && at.x <= kPlotRight - kEdgeInset &&
                        at.y >= kPlotTop + kEdgeInset && at.y <= kPlotBottom - kEdgeInset;
    if (inside) return FramePlace{at, true};
    const double dx = at.x - fire_.x;
    const double dy = at.y - fire_.y;
    // The smallest fraction of the way from the fire to the place at which an inset edge is met.
    // With the fire at x 480 and a place 1000 pixels due east, t is 0.416 and the mark lands at x
    // 896.
    double t = 1e300;
    if (dx > 0) t = std::min(t, (kPlotRight - kEdgeInset - fire_.x) / dx);
    if (dx < 0) t = std::min(t, (kPlotLeft + kEdgeInset - fire_.x) / dx);
    if (dy > 0) t = std::min(t, (kPlotBottom - kEdgeInset - fire_.y) / dy);
    if (dy < 0) t = std::min(t, (kPlotTop + kEdgeInset - fire_.y) / dy);
    return FramePlace{Pixel{fire_.x + dx * t, fire_.y + dy * t}, false};
}

std::vector<double> PreviewFrame::gridColumns() const {
    std::vector<double> columns;
    // Starts at the first multiple of the step at or right of the plot's left edge, so lines stay
    // tied to the fire wherever the middle lies.
    for (double e = std::ceil((middleEast_ - kPlotWidth / 2 / scale_) / gridStep_) * gridStep_;
         e <= middleEast_ + kPlotWidth / 2 / scale_; e += gridStep_) {
        columns.push_back(pixel(LocalMetres{e, 0.0}).x);
    }
    return columns;
}

std::vector<double> PreviewFrame::gridRows() const {
    std::vector<double> rows;
    // Runs northwards, so the y values come out from the bottom of the page up.
    for (double n = std::ceil((middleNorth_ - kPlotHeight / 2 / scale_) / gridStep_) * gridStep_;
         n <= middleNorth_ + kPlotHeight / 2 / scale_; n += gridStep_) {
        rows.push_back(pixel(LocalMetres{0.0, n}).y);
    }
    return rows;
}

}  // namespace firepoint::tools::svg

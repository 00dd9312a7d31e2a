/*
 * Turns a route's two ends into marks for the preview: the frame gives each a pixel, and its
 * direction from the fire is taken on the page. The distances are read from the route's lengths,
 * not measured here.
 */
#include "preview/svg/Terminals.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "preview/svg/LocalProjection.h"

namespace firepoint::tools::svg {
namespace {

Terminal placeTerminal(std::string label, const GeoPosition& place, double distance, const PreviewFrame& frame) {
    const FramePlace drawn = frame.placeOrEdge(place);
    const double dx = drawn.at.x - frame.fire().x;
    const double dy = drawn.at.y - frame.fire().y;
    // Over the fire there is no direction: zero, not NaN.
    const double length = std::max(std::hypot(dx, dy), 1e-9);
    // An offset of (3, 4) pixels has length 5 and gives (0.6, 0.8).
    return Terminal{std::move(label), drawn.at, drawn.inside, Pixel{dx / length, dy / length}, distance};
}

}  // namespace

std::vector<Terminal> placeTerminals(const PlannedRoute& route, const PreviewFrame& frame) {
    std::vector<Terminal> terminals;
    // Exact comparison, height ignored; a NaN coordinate makes this false.
    const bool sameEnds =
        route.origin.longitude == route.destination.longitude && route.origin.latitude == route.destination.latitude;
    if (hasFinitePosition(route.origin)) {
        // value() throws when the route was described without lengths.
        terminals.push_back(placeTerminal(sameEnds ? "origin = destination" : "origin", route.origin,
                                          route.lengths.value().originDistanceMetres, frame));
    }
    if (hasFinitePosition(route.destination) && !sameEnds) {
        terminals.push_back(
            placeTerminal("destination", route.destination, route.lengths.value().destinationDistanceMetres, frame));
    }
    return terminals;
}

}  // namespace firepoint::tools::svg

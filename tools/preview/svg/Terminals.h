#pragma once

#include <string>
#include <vector>

#include "preview/svg/Pixel.h"
#include "preview/svg/PreviewFrame.h"
#include "route/PlannedRoute.h"

namespace firepoint::tools::svg {

/// The origin or the destination as the preview shows it.
struct Terminal {
    std::string label;  // "origin", "destination" or "origin = destination"
    Pixel at;           // where it is, or at the plot's edge towards it
    bool inside;        // whether `at` is where it is
    Pixel outward;      // unit vector on the page from the fire towards `at`
    double distance;    // from the fire (metres)
};

/// The route's origin and destination that have a position, in that order; one terminal for
/// both when they are at one place.
std::vector<Terminal> placeTerminals(const PlannedRoute& route, const PreviewFrame& frame);

}  // namespace firepoint::tools::svg

#pragma once

namespace firepoint::tools::svg {

/// A place on the page (pixels, x to the right, y down), or a direction on it.
struct Pixel {
    double x;
    double y;
};

}  // namespace firepoint::tools::svg

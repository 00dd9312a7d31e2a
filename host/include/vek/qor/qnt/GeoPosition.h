#pragma once

#include "vek/qor/Export.h"

namespace vek::qor::qnt {

/// A position in longitude, latitude (degrees) and height (metres).
struct VEK_QNT_API GeoPosition {
    double longitude;
    double latitude;
    double height;
};

}  // namespace vek::qor::qnt

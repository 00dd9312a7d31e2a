#pragma once

#include "vek/qor/Export.h"

/// An attitude in degrees: heading clockwise from north, pitch nose-up, roll right wing down.
struct VEK_QOR_API EulerAngles {
    double heading;
    double pitch;
    double roll;

    VEK_IN_PLACE constexpr EulerAngles(double heading_ = 0.0, double pitch_ = 0.0,
                                       double roll_ = 0.0) noexcept
            : heading(heading_), pitch(pitch_), roll(roll_) {}
};

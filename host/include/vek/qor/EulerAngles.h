#pragma once

/// An attitude in degrees: heading clockwise from north, pitch nose-up, roll right wing down.
struct EulerAngles {
    double heading;
    double pitch;
    double roll;

    constexpr EulerAngles(double heading_ = 0.0, double pitch_ = 0.0, double roll_ = 0.0) noexcept
        : heading(heading_), pitch(pitch_), roll(roll_) {}
};

#pragma once

namespace firepoint::tools {

/// A steady wind, as an operator states it: no forecast is fetched.
struct Wind {
    double speed = 0.0;        ///< metres per second; 0 for still air
    double fromDegrees = 0.0;  ///< degrees clockwise from true north that it blows from, [0, 360)

    /// Whether there is any wind at all.
    bool blows() const noexcept { return speed > 0.0; }
};

/// "SPEED,FROM" (metres per second, degrees true it blows from, as `--wind` takes it): the wind
/// it states. Throws `std::invalid_argument` naming the text for anything else: not two numbers,
/// a speed below 0 or above `kMostWindSpeed`, a direction outside [0, 360].
Wind windFromText(const char* text);

/// The strongest wind (m/s) a mission may be planned in: a storm's, beyond any aircraft here.
constexpr double kMostWindSpeed = 60.0;

}  // namespace firepoint::tools

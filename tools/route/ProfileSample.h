#pragma once

#include <optional>

namespace firepoint::tools {

/// One place of a flight's side view: what planning measures along the legs against the terrain
/// and the preview draws.
struct ProfileSample {
    double alongMetres;                   ///< from the take-off, along the ground
    double flownHeight;                   ///< metres above mean sea level
    std::optional<double> terrainHeight;  ///< metres; empty where the terrain has no height
    /// The take-off's start or the landing's end, where the aircraft stands on the ground: no
    /// clearance is measured there.
    bool onTheGround = false;
};

}  // namespace firepoint::tools

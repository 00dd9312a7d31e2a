#include "flight/FlightTime.h"

#include <GeographicLib/Geodesic.hpp>

#include "vehicle/TakeoffAndLanding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace firepoint::tools {
namespace {

// Seconds to change height by `rise` metres (negative: down).
double verticalSeconds(double rise, const FlightSpeeds& speeds) {
    return rise >= 0.0 ? rise / speeds.climb : -rise / speeds.descent;
}

double landingSeconds(double rise, const FlightSpeeds& speeds) {
    if (rise >= 0.0) return verticalSeconds(rise, speeds);
    const double slow = std::min(-rise, kMultirotorLandSlowMetres);
    return (-rise - slow) / speeds.descent + slow / kMultirotorLandSlowSpeed;
}

}  // namespace

FlightTime estimateFlightTime(const std::vector<MissionItem>& items, const MissionPlace& home,
                              const FlightSpeeds& speeds, std::size_t routePoints, VehicleType type) {
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    FlightTime time;
    time.arrivalSeconds.assign(routePoints, 0.0);
    FlightSpeeds current = speeds;
    // On its wings an aircraft climbs and sinks at its autopilot's rates.
    FlightSpeeds winged = speeds;
    if (type == VehicleType::Quadplane) winged.climb = kWingClimbRate;
    if (type == VehicleType::Quadplane) winged.descent = kWingSinkRate;
    MissionPlace at = home;
    for (const MissionItem& item : items) {
        if (item.command == mavlink::kDoChangeSpeed) {
            if (item.params[0] == 0.0 || item.params[0] == 1.0) current.cruise = item.params[1];
            winged.cruise = current.cruise;
            continue;
        }
        if (!item.hasPlace || item.command == mavlink::kDoSetRoiLocation) continue;
        MissionPlace next{item.params[4], item.params[5], item.params[6]};
        if (item.frame == mavlink::kFrameGlobalRelativeAltitude) next.altitude += home.altitude;
        const double rise = next.altitude - at.altitude;
        // A climb or a descent over one place (the take-off, the landing) is no leg: the
        // inverse problem answers exactly 0 there, at the cost of any other.
        double length = 0.0;
        if (next.latitude != at.latitude || next.longitude != at.longitude) {
            wgs84.Inverse(at.latitude, at.longitude, next.latitude, next.longitude, length);
        }
        if (item.command == mavlink::kNavLand && type == VehicleType::Multirotor) {
            time.totalSeconds += landingSeconds(rise, current);
        } else if (item.command == mavlink::kNavTakeoff || item.command == mavlink::kNavVtolTakeoff) {
            time.totalSeconds += verticalSeconds(rise, current);
        } else if (item.command == mavlink::kNavVtolLand) {
            // On the wings to over the point, slowing down over the last stopping distance (which
            // takes twice as long as cruising it), then straight down.
            const double finalMetres = std::min(kQuadplaneLandFinalMetres, std::max(-rise, 0.0));
            time.totalSeconds += length / current.cruise + current.cruise / (2.0 * kQuadplaneTransitionDeceleration) +
                                 verticalSeconds(rise + finalMetres, current) + finalMetres / kQuadplaneLandFinalSpeed;
        } else if (item.command == mavlink::kNavLand) {
            time.totalSeconds += std::max(length / current.cruise, verticalSeconds(rise, winged));
            time.totalSeconds += kFixedWingLandedSeconds;
        } else {
            const FlightSpeeds& rates = fliesOnWings(type) ? winged : current;
            time.totalSeconds += std::max(length / current.cruise, verticalSeconds(rise, rates));
        }
        if (item.routePoint >= 0 && static_cast<std::size_t>(item.routePoint) < routePoints) {
            time.arrivalSeconds[static_cast<std::size_t>(item.routePoint)] = time.totalSeconds;
        }
        if (item.command == mavlink::kNavLoiterTime) {
            time.totalSeconds += item.params[0];
            time.holdSeconds += item.params[0];
        }
        at = next;
    }
    return time;
}

std::string durationText(double seconds) {
    const long long whole = std::llround(seconds);
    char text[48];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld h %02lld min %02lld s", whole / 3600, whole % 3600 / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace firepoint::tools

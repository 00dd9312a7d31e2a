#include "planning/FlightProfile.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <algorithm>
#include <cmath>

namespace firepoint::tools {
namespace {

std::optional<double> terrainAt(const TerrainModel& terrain, double longitude, double latitude) {
    const TerrainSample sample = terrain.sample(longitude, latitude);
    if (sample.status != TerrainSample::Status::Ok) return std::nullopt;
    return sample.height;
}

}  // namespace

std::vector<ProfileSample> flightProfile(const PlannedRoute& route, const TerrainModel& terrain, std::size_t samples) {
    std::vector<ProfileSample> profile;
    double total = 0.0;
    // A circle flown about a stop goes round it, not along the way: the side view leaves it out.
    const auto alongTheWay = [](const MeasuredLeg& leg) { return leg.radiusMetres == 0.0; };
    for (const MeasuredLeg& leg : route.legs) total += alongTheWay(leg) ? leg.lengthMetres : 0.0;
    if (route.legs.empty()) return profile;
    const double spacing = total > 0 ? total / static_cast<double>(std::max<std::size_t>(samples, 1)) : 1.0;
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    double along = 0.0;
    for (const MeasuredLeg& leg : route.legs) {
        if (!alongTheWay(leg)) continue;
        const GeographicLib::GeodesicLine line =
            earth.InverseLine(leg.start.latitude, leg.start.longitude, leg.end.latitude, leg.end.longitude);
        const std::size_t steps =
            leg.lengthMetres > 0 ? static_cast<std::size_t>(std::ceil(leg.lengthMetres / spacing)) : 1;
        for (std::size_t i = 0; i <= steps; ++i) {
            const double part = static_cast<double>(i) / static_cast<double>(steps);
            double latitude = leg.start.latitude, longitude = leg.start.longitude;
            if (leg.lengthMetres > 0) line.Position(line.Distance() * part, latitude, longitude);
            // A climb, a descent or a glide changes height evenly along the ground it covers;
            // a straight-up leg goes from one end's height to the other's over one place.
            const double flown = leg.start.height + (leg.end.height - leg.start.height) * part;
            const bool onTheGround =
                (leg.kind == FlightLegKind::TakeOff && i == 0) || (leg.kind == FlightLegKind::Landing && i == steps);
            profile.push_back(ProfileSample{along + leg.lengthMetres * part, flown,
                                            terrainAt(terrain, longitude, latitude), onTheGround});
        }
        along += leg.lengthMetres;
    }
    return profile;
}

}  // namespace firepoint::tools

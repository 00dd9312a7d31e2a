#include "planning/LegTerrain.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::GeoPosition;

// Between two steps of half a cell a leg crosses at most a few centre lines; more means the
// positions jumped (across the antimeridian of a raster in degrees, say), not that the leg did.
constexpr double kMostCellsBetweenSteps = 4.0;

struct LegSample {
    double along;  // metres from the leg's start
    RasterPosition raster;
};

GeoPosition positionOf(const FlightStop& stop) {
    return GeoPosition{stop.place.longitude, stop.place.latitude, stop.place.altitude};
}

std::string roleOf(const FlightPath& path, const FlightLeg& leg, int routePoints) {
    if (leg.kind != FlightLegKind::Route) return flightLegKindName(leg.kind);
    const int from = path.stops[leg.from].routePoint;
    if (from < static_cast<int>(vek::qor::msn::kLoopStart)) return "approach";
    if (routePoints == static_cast<int>(vek::qor::msn::kRoutePoints) && from == routePoints - 2) return "closing";
    return "loop";
}

// The shortest cell side under the leg, halved: at least two samples per cell however the leg
// runs through it.
double stepAlong(const TerrainModel& terrain, const GeographicLib::GeodesicLine& line) {
    double shortest = std::numeric_limits<double>::infinity();
    for (const double fraction : {0.0, 0.5, 1.0}) {
        double latitude = 0.0;
        double longitude = 0.0;
        line.Position(fraction * line.Distance(), latitude, longitude);
        const double size = terrain.cellSizeMetres(longitude, latitude);
        if (std::isfinite(size) && size > 0.0) shortest = std::min(shortest, size);
    }
    return shortest / 2.0;
}

// Samples at the crossings of the lines through cell centres between two neighbouring samples,
// where the bilinear surface has its kinks: a ridge of cells is met on its crest.
void addCrossings(const LegSample& a, const LegSample& b, std::vector<LegSample>& samples) {
    const double dc = b.raster.column - a.raster.column;
    const double dr = b.raster.row - a.raster.row;
    if (!std::isfinite(dc) || !std::isfinite(dr)) return;
    if (std::fabs(dc) > kMostCellsBetweenSteps || std::fabs(dr) > kMostCellsBetweenSteps) return;
    // Up to five crossings on each axis; room for the sort's own chunk size.
    std::array<double, 16> fractions{};
    int count = 0;
    const auto crossings = [&](double from, double delta) {
        if (delta == 0.0) return;
        // Centre lines lie at k + 0.5.
        const double low = std::min(from, from + delta) - 0.5;
        const double high = std::max(from, from + delta) - 0.5;
        for (double k = std::ceil(low); k <= high; k += 1.0) {
            const double fraction = (k + 0.5 - from) / delta;
            if (fraction > 0.0 && fraction < 1.0) fractions[count++] = fraction;
        }
    };
    crossings(a.raster.column, dc);
    crossings(a.raster.row, dr);
    std::sort(fractions.begin(), fractions.begin() + count);
    for (int i = 0; i < count; ++i) {
        const double f = fractions[i];
        samples.push_back(LegSample{a.along + f * (b.along - a.along),
                                    RasterPosition{a.raster.column + f * dc, a.raster.row + f * dr}});
    }
}

LegClearance measureLeg(const FlightPath& path, const FlightLeg& leg, const TerrainModel& terrain, int routePoints) {
    const FlightStop& first = path.stops[leg.from];
    const FlightStop& last = path.stops[leg.to];
    LegClearance result;
    result.kind = leg.kind;
    result.role = roleOf(path, leg, routePoints);
    result.from = first.name;
    result.to = last.name;
    result.start = positionOf(first);
    result.end = positionOf(last);

    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    const GeographicLib::GeodesicLine line =
        geodesic.InverseLine(first.place.latitude, first.place.longitude, last.place.latitude, last.place.longitude);
    const bool vertical = isVertical(leg.kind);
    const double length = vertical ? 0.0 : line.Distance();
    result.lengthMetres = length;

    // The places of the regular steps; the ends exactly at the stops.
    std::vector<double> along;
    std::vector<double> longitudes;
    std::vector<double> latitudes;
    const double step = vertical || length == 0.0 ? 0.0 : stepAlong(terrain, line);
    const std::size_t steps =
        step > 0.0 && std::isfinite(step) ? static_cast<std::size_t>(std::ceil(length / step)) : (length > 0.0 ? 1 : 0);
    along.reserve(steps + 1);
    longitudes.reserve(steps + 1);
    latitudes.reserve(steps + 1);
    for (std::size_t i = 0; i <= steps; ++i) {
        double latitude = first.place.latitude;
        double longitude = first.place.longitude;
        const double distance = steps == 0 ? 0.0 : length * static_cast<double>(i) / static_cast<double>(steps);
        if (i == steps && steps > 0) {
            latitude = last.place.latitude;
            longitude = last.place.longitude;
        } else if (i > 0) {
            line.Position(distance, latitude, longitude);
        }
        along.push_back(distance);
        longitudes.push_back(longitude);
        latitudes.push_back(latitude);
    }
    const std::vector<RasterPosition> positions = terrain.rasterPositions(longitudes, latitudes);
    std::vector<LegSample> samples;
    samples.reserve(positions.size() * 2);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i > 0) addCrossings(samples.back(), LegSample{along[i], positions[i]}, samples);
        samples.push_back(LegSample{along[i], positions[i]});
    }
    std::vector<RasterPosition> rasterPlaces;
    rasterPlaces.reserve(samples.size());
    for (const LegSample& sample : samples) rasterPlaces.push_back(sample.raster);
    const std::vector<TerrainSample> heights = terrain.sampleAt(rasterPlaces);

    // Straight up: the take-off and the landing where they meet the air, the others at their foot.
    const double top = std::max(first.place.altitude, last.place.altitude);
    const double foot = std::min(first.place.altitude, last.place.altitude);
    const double verticalHeight = leg.kind == FlightLegKind::TakeOff || leg.kind == FlightLegKind::Landing ? top : foot;
    const auto flownAt = [&](double distance) {
        if (vertical) return verticalHeight;
        // A level leg is flown at its height exactly, not at a rounding error of it.
        if (first.place.altitude == last.place.altitude) return first.place.altitude;
        const double f = length > 0.0 ? distance / length : 0.0;
        // Exact at both ends: a route point's clearance is the same on either leg it ends.
        return (1.0 - f) * first.place.altitude + f * last.place.altitude;
    };

    result.samples = samples.size();
    std::size_t least = samples.size();
    std::optional<double> highest;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const TerrainSample& ground = heights[i];
        if (ground.status != TerrainSample::Status::Ok) {
            if (result.uncoveredSamples == 0) result.firstUncoveredAtMetres = samples[i].along;
            ++result.uncoveredSamples;
            if (ground.status == TerrainSample::Status::Outside) result.outsideTerrain = true;
            if (ground.status == TerrainSample::Status::NoData) result.onNoData = true;
            // Each sample stands for half the way to its neighbours.
            if (i > 0) result.uncoveredMetres += (samples[i].along - samples[i - 1].along) / 2.0;
            if (i + 1 < samples.size()) result.uncoveredMetres += (samples[i + 1].along - samples[i].along) / 2.0;
            continue;
        }
        const double clearance = flownAt(samples[i].along) - ground.height;
        if (!result.leastClearance || clearance < *result.leastClearance) {
            result.leastClearance = clearance;
            least = i;
        }
        highest = std::max(highest.value_or(ground.height), ground.height);
    }
    result.highestTerrain = highest.value_or(0.0);
    if (result.leastClearance) {
        const double distance = samples[least].along;
        double latitude = first.place.latitude;
        double longitude = first.place.longitude;
        if (distance >= length && length > 0.0) {
            latitude = last.place.latitude;
            longitude = last.place.longitude;
        } else if (distance > 0.0) {
            line.Position(distance, latitude, longitude);
        }
        result.leastAtMetres = distance;
        result.leastAt = GeoPosition{longitude, latitude, flownAt(distance)};
        result.terrainAtLeast = heights[least].height;
    }
    return result;
}

}  // namespace

std::vector<LegClearance> measureFlight(const FlightPath& path, const TerrainModel& terrain) {
    int routePoints = 0;
    for (const FlightStop& stop : path.stops) routePoints = std::max(routePoints, stop.routePoint + 1);
    std::vector<LegClearance> legs;
    legs.reserve(path.legs.size());
    for (const FlightLeg& leg : path.legs) legs.push_back(measureLeg(path, leg, terrain, routePoints));
    return legs;
}

}  // namespace firepoint::tools

/*
 * Cuts a line wherever a leg crosses 180° and turns the pieces into an OGR geometry.
 */
#include "export/AntimeridianSplit.h"

namespace firepoint::tools {
namespace {

std::unique_ptr<OGRLineString> lineThrough(const std::vector<GeoPosition>& places) {
    auto line = std::make_unique<OGRLineString>();
    for (const GeoPosition& place : places) line->addPoint(place.longitude, place.latitude, place.height);
    return line;
}

}  // namespace

// GDAL's GeoJSON writer would split lines itself, but gives the points it adds at 180° the
// latitude as their height: lines are split here, for every format alike.
std::vector<std::vector<GeoPosition>> antimeridianPieces(const std::vector<GeoPosition>& places) {
    std::vector<std::vector<GeoPosition>> pieces(1);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const GeoPosition& place = places[i];
        if (i > 0) {
            const GeoPosition& before = places[i - 1];
            double longitude = place.longitude;
            // Longitudes are unrolled so that a leg takes the shorter way round: from 179 to -179
            // the end becomes 181.
            if (longitude - before.longitude > 180.0) longitude -= 360.0;
            if (longitude - before.longitude < -180.0) longitude += 360.0;
            // Zero means that the leg does not cross. For 179 to 181 the edge is 180 and the share
            // (180 - 179) / (181 - 179) = 0.5, so one piece ends at 180 and the next begins at
            // -180.
            const double edge = longitude > 180.0 ? 180.0 : (longitude < -180.0 ? -180.0 : 0.0);
            if (edge != 0.0) {
                const double share = (edge - before.longitude) / (longitude - before.longitude);
                const double latitude = before.latitude + share * (place.latitude - before.latitude);
                const double height = before.height + share * (place.height - before.height);
                // A share of 0 means the previous place already lies on the edge; adding the point
                // would repeat it.
                if (share > 0.0) pieces.back().push_back({edge, latitude, height});
                pieces.emplace_back();
                if (share < 1.0) pieces.back().push_back({-edge, latitude, height});
            }
        }
        pieces.back().push_back(place);
    }
    return pieces;
}

std::unique_ptr<OGRGeometry> splitAtAntimeridian(const std::vector<GeoPosition>& places) {
    const std::vector<std::vector<GeoPosition>> pieces = antimeridianPieces(places);
    // No places also give one piece, and so an empty LineString.
    if (pieces.size() == 1) return lineThrough(pieces.front());
    auto lines = std::make_unique<OGRMultiLineString>();
    // `addGeometryDirectly` takes over the line, hence the `release`.
    for (const std::vector<GeoPosition>& piece : pieces) lines->addGeometryDirectly(lineThrough(piece).release());
    return lines;
}

}  // namespace firepoint::tools

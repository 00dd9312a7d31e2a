#include "export/AntimeridianSplit.h"

namespace firepoint::tools {

// RFC 7946 lines do not cross the antimeridian. GDAL's writer would split them itself, but
// gives the points it adds at 180° the latitude as their height: the line is split here, each
// added point on the leg it cuts, latitude and height in proportion to the longitude (RFC 7946
// lines run straight in longitude and latitude).
std::unique_ptr<OGRGeometry> splitAtAntimeridian(const std::vector<GeoPosition>& places) {
    auto parts = std::make_unique<OGRMultiLineString>();
    auto part = std::make_unique<OGRLineString>();
    for (std::size_t i = 0; i < places.size(); ++i) {
        const GeoPosition& place = places[i];
        if (i > 0) {
            const GeoPosition& before = places[i - 1];
            double longitude = place.longitude;
            if (longitude - before.longitude > 180.0) longitude -= 360.0;
            if (longitude - before.longitude < -180.0) longitude += 360.0;
            const double edge = longitude > 180.0 ? 180.0 : (longitude < -180.0 ? -180.0 : 0.0);
            if (edge != 0.0) {
                const double share = (edge - before.longitude) / (longitude - before.longitude);
                const double latitude = before.latitude + share * (place.latitude - before.latitude);
                const double height = before.height + share * (place.height - before.height);
                if (share > 0.0) part->addPoint(edge, latitude, height);
                parts->addGeometryDirectly(part.release());
                part = std::make_unique<OGRLineString>();
                if (share < 1.0) part->addPoint(-edge, latitude, height);
            }
        }
        part->addPoint(place.longitude, place.latitude, place.height);
    }
    if (parts->getNumGeometries() == 0) return part;
    parts->addGeometryDirectly(part.release());
    return parts;
}

}  // namespace firepoint::tools

/*
 * Writes a route as a GeoJSON FeatureCollection with one Point feature per waypoint, in geographic
 * coordinates. The document is first built in memory, then written to a neighbouring partial file,
 * and finally renamed onto the target. A failure before the rename succeeds throws and leaves an
 * existing target as it was.
 */
#include "RouteGeoJson.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace vek::qor::msn {
namespace {

using Json = nlohmann::json;
using qnt::Property;

// JSON has no NaN or infinity; such numbers are written as null.
Json number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json propertyValue(const Property& property) {
    switch (property.kind()) {
        case Property::Kind::None: return nullptr;
        case Property::Kind::Integer:
        case Property::Kind::Integer64: return property.getAsGInt64();
        case Property::Kind::Real: return number(property.getAsDouble());
        case Property::Kind::Boolean: return property.getAsBoolean();
        case Property::Kind::String:
        case Property::Kind::DateTime: return std::string(property.getAsString());
        case Property::Kind::RealList: {
            Json values = Json::array();
            // Goes through number() so that a NaN element, such as an unset ordinate in an aim
            // point, becomes null and the later elements keep their places.
            for (const double value : property.getAsDoubles()) values.push_back(number(value));
            return values;
        }
        case Property::Kind::StringList: {
            Json values = Json::array();
            const CPLStringList texts = property.getAsStrings();
            for (int i = 0; i < texts.size(); ++i) values.push_back(texts[i]);
            return values;
        }
        // Bytes and the integer lists reach this case.
        default: return property.getAsGInt64s();
    }
}

}  // namespace

void writeRouteGeoJson(const Route& route, const qnt::GeoSpheroid& spheroid,
                       const CPLString& path) {
    Json features = Json::array();
    for (const Waypoint& point : route.waypoints()) {
        // The grid is not wrapped at the antimeridian, RFC 7946 longitudes are: fold them
        // into [-180, 180].
        const qnt::GeoPosition place = spheroid.toGeographic(point.position());
        Json properties = Json::object();
        properties["name"] = std::string(point.name());
        // Runs after the name is set, so a property whose key is "name" replaces the waypoint's
        // own.
        for (const auto& [key, value] : point.properties()) properties[key] = propertyValue(value);
        // The JSON library turns a braced list of string-keyed pairs into an object and the list
        // of three numbers into an array. Coordinates go longitude, latitude, height; a grid
        // longitude of 190 is written as -170.
        features.push_back({{"type", "Feature"},
                            {"geometry",
                             {{"type", "Point"},
                              {"coordinates",
                               {number(std::remainder(place.longitude, 360.0)),
                                number(place.latitude), number(place.height)}}}},
                            {"properties", std::move(properties)}});
    }
    const Json collection = {{"type", "FeatureCollection"}, {"features", std::move(features)}};

    const std::string target(path);
    // Staying beside the target keeps both names in one directory, since a rename generally cannot
    // cross file systems.
    const std::string partial = target + ".partial";
    {
        // Truncation discards a partial file left by an earlier run, and binary mode keeps line
        // ends the same on every platform.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << collection.dump(2) << '\n';
        // Closing flushes the buffer, so a full disk shows in the stream state tested next;
        // without it, such an error would go unnoticed.
        out.close();
        if (!out) {
            std::remove(partial.c_str());
            throw std::runtime_error("cannot write route to " + target);
        }
    }
    // On POSIX systems this replaces an existing target in one step, so readers see either the old
    // route or the new one.
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        // The reason is read first because the remove call may overwrite errno.
        const std::string reason = std::strerror(errno);
        std::remove(partial.c_str());
        throw std::runtime_error("cannot write route to " + target + ": " + reason);
    }
}

}  // namespace vek::qor::msn

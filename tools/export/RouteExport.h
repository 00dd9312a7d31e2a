#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/RouteFormats.h"
#include "route/PlannedRoute.h"
#include "vek/qor/qnt/Property.h"

namespace firepoint::tools {

/// The names of the route's attributes (`routeAttributes`), the clearance last.
const std::vector<std::string>& routeFieldNames();

/// An attribute added to every point and line of the routes a `RouteWriter` writes.
struct ExtraField {
    std::string name;
    /// The kind of its values; a value of another kind is converted to it when written.
    vek::qor::qnt::Property::Kind kind;
};

/// Writes routes one after another into one vector file (not the MAVLink formats). The points
/// and lines carry the route attributes of `writeRoute`, then "clearance" when asked for, then
/// the extra fields. A point's clearance is its height above the terrain, a line's the least of
/// its legs' (`routeLineClearance`); null where the terrain has no height. With clearances a
/// GeoPackage also gets a table "legs": every leg as a mission flies it, from stop to stop at the
/// heights flown, with the legs' attributes (`legAttributes`) and the extra fields whose names
/// differ from theirs. Formats with separate point
/// and line layers get all the points first and the lines in the same order at `finish`, as GPX
/// demands. Every failure throws `std::runtime_error` with GDAL's reason.
class RouteWriter {
public:
    /// Creates the file at `gdalPath` (a file name or a GDAL virtual file such as "/vsistdout/").
    /// Extra field names must differ from the route's own and from each other.
    ///
    /// With `wholeFlight` every route also gets the whole flight as its MAVLink mission flies it
    /// (`flightLinePlaces`) as a line of its own: a layer "flight" (GPX: a track), in GeoJSON and
    /// FlatGeobuf a feature after the route line; and a GeoPackage's lines and legs are
    /// MultiLineStrings, cut at the antimeridian as KML's and GeoJSON's are.
    RouteWriter(RouteFormat format, const std::string& gdalPath, bool withClearance = false,
                std::vector<ExtraField> extraFields = {}, bool wholeFlight = false);
    RouteWriter(const RouteWriter&) = delete;
    RouteWriter& operator=(const RouteWriter&) = delete;
    /// Without `finish` the file is left incomplete; use an `OutputFile` to drop it then.
    ~RouteWriter();

    /// Adds `route` with `extraValues`, one per extra field (empty properties are nulls).
    void add(const PlannedRoute& route, const std::vector<vek::qor::qnt::Property>& extraValues = {});
    /// Adds a line of its own through `places` (a whole flight of many routes) with the line
    /// attributes of `flight` (its name, flight time) and `extraValues`; nothing for a format
    /// without lines.
    void addLine(const PlannedRoute& flight, const std::vector<GeoPosition>& places,
                 const std::vector<vek::qor::qnt::Property>& extraValues = {});
    /// Writes what is held back and closes the file.
    void finish();

private:
    class Impl;
    std::string shownPath_;
    std::unique_ptr<Impl> impl_;
};

/// Writes `route` in `format` to `gdalPath`. The MAVLink formats are written as a mission to fly
/// (see MavlinkExport.h); the others (a file name, or for the vector formats a GDAL virtual file
/// such as "/vsistdout/"): the points carry index, name, kind, motionType, orbitRadius, orbitTime and
/// photoType (null where the planner set none) with longitude, latitude and height as their
/// coordinates; the line runs through the points in order. Throws `std::runtime_error` with
/// GDAL's reason when the format refuses the data or the file.
void writeRoute(const PlannedRoute& route, RouteFormat format, const std::string& gdalPath);

}  // namespace firepoint::tools

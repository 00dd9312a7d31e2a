#pragma once

namespace firepoint::tools {

/// A field name that readers of this program's outputs take for something of their own, and
/// what they take it for. A fire's own attribute of such a name would be read as that: a
/// GeoJSON property `id` as the feature id (two fires with one value fail a copy into a
/// GeoPackage), `X` as the CSV output's own coordinate column, `altitudeMode` as how KML places
/// the point. Compared in any letter case.
struct ReaderFieldName {
    const char* name;
    const char* meaning;
};

inline constexpr ReaderFieldName kReaderFieldNames[] = {
    {"id", "GeoJSON readers take it as the feature id"},
    {"fid", "GeoPackage and GDAL take it as the feature id"},
    {"ogc_fid", "GDAL takes it as the feature id of SQLite and PostgreSQL tables"},
    {"geom", "GeoPackage takes it as the geometry column"},
    {"geometry", "GeoParquet and spatial databases take it as the geometry column"},
    {"the_geom", "spatial databases take it as the geometry column"},
    {"wkb_geometry", "GDAL takes it as the geometry column of spatial databases"},
    {"wkt", "CSV readers take it as the geometry"},
    {"x", "the CSV output's own easting column, which CSV readers take as the position"},
    {"y", "the CSV output's own northing column, which CSV readers take as the position"},
    {"z", "the CSV output's own height column, which CSV readers take as the height"},
    {"ele", "GPX readers take it as the point's elevation"},
    {"time", "GPX readers take it as the point's time"},
    {"type", "GPX readers take it as the point's type, which the GPX output gives by the point's kind"},
    {"sym", "GPX readers take it as the point's symbol, which the GPX output gives by the point's kind"},
    {"route_fid", "GDAL's GPX driver takes it as the route a route point belongs to"},
    {"route_name", "GDAL's GPX driver takes it as the name of a route point's route"},
    {"altitudeMode", "KML readers take it as how the point's height is measured"},
    {"extrude", "KML readers take it as a line drawn down to the ground"},
    {"tessellate", "KML readers take it as a line laid on the ground"},
};

}  // namespace firepoint::tools

#pragma once

#include <set>
#include <string>

namespace firepoint::tools {

/// Puts a KML file as GDAL's KML driver wrote it into the order KML 2.2 wants: every `<Schema>`
/// of the document before its first folder (the driver writes a layer's schema only after that
/// layer's folder when another came first), and declares the fields `integerFields` as "int"
/// (the driver declares 64-bit integers as "string", which readers then take as text). The
/// styles come once, shared, before the schemas (`actpoint`, `waypoint`, `route`, `flight`), and
/// every placemark names its own by a `styleUrl` in place of the style the driver repeats in each.
///
/// The file is read twice and written once beside itself, so that a file of any length needs
/// memory only for its schemas; the rewritten file replaces it. Throws `std::runtime_error`
/// naming `shownPath` when reading or writing fails, the file then as it was.
void putKmlSchemasFirst(const std::string& path, const std::set<std::string>& integerFields,
                        const std::string& shownPath);

}  // namespace firepoint::tools

#pragma once

#include <string>
#include <vector>

#include "export/RouteExport.h"
#include "files/OutputSet.h"

namespace firepoint::tools {

/// Writes the two files GDAL and QGIS read beside a route CSV, so that it opens as points in
/// WGS 84 with its columns' types and without any open option: `NAME.csvt` (the columns' types,
/// "CoordX", "CoordY" and "CoordZ" for X, Y and Z) and `NAME.prj` (the reference system), NAME
/// being `csvPath` without its extension. Each is an output of its own, written whole into its
/// work file and added to `outputs`, the CSV's set. A name longer than its
/// folder's file system allows is left out, and the returned lines say so; the CSV is whole
/// without it. Throws `std::runtime_error` naming the file when one cannot be written.
std::vector<std::string> writeCsvSidecars(const std::string& csvPath, bool withClearance,
                                          const std::vector<ExtraField>& extraFields, OutputSet& outputs);

/// Every file the format of `path` has beside it (`RouteFormatTraits`): a CSV's `.csvt` and
/// `.prj` (see `writeCsvSidecars`), and the `.qml` style QGIS opens a GeoJSON, FlatGeobuf or CSV
/// file with (`NAME.qml`), each added to `outputs`; the returned lines say which were left out.
std::vector<std::string> writeSidecars(RouteFormat format, const std::string& path, bool withClearance,
                                       const std::vector<ExtraField>& extraFields, OutputSet& outputs);

/// Whether the file name of `path` is longer than its folder's file system allows.
bool nameTooLong(const std::string& path);

/// The text of the `.csvt` of a route CSV with these columns.
std::string csvColumnTypes(bool withClearance, const std::vector<ExtraField>& extraFields);

}  // namespace firepoint::tools

#pragma once

#include <gdal.h>

#include <string>

namespace firepoint::tools {

/// What a planner reads from a file somebody else made: an elevation raster or a fire list.
enum class InputKind { Raster, Vector };

/// The short names of the GDAL drivers a planner opens for `kind`, null-terminated, in the form
/// `GDALOpenEx` takes. Drivers that fetch from servers (WMS, WCS, OGC API), run queries or code
/// (OGR VRT, SQLite) or read memory (MEM) are left out.
const char* const* plannerDrivers(InputKind kind);

/// The most columns a fire list may have (GDAL's CSV reader stops at 2000 unless told more).
constexpr int kMaxCsvColumns = 10000;

/// Whether `path` names a file of the local file system, not one of GDAL's own (`/vsizip/`,
/// `/vsicurl/`, ...) or an inline document.
bool isLocalFile(const std::string& path);

/// Whether opening `path` connects to a server: a URL or a GDAL network file system
/// (`/vsicurl/`, `/vsis3/`, ...), also inside an archive path (`/vsizip//vsicurl/...`).
bool isNetworkPath(const std::string& path);

/// What the program says of a network path the user named: that it is read over the network.
std::string networkNotice(const std::string& path);

/// An untrusted source opened, or why it was not.
struct UntrustedOpening {
    GDALDatasetH dataset = nullptr;
    /// Why the source is not opened by a planner at all ("its band 1 is a raw band ..."); empty
    /// when it was not refused (`dataset` null then means GDAL could not open it: its reason is
    /// GDAL's last error).
    std::string refusal;
};

/// Opens `path`, named by the user, read-only with GDAL's safeguards for untrusted files: only
/// `plannerDrivers(kind)`; a local path that is not a regular file or folder (a named pipe, a
/// device), which a planner reading it more than once would hang on or read differently, is
/// refused; a VRT is read first and refused when any source it names is not a file a planner
/// reads, is in memory (`MEM:::`), on the network, a raw band or a derived (pixel function)
/// band, also in VRTs it names in turn. A network path named by the user is opened: a URL is
/// read through `/vsicurl/`. References inside a file never connect.
/// `openOptions` gives the open options for the driver that will open the file (its short
/// name); null for none.
using OpenOptionsFor = const char* const* (*)(const char* driver);
UntrustedOpening openUntrusted(const std::string& path, InputKind kind, OpenOptionsFor openOptions = nullptr);

}  // namespace firepoint::tools

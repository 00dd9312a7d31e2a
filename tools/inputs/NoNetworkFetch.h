#pragma once

namespace firepoint::tools {

/// While it exists, no HTTP request made through GDAL on the creating thread reaches a server:
/// each fails at once. Readers follow links inside files on their own (a GeoJSON "crs" of type
/// "link", a cloud file system's probe of an instance metadata address); a planner in the field
/// must never connect on a file's say-so. Files on `/vsicurl/` read through their own client and
/// are not held back: which paths are opened at all is decided before opening.
class NoNetworkFetch {
public:
    NoNetworkFetch();
    NoNetworkFetch(const NoNetworkFetch&) = delete;
    NoNetworkFetch& operator=(const NoNetworkFetch&) = delete;
    ~NoNetworkFetch();
};

}  // namespace firepoint::tools

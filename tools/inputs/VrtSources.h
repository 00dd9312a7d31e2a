#pragma once

#include <string>

namespace firepoint::tools {

/// Why the VRT `path` (a file, or the XML text itself) must not be opened by a planner, or empty
/// when every band and source in it is one a planner reads: bands made of sources (no raw bands,
/// no derived bands with pixel functions), each source an existing file of a raster driver a
/// planner opens, neither a network path nor a raster in memory; VRTs among the sources are read
/// the same way.
std::string refusedVrtContent(const std::string& path);

}  // namespace firepoint::tools

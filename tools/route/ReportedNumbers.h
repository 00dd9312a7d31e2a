#pragma once

namespace firepoint::tools {

// The figures every output file, index and table reports, each kind of figure in one unit and
// one precision, so that a file, the index beside it and the table agree, and no figure carries
// the binary noise of a float raster's heights (30.0000244140625 for 30 m).

/// A clearance over the terrain (metres), to the centimetre, rounded down: a clearance may only
/// be reported short. A value within a tenth of a millimetre under a whole centimetre is that
/// centimetre: a 32-bit raster's rounding of its heights, not a shortfall anyone flies.
double reportedClearance(double metres);

/// A terrain height (metres), to the centimetre. Lengths and places along a leg are reported as
/// measured: a place along a slope moved by millimetres has another terrain height.
double reportedMetres(double metres);

/// A time (seconds), whole, rounded as the table and the preview round it.
double reportedSeconds(double seconds);

}  // namespace firepoint::tools

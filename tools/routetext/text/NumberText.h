#pragma once

#include <string>

namespace firepoint::tools::text {

// Numbers as route text files carry them. Written with std::to_chars: no locale, no stream, no
// allocation beyond the text appended.

/// The shortest decimal text that reads back as `value` exactly ("0.1", "1e+300", "-0").
void appendShortest(std::string& out, double value);

void appendInteger(std::string& out, long long value);

/// A real as a JSON number a reader takes for a real: the shortest text, with ".0" where it
/// would read as an integer ("30.0", "1e+300"). `value` must be finite.
void appendJsonReal(std::string& out, double value);

/// A coordinate as GDAL's RFC 7946 GeoJSON writer writes it: seven decimals (about 1 cm), then
/// GDAL's trimming of what looks like binary noise (a run of five zeros or nines before the
/// last digit is dropped or rounded up), trailing zeros dropped down to one ("-120.65",
/// "750.0"). Coordinates are written this way, not shortest, so that a batch file reads back
/// as the file of one route written through OGR does. `value` must be finite.
void appendSevenDecimalCoordinate(std::string& out, double value);

/// A real as a CSV cell: the shortest text, and a cell that reads as an integer exactly where
/// GDAL's CSV writer (fifteen significant digits) writes one, so that a reader guessing column
/// types from the cells guesses the same types.
void appendCsvReal(std::string& out, double value);

/// The X, Y and Z cells of a CSV point, separated by commas: the shortest texts, a cell that
/// reads as an integer where GDAL's CSV writer writes one (X and Y both whole numbers, Z a whole
/// number).
void appendCsvPosition(std::string& out, double x, double y, double z);

}  // namespace firepoint::tools::text

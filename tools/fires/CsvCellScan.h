#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fires/ColumnTypeGuess.h"

namespace firepoint::tools {

/// What one reading of a CSV file's cells says of its columns: how many rows it holds and, for
/// each column whose type is guessed, the guess from all its cells.
struct CsvCells {
    std::size_t rows = 0;
    /// One for each field, in the layer's order; only the guessed fields' are filled.
    std::vector<ColumnTypeGuess> guesses;
    /// Whether the field has any cell that is not empty.
    std::vector<bool> anyCell;
};

struct CsvCellScan {
    /// The file as the user named it.
    std::string path;
    /// The layer's field names, as GDAL's CSV driver made them from the header.
    std::vector<std::string> fieldNames;
    /// The fields whose cells are guessed.
    std::vector<bool> guessed;
    unsigned threads = 1;
    /// The least a piece holds; a smaller file is one piece. Tests cut small files finer.
    std::size_t pieceBytes = std::size_t{1} << 20;
};

/// Reads the cells of a CSV file in pieces, one thread a piece, with GDAL's own CSV line reader,
/// so that a list of a million rows costs a fraction of a second before its planning starts,
/// not the seconds of reading it feature by feature through the driver.
///
/// Pieces start at line starts, which are row starts only while no cell holds a line break; the
/// rows and cells are the driver's only where every condition holds that makes the driver's
/// reading plain: a local regular file, a header that names `fieldNames` one for one under
/// exactly one of the delimiters the driver detects, no line longer than its limit, no read
/// error and no cell holding a line break. Empty where any of them fails, and the caller reads
/// the file through the driver, which then reports whatever is wrong with it by its row.
std::optional<CsvCells> scanCsvCells(const CsvCellScan& scan);

}  // namespace firepoint::tools

#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "files/OutputFile.h"

namespace firepoint::tools {

/// A CSV file of rows added one at a time (a run's index beside the files it wrote), which
/// appears whole or not at all like every output: rows go to the work file as they come, so a
/// table of any length needs no memory, and `commit` puts it in place.
///
/// Cells are quoted as RFC 4180 has it where they hold a comma, a quote, a line break or space at
/// either end; every other cell is written as it is.
class CsvTable {
public:
    /// Creates the work file of `path` and writes the header `columns`; throws
    /// `std::runtime_error` naming `path` when it cannot.
    CsvTable(const std::string& path, const std::vector<std::string>& columns);
    CsvTable(const CsvTable&) = delete;
    CsvTable& operator=(const CsvTable&) = delete;
    ~CsvTable();

    const std::string& path() const noexcept { return file_.path(); }

    /// Appends one row of as many cells as the header has columns; throws `std::runtime_error`
    /// when the row does not fit the header or cannot be written.
    void addRow(const std::vector<std::string>& cells);

    /// Closes the file and puts it in place; throws `std::runtime_error` naming the file with
    /// the reason.
    void commit();
    /// All of `commit` that can fail before the table is put in place (`OutputFile::prepare`),
    /// so that it can be readied with the outputs it belongs with; no row can be added after it.
    void prepare();

private:
    void writeRow(const std::vector<std::string>& cells);

    OutputFile file_;
    std::FILE* stream_ = nullptr;
    std::size_t columns_;
};

/// `cell` as a CSV cell: quoted, with its quotes doubled, where it needs to be.
std::string csvCell(const std::string& cell);

}  // namespace firepoint::tools

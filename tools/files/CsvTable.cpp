#include "files/CsvTable.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace firepoint::tools {

std::string csvCell(const std::string& cell) {
    const bool quoted = cell.find_first_of(",\"\r\n") != std::string::npos ||
                        (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
    if (!quoted) return cell;
    std::string text = "\"";
    for (char c : cell) {
        // The cell 5" pipe is written as "5"" pipe".
        if (c == '"') text += '"';
        text += c;
    }
    return text + '"';
}

CsvTable::CsvTable(const std::string& path, const std::vector<std::string>& columns)
        : file_(path), columns_(columns.size()) {
    stream_ = std::fopen(file_.workPath().c_str(), "wb");
    if (stream_ == nullptr) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    writeRow(columns);
}

CsvTable::~CsvTable() {
    // Runs before file_ is destroyed, so the stream is closed by the time the work folder is
    // removed.
    if (stream_ != nullptr) std::fclose(stream_);
}

void CsvTable::writeRow(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += ',';
        line += csvCell(cells[i]);
    }
    line += '\n';
    // Success may mean only that the row is buffered; a full disk can first show when the stream
    // is closed.
    if (std::fwrite(line.data(), 1, line.size(), stream_) != line.size())
        throw std::runtime_error("cannot write " + file_.path() + ": " + std::strerror(errno));
}

void CsvTable::addRow(const std::vector<std::string>& cells) {
    if (cells.size() != columns_) {
        throw std::logic_error("a row of " + std::to_string(cells.size()) + " cells for the " +
                               std::to_string(columns_) + " columns of " + file_.path());
    }
    writeRow(cells);
}

void CsvTable::prepare() {
    if (stream_ != nullptr) {
        std::FILE* stream = stream_;
        stream_ = nullptr;
        if (std::fclose(stream) != 0)
            throw std::runtime_error("cannot write " + file_.path() + ": " + std::strerror(errno));
    }
    file_.prepare();
}

void CsvTable::commit() {
    prepare();
    file_.commit();
}

}  // namespace firepoint::tools

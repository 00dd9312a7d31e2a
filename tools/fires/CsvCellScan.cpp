#include "fires/CsvCellScan.h"

#include "files/SignalCleanup.h"
#include "inputs/UntrustedInput.h"

#include <cpl_conv.h>
#include <cpl_csv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace firepoint::tools {
namespace {

// The delimiters GDAL's CSV driver detects from a header line.
constexpr char kDelimiters[] = {',', ';', '\t', ' ', '|'};

// GDAL's CSV driver refuses a line longer than this unless told otherwise.
constexpr int kDriverMaxLineSize = 10000000;

// Where a piece is read to when it is the last: whatever the file holds by then, as the driver
// would read it.
constexpr vsi_l_offset kToTheEnd = std::numeric_limits<vsi_l_offset>::max();

struct FileCloser {
    void operator()(VSILFILE* file) const { VSIFCloseL(file); }
};
using File = std::unique_ptr<VSILFILE, FileCloser>;

struct TokensFree {
    void operator()(char** tokens) const { CSLDestroy(tokens); }
};
using Tokens = std::unique_ptr<char*, TokensFree>;

// The line limit as the driver takes it; 0 means none, to both.
std::size_t driverMaxLineSize() {
    const int size = std::atoi(CPLGetConfigOption("OGR_CSV_MAX_LINE_SIZE", std::to_string(kDriverMaxLineSize).c_str()));
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// One record, read as the driver reads its records: quotes honoured, delimiters not merged, a
// byte order mark skipped. Null at the end of the file or on a failure.
Tokens readRecord(VSILFILE* file, std::size_t maxLineSize, const char* delimiter) {
    return Tokens(CSVReadParseLine3L(file, maxLineSize, delimiter, true, false, false, true));
}

bool namesTheFields(char** tokens, const std::vector<std::string>& fieldNames) {
    if (tokens == nullptr || CSLCount(tokens) != static_cast<int>(fieldNames.size())) return false;
    for (std::size_t field = 0; field < fieldNames.size(); ++field) {
        if (fieldNames[field] != tokens[field]) return false;
    }
    return true;
}

// The first line start at or after `offset`: just after a line end, or the end of the file.
// Line ends are CR and LF alone or paired; a start between the two of a pair reads as one
// empty line more, which the driver and these pieces skip alike. Empty when no line ends within
// the driver's line limit: the driver refuses that line, and its reading says where.
std::optional<vsi_l_offset> lineStartFrom(VSILFILE* file, vsi_l_offset offset, vsi_l_offset fileSize,
                                          std::size_t maxLineSize) {
    if (VSIFSeekL(file, offset - 1, SEEK_SET) != 0) return std::nullopt;
    char buffer[65536];
    vsi_l_offset at = offset - 1;
    for (;;) {
        const std::size_t read = VSIFReadL(buffer, 1, sizeof buffer, file);
        if (read == 0) return fileSize;
        for (std::size_t i = 0; i < read; ++i) {
            if (buffer[i] == '\n' || buffer[i] == '\r') return at + i + 1;
        }
        at += read;
        if (maxLineSize > 0 && at - offset > maxLineSize) return std::nullopt;
    }
}

struct Piece {
    vsi_l_offset start = 0;
    vsi_l_offset end = 0;
    bool plain = true;
    CsvCells cells;
};

// The rows that start in [piece.start, piece.end).
void readPiece(const CsvCellScan& scan, const char* delimiter, std::size_t maxLineSize, Piece& piece) noexcept {
    // The driver's own reading tells what went wrong, by its row; here a failure only says that
    // this reading is not the driver's.
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    CPLErrorReset();
    try {
        const File file(VSIFOpenL(scan.path.c_str(), "rb"));
        piece.plain = file != nullptr && VSIFSeekL(file.get(), piece.start, SEEK_SET) == 0;
        const std::size_t fields = scan.fieldNames.size();
        piece.cells.guesses.resize(fields);
        piece.cells.anyCell.assign(fields, false);
        while (piece.plain && VSIFTellL(file.get()) < piece.end) {
            const Tokens tokens = readRecord(file.get(), maxLineSize, delimiter);
            if (!tokens) {
                piece.plain = CPLGetLastErrorType() != CE_Failure;
                break;
            }
            // A line without a cell is no row to the driver.
            if (tokens.get()[0] == nullptr) continue;
            ++piece.cells.rows;
            for (std::size_t field = 0; tokens.get()[field] != nullptr; ++field) {
                const char* cell = tokens.get()[field];
                // A record of several lines: where they were cut into pieces may be inside it.
                if (std::strpbrk(cell, "\r\n") != nullptr) {
                    piece.plain = false;
                    break;
                }
                if (field >= fields || !scan.guessed[field] || cell[0] == '\0') continue;
                piece.cells.guesses[field].add(cell);
                piece.cells.anyCell[field] = true;
            }
        }
    } catch (...) {
        piece.plain = false;
    }
}

bool isLocalRegularFile(const std::string& path) {
    if (!isLocalFile(path)) return false;
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::optional<CsvCells> scanCsvCells(const CsvCellScan& scan) {
    if (!isLocalRegularFile(scan.path) || scan.guessed.size() != scan.fieldNames.size()) return std::nullopt;
    const std::size_t maxLineSize = driverMaxLineSize();
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    const File file(VSIFOpenL(scan.path.c_str(), "rb"));
    if (!file) return std::nullopt;

    // The header: the one delimiter under which it names the fields, and where the rows start.
    char delimiter[2] = {};
    vsi_l_offset rowsStart = 0;
    for (const char candidate : kDelimiters) {
        const char text[2] = {candidate, '\0'};
        if (VSIFSeekL(file.get(), 0, SEEK_SET) != 0) return std::nullopt;
        const Tokens header = readRecord(file.get(), maxLineSize, text);
        if (!namesTheFields(header.get(), scan.fieldNames)) continue;
        if (delimiter[0] != '\0') return std::nullopt;
        delimiter[0] = candidate;
        rowsStart = VSIFTellL(file.get());
    }
    if (delimiter[0] == '\0') return std::nullopt;
    if (VSIFSeekL(file.get(), 0, SEEK_END) != 0) return std::nullopt;
    const vsi_l_offset fileSize = VSIFTellL(file.get());

    const vsi_l_offset rowBytes = fileSize > rowsStart ? fileSize - rowsStart : 0;
    const std::size_t pieceBytes = std::max<std::size_t>(scan.pieceBytes, 1);
    const std::size_t count =
        static_cast<std::size_t>(std::clamp<vsi_l_offset>(rowBytes / pieceBytes, 1, std::max(scan.threads, 1u)));
    std::vector<Piece> pieces(count);
    pieces.front().start = rowsStart;
    for (std::size_t i = 1; i < count; ++i) {
        const vsi_l_offset cut = rowsStart + rowBytes / count * i;
        const std::optional<vsi_l_offset> start = lineStartFrom(file.get(), cut, fileSize, maxLineSize);
        if (!start) return std::nullopt;
        pieces[i].start = std::max(pieces[i - 1].start, *start);
        pieces[i - 1].end = pieces[i].start;
    }
    pieces.back().end = kToTheEnd;

    std::vector<std::thread> helpers;
    helpers.reserve(count - 1);
    std::vector<Piece*> readHere;
    readHere.reserve(count);
    readHere.push_back(&pieces.front());
    {
        // Signals from outside stay with this thread, whose cleanup then runs at once.
        const OutsideSignalsHeld held;
        for (std::size_t i = 1; i < count; ++i) {
            try {
                helpers.emplace_back(readPiece, std::cref(scan), delimiter, maxLineSize, std::ref(pieces[i]));
            } catch (const std::system_error&) {
                // No thread to be had: the piece is read here, only later.
                readHere.push_back(&pieces[i]);
            }
        }
    }
    for (Piece* piece : readHere) readPiece(scan, delimiter, maxLineSize, *piece);
    for (std::thread& helper : helpers) helper.join();

    CsvCells cells;
    cells.guesses.resize(scan.fieldNames.size());
    cells.anyCell.assign(scan.fieldNames.size(), false);
    for (const Piece& piece : pieces) {
        if (!piece.plain) return std::nullopt;
        cells.rows += piece.cells.rows;
        for (std::size_t field = 0; field < cells.guesses.size(); ++field) {
            cells.guesses[field].merge(piece.cells.guesses[field]);
            if (piece.cells.anyCell[field]) cells.anyCell[field] = true;
        }
    }
    return cells;
}

}  // namespace firepoint::tools

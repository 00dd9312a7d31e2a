// Arbitrary bytes as a CSV fire list: read in pieces on several threads, it must give the rows
// and the column kinds that GDAL's CSV driver gives reading it whole, or decline.
//
// The first byte chooses the piece size (1 to 16 bytes, so that cuts fall everywhere) and the
// threads (1 to 4); the rest is the file. A reading in pieces that differs from the driver's,
// a crash or a sanitizer report is a fault; declining is always allowed.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fires/ColumnTypeGuess.h"
#include "fires/CsvCellScan.h"

namespace {

using firepoint::tools::ColumnTypeGuess;
using Kind = vek::qor::qnt::Property::Kind;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "CSV piece reading fault: %s\n", what.c_str());
    std::abort();
}

const std::string& listPath() {
    static const std::string path = [] {
        const char* directory = std::getenv("TMPDIR");
        return std::string(directory != nullptr ? directory : "/tmp") + "/firepoint-csv-fuzz-" +
               std::to_string(getpid()) + ".csv";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t pieceBytes = 1 + (data[0] & 0x0f);
    const unsigned threads = 1 + ((data[0] >> 4) & 0x03);
    const std::string& path = listPath();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    const char* const drivers[] = {"CSV", nullptr};
    const char* const options[] = {"AUTODETECT_TYPE=NO", "EMPTY_STRING_AS_NULL=YES", "KEEP_GEOM_COLUMNS=YES", nullptr};
    GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers, options);
    if (dataset == nullptr) return 0;
    if (dataset->GetLayerCount() != 1 || dataset->GetLayer(0)->GetLayerDefn()->GetGeomFieldCount() != 0) {
        GDALClose(dataset);
        return 0;
    }
    OGRLayer* layer = dataset->GetLayer(0);
    const OGRFeatureDefn* definition = layer->GetLayerDefn();
    firepoint::tools::CsvCellScan scan;
    scan.path = path;
    scan.threads = threads;
    scan.pieceBytes = pieceBytes;
    for (int field = 0; field < definition->GetFieldCount(); ++field) {
        scan.fieldNames.emplace_back(definition->GetFieldDefn(field)->GetNameRef());
        scan.guessed.push_back(definition->GetFieldDefn(field)->GetType() == OFTString);
    }
    std::size_t rows = 0;
    std::vector<ColumnTypeGuess> guesses(scan.fieldNames.size());
    std::vector<bool> any(scan.fieldNames.size(), false);
    bool lineBreak = false;
    for (auto& feature : *layer) {
        ++rows;
        for (int field = 0; field < definition->GetFieldCount(); ++field) {
            if (!scan.guessed[field] || !feature->IsFieldSetAndNotNull(field)) continue;
            const std::string cell = feature->GetFieldAsString(field);
            if (cell.find_first_of("\r\n") != std::string::npos) lineBreak = true;
            guesses[field].add(cell);
            any[field] = true;
        }
    }
    const bool driverFailed = CPLGetLastErrorType() == CE_Failure;
    GDALClose(dataset);
    CPLErrorReset();

    const std::optional<firepoint::tools::CsvCells> cells = firepoint::tools::scanCsvCells(scan);
    if (!cells) return 0;
    // A list the driver refuses or reports as damaged is read through it, never in pieces.
    if (lineBreak) fault("a cell holding a line break was read in pieces");
    if (driverFailed) fault("a list the driver failed on was read in pieces");
    if (cells->rows != rows)
        fault("rows " + std::to_string(cells->rows) + " in pieces, " + std::to_string(rows) + " by the driver");
    for (std::size_t field = 0; field < guesses.size(); ++field) {
        if (!scan.guessed[field]) continue;
        const Kind driverKind = any[field] ? guesses[field].kind() : Kind::None;
        const Kind pieceKind = cells->anyCell[field] ? cells->guesses[field].kind() : Kind::None;
        if (driverKind != pieceKind) fault("column " + scan.fieldNames[field] + " of another kind in pieces");
    }
    return 0;
}

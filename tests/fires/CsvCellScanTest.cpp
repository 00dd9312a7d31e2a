// A CSV read in pieces on many threads gives the rows and column kinds GDAL's CSV driver gives
// reading it whole, or declines, so that the driver reads it.
#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fires/CsvCellScan.h"
#include "fires/CsvTypeFile.h"
#include "fires/FireReader.h"

namespace firepoint::tools {
namespace {

using Kind = vek::qor::qnt::Property::Kind;

std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// What the driver reads, feature by feature, opened as the fire reader opens a CSV.
struct DriverReading {
    std::vector<std::string> names;
    std::size_t rows = 0;
    std::vector<Kind> kinds;
};

DriverReading readThroughDriver(const std::string& path) {
    GDALAllRegister();
    const char* const drivers[] = {"CSV", nullptr};
    const char* const options[] = {"AUTODETECT_TYPE=NO", "EMPTY_STRING_AS_NULL=YES", "KEEP_GEOM_COLUMNS=YES", nullptr};
    GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR, drivers, options);
    DriverReading reading;
    if (dataset == nullptr) return reading;
    OGRLayer* layer = dataset->GetLayer(0);
    const OGRFeatureDefn* definition = layer->GetLayerDefn();
    for (int field = 0; field < definition->GetFieldCount(); ++field)
        reading.names.emplace_back(definition->GetFieldDefn(field)->GetNameRef());
    std::vector<ColumnTypeGuess> guesses(reading.names.size());
    std::vector<bool> any(reading.names.size(), false);
    for (auto& feature : *layer) {
        ++reading.rows;
        for (int field = 0; field < definition->GetFieldCount(); ++field) {
            if (!feature->IsFieldSetAndNotNull(field)) continue;
            guesses[field].add(feature->GetFieldAsString(field));
            any[field] = true;
        }
    }
    for (std::size_t field = 0; field < guesses.size(); ++field)
        reading.kinds.push_back(any[field] ? guesses[field].kind() : Kind::None);
    GDALClose(dataset);
    return reading;
}

std::optional<CsvCells> scanInPieces(const std::string& path, const std::vector<std::string>& names,
                                     std::size_t pieceBytes, unsigned threads) {
    CsvCellScan scan;
    scan.path = path;
    scan.fieldNames = names;
    scan.guessed.assign(names.size(), true);
    scan.threads = threads;
    scan.pieceBytes = pieceBytes;
    return scanCsvCells(scan);
}

struct ListCase {
    const char* what;
    const char* text;
    // Whether the pieces may read it; where not, the driver's reading decides.
    bool inPieces;
};

const ListCase kLists[] = {
    {"plain", "lat,lon,frp,sat\n38.7,-120.6,12,N\n38.8,-120.5,3.5,A\n38.9,-120.4,7,N\n38.1,-120.3,1e3,N\n", true},
    {"quoted delimiters and doubled quotes",
     "lat,lon,name,code\n38.7,-120.6,\"Smith, \"\"Jo\"\"\",\"0042\"\n38.8,-120.5,\"a,b,c\",17\n"
     "38.9,-120.4,plain,\"18\"\n38.6,-120.1,\"\",19\n",
     true},
    {"CRLF, empty lines and no last line end", "lat,lon,n\r\n38.7,-120.6,1\r\n\r\n\r\n38.8,-120.5,2\r\n38.9,-120.4,3",
     true},
    {"lone CR and LF CR line ends", "lat,lon,n\r38.7,-120.6,1\r38.8,-120.5,2\n\r38.9,-120.4,3\n\r\n\r", true},
    {"byte order mark", "\xEF\xBB\xBFlat,lon,n\n38.7,-120.6,1\n38.8,-120.5,x\n", true},
    {"semicolons", "lat;lon;n;name\n38.7;-120.6;1;a,b\n38.8;-120.5;2;c\n38.9;-120.4;3;d\n", true},
    {"tabs", "lat\tlon\tn\n38.7\t-120.6\t1\n38.8\t-120.5\t2\n", true},
    {"rows short and long", "lat,lon,n,m\n38.7,-120.6\n38.8,-120.5,2,3,4,5\n38.9,-120.4,,\n38.5,-120.1,7\n", true},
    {"kind decided by the last row", "lat,lon,n\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,three\n", true},
    {"header only", "lat,lon,n\n", true},
    // A quote that swallows the lines after it: cut into pieces, a piece may start inside it.
    {"a cell of several lines", "lat,lon,name\n38.7,-120.6,\"first\nsecond\"\n38.8,-120.5,c\n38.9,-120.4,d\n", false},
    {"an unclosed quote", "lat,lon,name\n38.7,-120.6,\"open\n38.8,-120.5,c\n38.9,-120.4,d\n", false},
    // The driver takes a first row of numbers for data, not for a header.
    {"no header", "38.7,-120.6,1\n38.8,-120.5,2\n", false},
    // The driver trims the names; the header then does not name them one for one.
    {"spaced header", "lat , lon,n\n38.7,-120.6,1\n", false},
};

TEST(CsvCellScan, ReadsInAnyPiecesWhatTheDriverReadsWhole) {
    int file = 0;
    for (const ListCase& list : kLists) {
        SCOPED_TRACE(list.what);
        const std::string path = writeText("scan-" + std::to_string(file++) + ".csv", list.text);
        const DriverReading driver = readThroughDriver(path);
        ASSERT_FALSE(driver.names.empty());
        // From one piece to a piece a byte, so that cuts fall inside cells, quotes and line-end pairs.
        for (const std::size_t pieceBytes : {std::size_t{1} << 20, std::size_t{7}, std::size_t{3}, std::size_t{1}}) {
            for (const unsigned threads : {1u, 2u, 5u, 16u}) {
                SCOPED_TRACE(std::to_string(pieceBytes) + " bytes a piece, " + std::to_string(threads) + " threads");
                const std::optional<CsvCells> cells = scanInPieces(path, driver.names, pieceBytes, threads);
                if (!list.inPieces) {
                    EXPECT_FALSE(cells.has_value());
                    continue;
                }
                ASSERT_TRUE(cells.has_value());
                EXPECT_EQ(cells->rows, driver.rows);
                for (std::size_t field = 0; field < driver.names.size(); ++field) {
                    SCOPED_TRACE(driver.names[field]);
                    EXPECT_EQ(cells->anyCell[field] ? cells->guesses[field].kind() : Kind::None, driver.kinds[field]);
                }
            }
        }
    }
}

TEST(CsvCellScan, DeclinesWhatItCannotReadAsTheDriverDoes) {
    const std::string path = writeText("scan-declined.csv", "lat,lon,n\n38.7,-120.6,1\n38.8,-120.5,2\n");
    // Names the header does not give, one field too many.
    EXPECT_FALSE(scanInPieces(path, {"lat", "lon", "m"}, 4, 3).has_value());
    EXPECT_FALSE(scanInPieces(path, {"lat", "lon", "n", "m"}, 4, 3).has_value());
    // Not a local file: seeking inside an archive or over the network reads it again and again.
    EXPECT_FALSE(scanInPieces("/vsigzip/" + path, {"lat", "lon", "n"}, 4, 3).has_value());
    EXPECT_FALSE(scanInPieces(::testing::TempDir(), {"lat", "lon", "n"}, 4, 3).has_value());
    // A line over the driver's limit: the driver's reading reports it, by its row.
    const std::string wide = writeText("scan-wide.csv", "lat,lon,n\n38.7,-120.6," + std::string(200, '7') + "\n");
    CPLSetConfigOption("OGR_CSV_MAX_LINE_SIZE", "100");
    const std::optional<CsvCells> overLimit = scanInPieces(wide, {"lat", "lon", "n"}, 1 << 20, 1);
    const std::optional<CsvCells> overLimitInPieces = scanInPieces(wide, {"lat", "lon", "n"}, 8, 4);
    CPLSetConfigOption("OGR_CSV_MAX_LINE_SIZE", nullptr);
    EXPECT_FALSE(overLimit.has_value());
    EXPECT_FALSE(overLimitInPieces.has_value());
    EXPECT_TRUE(scanInPieces(wide, {"lat", "lon", "n"}, 1 << 20, 1).has_value());
}

TEST(CsvTypeFile, TellsTheColumnsDeclaredText) {
    const std::string path = writeText("typed.csv", "a,b,c,d,e\n1,2,3,4,5\n");
    writeText("typed.csvt", "String,Integer,\"String(12)\",String (4.2),Real\n");
    EXPECT_EQ(typeFileDeclaresText(path), (std::vector<bool>{true, false, true, true, false}));
    EXPECT_EQ(typeFileDeclaresText(writeText("untyped.csv", "a\n1\n")), std::vector<bool>{});
}

// The reader takes a column its type file declares text as text, whatever its cells look like,
// and reads a list whose columns are all declared without a reading of its own beforehand; a
// quote that swallowed lines in a declared column is still the list's damage.
TEST(CsvTypeFile, DeclaredColumnsKeepTheirTypes) {
    const std::string path = writeText("declared.csv", "lat,lon,code,n\n38.7,-120.6,0042,7\n38.8,-120.5,17,8\n");
    writeText("declared.csvt", "Real,Real,String\n");
    {
        FireReader reader(path, 4);
        ASSERT_EQ(reader.columns().size(), 4u);
        EXPECT_EQ(reader.columns()[2].kind, Kind::String);
        // Not declared: guessed from its cells.
        EXPECT_EQ(reader.columns()[3].kind, Kind::Integer);
        EXPECT_EQ(reader.count(), std::optional<std::size_t>(2));
    }
    writeText("declared.csvt", "Real,Real,String,Integer\n");
    {
        FireReader reader(path, 4);
        EXPECT_EQ(reader.columns()[2].kind, Kind::String);
        EXPECT_EQ(reader.columns()[3].kind, Kind::Integer);
        EXPECT_FALSE(reader.count().has_value());
        FireReader::RecordMaker maker(reader);
        std::size_t fires = 0;
        for (FireFeature feature; reader.next(feature);) {
            const FireRecord fire = maker.make(feature);
            ASSERT_TRUE(fire.problem.empty()) << fire.problem;
            EXPECT_EQ(fire.attributes[2].second.kind(), Kind::String);
            EXPECT_EQ(std::string(fire.attributes[2].second.getAsString()), fires == 0 ? "0042" : "17");
            ++fires;
        }
        EXPECT_EQ(fires, 2u);
    }
    const std::string swallowing = writeText(
        "declared-swallowing.csv", "lat,lon,code,n\n38.7,-120.6,\"0042,7\n38.8,-120.5,17,8\n38.9,-120.4,1,2\n");
    writeText("declared-swallowing.csvt", "Real,Real,String,Integer\n");
    FireReader reader(swallowing, 4);
    std::string damage;
    try {
        for (FireFeature feature; reader.next(feature);) {
        }
    } catch (const FireListDamaged& error) {
        damage = error.what();
    }
    EXPECT_NE(damage.find("row 1: column \"code\" holds a line break"), std::string::npos) << damage;
    EXPECT_NE(damage.find("; 0 fires were read"), std::string::npos) << damage;
}

}  // namespace
}  // namespace firepoint::tools

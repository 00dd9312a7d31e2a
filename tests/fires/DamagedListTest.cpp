// Fire lists that would lose fires without a word: damaged files, cells that swallow the lines
// after them, lists that change between their readings. Each is an error naming the file, the
// row and how many fires were read of how many the file holds.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fires/FireReader.h"

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;

// A folder of this process's own: suites of other builds run beside it with the same names.
const std::string& scratchFolder() {
    static const std::string folder = [] {
        std::string pattern = ::testing::TempDir() + "damaged-list-XXXXXX";
        return std::string(mkdtemp(pattern.data())) + "/";
    }();
    return folder;
}

std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = scratchFolder() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// `count` points in a layer "fires" of `driver`, with an id column.
std::string writePoints(const std::string& name, const char* driver, int count, char** creationOptions = nullptr) {
    GDALAllRegister();
    const std::string path = scratchFolder() + name;
    std::error_code ignored;
    fs::remove(path, ignored);
    GDALDataset* dataset =
        GetGDALDriverManager()->GetDriverByName(driver)->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    EXPECT_NE(dataset, nullptr) << path;
    if (dataset == nullptr) return path;
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    OGRLayer* layer = dataset->CreateLayer("fires", &wgs84, wkbPoint, creationOptions);
    OGRFieldDefn id("id", OFTInteger);
    layer->CreateField(&id);
    OGRFieldDefn note("note", OFTString);
    layer->CreateField(&note);
    dataset->StartTransaction();
    for (int i = 0; i < count; ++i) {
        OGRFeature feature(layer->GetLayerDefn());
        feature.SetField("id", i);
        feature.SetField("note", "a fire seen from orbit, confidence nominal");
        OGRPoint point(-120.6 + i * 1e-5, 38.5 + i * 1e-5);
        feature.SetGeometry(&point);
        EXPECT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
    dataset->CommitTransaction();
    GDALClose(dataset);
    return path;
}

// Reads every feature; the message of the error that stopped it, or empty.
std::string readAll(FireReader& reader) {
    try {
        FireReader::RecordMaker maker(reader);
        FireFeature feature;
        while (reader.next(feature)) maker.make(feature);
    } catch (const FireListDamaged& error) {
        return error.what();
    }
    return std::string();
}

void overwrite(const std::string& path, std::uintmax_t offset, std::size_t length) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file << std::string(length, '\xff');
}

TEST(DamagedList, StopsWithTheFileTheRowAndTheCount) {
    struct Case {
        const char* what;
        std::function<std::string()> make;  // writes the list, returns its path
        std::vector<std::string> phrases;   // each in the error; "@" stands for the path
    };
    std::string rows = "latitude,longitude,name\n";
    for (int i = 0; i < 6; ++i) rows += "38.7" + std::to_string(i) + ",-120.6" + std::to_string(i) + ",fire\n";
    std::string stray = rows;
    stray.replace(stray.find("fire\n"), 5, "fire \"seen\n");
    // clang-format off
    const Case cases[] = {
        {"a GeoPackage with a damaged page",
         [] {
             char* noIndex[] = {const_cast<char*>("SPATIAL_INDEX=NO"), nullptr};
             const std::string path = writePoints("damaged.gpkg", "GPKG", 10000, noIndex);
             const std::uintmax_t pages = fs::file_size(path) / 4096;
             overwrite(path, pages / 2 * 4096, 4096);
             return path;
         },
         {"cannot read fires from @: row ", "malformed", " of its 10000 fires were read"}},
        {"a shapefile whose .dbf is cut short",
         [] {
             const std::string path = writePoints("short.shp", "ESRI Shapefile", 1000);
             const std::string dbf = path.substr(0, path.size() - 4) + ".dbf";
             fs::resize_file(dbf, fs::file_size(dbf) / 3);
             return path;
         },
         {"cannot read fires from @: row ", "DBF", " of its 1000 fires were read"}},
        {"a CSV cell over 10 MB",
         [] { return writeText("long-cell.csv", "latitude,longitude,name\n38.72,-120.65,a\n38.73,-120.64," +
                                                    std::string(11 * 1024 * 1024, 'x') + "\n38.74,-120.63,c\n"); },
         {"cannot read fires from @: row 2: Maximum number of characters allowed reached"}},
        {"a stray quote in a CSV text cell", [&] { return writeText("stray.csv", stray); },
         {"cannot read fires from @: row 1: column \"name\" holds a line break: a quote opened in it swallowed"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.make();
        std::string message;
        try {
            FireReader reader(path);
            message = readAll(reader);
        } catch (const FireListDamaged& error) {
            message = error.what();
        }
        ASSERT_FALSE(message.empty()) << "read whole";
        for (std::string phrase : c.phrases) {
            if (const auto at = phrase.find('@'); at != std::string::npos) phrase.replace(at, 1, path);
            EXPECT_NE(message.find(phrase), std::string::npos) << message;
        }
    }
}

TEST(DamagedList, AListThatChangesBetweenItsReadingsIsAnError) {
    // Longer than GDAL keeps of a file's start, so that the second reading reads the disk again.
    std::string head = "latitude,longitude,frp\n";
    for (int i = 0; i < 5000; ++i) head += "38.72,-120.65,12\n";
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // the file as the second reading finds it
        const char* phrase;
    };
    const Case cases[] = {
        {"rows appended", head, head + "38.73,-120.64,hot\n",
         "changed while it was read: layer changing0 holds more than the 5000 fires it held when it was opened"},
        {"a cell rewritten in place", head + "38.73,-120.64,13\n", head + "38.73,-120.64,ab\n",
         "changed while it was read: row 5001, column frp holds \"ab\", which its first reading did not find there"},
        {"rows cut off", head + "38.73,-120.64,13\n", head,
         "layer changing2 ends after 5000 of the 5001 fires it holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "changing" + std::to_string(&c - cases) + ".csv";
        const std::string path = writeText(name, c.before);
        FireReader reader(path);
        writeText(name, c.after);
        const std::string message = readAll(reader);
        EXPECT_NE(message.find(c.phrase), std::string::npos) << message;
    }
}

TEST(DamagedList, AWholeListReadsToItsEnd) {
    const std::string path = writePoints("whole.gpkg", "GPKG", 500);
    FireReader reader(path);
    EXPECT_EQ(readAll(reader), "");
}

}  // namespace
}  // namespace firepoint::tools

// A GeoPackage filled through SQLite directly must be the GeoPackage OGR's own writer makes of the
// same routes: the same rows byte for byte, the same spatial index, a file GIS tools accept.
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BatchRoutes.h"
#include "ScratchFiles.h"
#include "VectorFileReader.h"
#include "export/GeoPackageBatchWriter.h"
#include "export/RouteExport.h"

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;
using testing::batchRoute;
using testing::batchValues;
using testing::kBatchFields;

// SQLite refuses to close a connection that still has open statements, so the query functions
// below finalize theirs before they return. Closing null does nothing.
struct DatabaseCloser {
    void operator()(sqlite3* database) const { sqlite3_close(database); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

// Read-only mode keeps SQLite from creating a file that is not there. A failed open still yields a
// handle, unless memory ran out, so the closer owns it and the failure shows when the first query
// is prepared.
Database openDatabase(const fs::path& path) {
    sqlite3* database = nullptr;
    sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    return Database(database);
}

// Every value of every row a query returns, each with its SQLite type, reals by their bits.
std::vector<std::string> queryRows(sqlite3* database, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    // A failed prepare leaves the statement null: the test is marked as failed, the loop is
    // skipped, finalizing null does nothing, and the caller gets no rows.
    EXPECT_EQ(sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(database);
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            // Read before the value, because reading an integer as bytes converts it to text and
            // its type is then undefined. The type code is part of the row's text: the integer 42
            // gives "1:42|" and a null "5:|", so a number stored as text cannot pass for the
            // number.
            const int type = sqlite3_column_type(statement, column);
            row += std::to_string(type) + ":";
            if (type == SQLITE_FLOAT) {
                const double value = sqlite3_column_double(statement, column);
                // The bits show a difference in the last place that a printed number could round
                // away.
                std::uint64_t bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                row += std::to_string(bits);
            } else if (type != SQLITE_NULL) {
                // The bytes come first and their count after, since the count is that of the
                // converted value. An empty blob comes back as a null pointer, and the explicit
                // length keeps texts with a NUL byte whole.
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
                row.append(bytes == nullptr ? "" : bytes,
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
            }
            row += '|';
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

// Like queryRows, but with numbers for comparing within a tolerance. A null becomes NaN, so that
// each column keeps its place in the row.
std::vector<std::vector<double>> queryReals(sqlite3* database, const std::string& sql) {
    std::vector<std::vector<double>> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<double>& row = rows.emplace_back();
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            row.push_back(sqlite3_column_type(statement, column) == SQLITE_NULL
                              ? std::nan("")
                              : sqlite3_column_double(statement, column));
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

// Reads both files through OGR in step, layer by layer and feature by feature, to show that a GDAL
// user sees the same schema and content. The ASSERT checks guard what follows them: indexes taken
// from the first file are used on the second only once the counts agree.
void expectSameOgrReadBack(const fs::path& fromOgr, const fs::path& direct) {
    GDALDatasetUniquePtr a(GDALDataset::Open(fromOgr.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    GDALDatasetUniquePtr b(GDALDataset::Open(direct.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_EQ(a->GetLayerCount(), b->GetLayerCount());
    for (int l = 0; l < a->GetLayerCount(); ++l) {
        OGRLayer& x = *a->GetLayer(l);
        OGRLayer& y = *b->GetLayer(l);
        SCOPED_TRACE(x.GetName());
        EXPECT_STREQ(x.GetName(), y.GetName());
        EXPECT_EQ(x.GetGeomType(), y.GetGeomType());
        // FALSE asks for the count without forcing a scan of the layer.
        EXPECT_EQ(x.GetFeatureCount(FALSE), y.GetFeatureCount(FALSE));
        const OGRFeatureDefn& definition = *x.GetLayerDefn();
        ASSERT_EQ(definition.GetFieldCount(), y.GetLayerDefn()->GetFieldCount());
        for (int f = 0; f < definition.GetFieldCount(); ++f) {
            EXPECT_STREQ(definition.GetFieldDefn(f)->GetNameRef(), y.GetLayerDefn()->GetFieldDefn(f)->GetNameRef());
            EXPECT_EQ(definition.GetFieldDefn(f)->GetType(), y.GetLayerDefn()->GetFieldDefn(f)->GetType());
            EXPECT_EQ(definition.GetFieldDefn(f)->GetSubType(), y.GetLayerDefn()->GetFieldDefn(f)->GetSubType());
        }
        for (;;) {
            std::unique_ptr<OGRFeature> p(x.GetNextFeature());
            std::unique_ptr<OGRFeature> q(y.GetNextFeature());
            // Both layers must run out at the same feature; after this check, testing one pointer
            // is enough.
            ASSERT_EQ(p == nullptr, q == nullptr);
            if (!p) break;
            SCOPED_TRACE("fid " + std::to_string(p->GetFID()));
            ASSERT_EQ(p->GetFID(), q->GetFID());
            for (int f = 0; f < definition.GetFieldCount(); ++f) {
                ASSERT_EQ(p->IsFieldSetAndNotNull(f), q->IsFieldSetAndNotNull(f))
                    << definition.GetFieldDefn(f)->GetNameRef();
                if (!p->IsFieldSetAndNotNull(f)) continue;
                EXPECT_STREQ(p->GetFieldAsString(f), q->GetFieldAsString(f))
                    << definition.GetFieldDefn(f)->GetNameRef();
            }
            const OGRGeometry* g = p->GetGeometryRef();
            const OGRGeometry* h = q->GetGeometryRef();
            ASSERT_EQ(g == nullptr, h == nullptr);
            if (g != nullptr) {
                // Two empty geometries pass whatever Equals makes of them, as for route 7, whose
                // line has no points.
                EXPECT_TRUE(g->Equals(h) || (g->IsEmpty() && h->IsEmpty()));
            }
        }
    }
}

// The two files hold the same rows, metadata, triggers and index entries.
void expectSameDatabase(const fs::path& fromOgr, const fs::path& direct, bool legs) {
    const Database a = openDatabase(fromOgr);
    const Database b = openDatabase(direct);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    std::vector<std::string> tables = {"waypoints", "route", "flight"};
    // The legs table is expected only in files written with clearance.
    if (legs) tables.emplace_back("legs");
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        // Sorting by fid pairs row i of one file with row i of the other, so a route given another
        // fid shows as a difference even if its values are right.
        const std::string rows = "SELECT * FROM \"" + table + "\" ORDER BY fid";
        const std::vector<std::string> expected = queryRows(a.get(), rows);
        const std::vector<std::string> got = queryRows(b.get(), rows);
        ASSERT_EQ(expected.size(), got.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], got[i]) << "row " << i;
        const std::string rtree = "\"rtree_" + table + "_geom\"";
        EXPECT_EQ(queryRows(a.get(), "SELECT * FROM " + rtree + " ORDER BY id"),
                  queryRows(b.get(), "SELECT * FROM " + rtree + " ORDER BY id"));
        // SQLite's own check of the index against its internal tables; 3 is the type code of text
        // that queryRows puts in front.
        EXPECT_EQ(queryRows(b.get(), "SELECT rtreecheck('rtree_" + table + "_geom')"),
                  std::vector<std::string>{"3:ok|"});
        // What a map view asks: the rows whose boxes meet a window.
        for (const char* window : {"-120.59 AND maxx >= -120.6 AND miny <= 38.7003 AND maxy >= 38.7",
                                   "-120.57 AND maxx >= -120.58 AND miny <= 38.71 AND maxy >= 38.701"}) {
            // The window text completes a test for overlapping boxes: a box meets the window if it
            // begins before the window's east edge and ends after its west edge, and likewise from
            // south to north. The first window spans -120.6 to -120.59 and 38.7 to 38.7003. The
            // trees may be built differently, but they must find the same ids.
            const std::string query = "SELECT id FROM " + rtree + " WHERE minx <= " + window + " ORDER BY id";
            EXPECT_EQ(queryRows(a.get(), query), queryRows(b.get(), query)) << window;
        }
    }
    // OGR rounds the extents to 15 digits, which can leave a point just outside; these are exact.
    const std::string extents = "SELECT min_x, min_y, max_x, max_y FROM gpkg_contents ORDER BY table_name";
    const std::vector<std::vector<double>> expectedBoxes = queryReals(a.get(), extents);
    const std::vector<std::vector<double>> boxes = queryReals(b.get(), extents);
    ASSERT_EQ(expectedBoxes.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = 0; j < boxes[i].size(); ++j) {
            // An empty table has no extent in either file.
            EXPECT_EQ(std::isnan(expectedBoxes[i][j]), std::isnan(boxes[i][j]));
            if (!std::isnan(boxes[i][j])) {
                EXPECT_NEAR(expectedBoxes[i][j], boxes[i][j], 1e-12);
            }
        }
    }
    // The extents are left out here, having been compared within a tolerance above, and so is the
    // time of last change, which may differ between two files written one after the other. From
    // sqlite_master come the triggers and indexes with their SQL text, and from sqlite_sequence
    // the last fid each table gave out.
    for (const char* metadata :
         {"SELECT table_name, data_type, identifier, description, srs_id FROM gpkg_contents ORDER BY table_name",
          "SELECT * FROM gpkg_ogr_contents ORDER BY table_name", "SELECT * FROM gpkg_extensions ORDER BY table_name",
          "SELECT * FROM gpkg_geometry_columns ORDER BY table_name",
          "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type != 'table' ORDER BY name",
          "SELECT * FROM sqlite_sequence ORDER BY name", "PRAGMA application_id", "PRAGMA user_version"}) {
        EXPECT_EQ(queryRows(a.get(), metadata), queryRows(b.get(), metadata)) << metadata;
    }
    // The integrity check answers with the single row "ok" when it finds nothing wrong.
    EXPECT_EQ(queryRows(b.get(), "PRAGMA integrity_check"), std::vector<std::string>{"3:ok|"});
}

// The routes in the order 0, stride, 2 x stride, ... (modulo their number): with a stride, they
// come scattered over the ground, as a list sorted by anything but place brings them.
void writeBoth(const fs::path& fromOgr, const fs::path& direct, int routes, bool withClearance, bool withOddRoutes,
               int stride = 1) {
    // Both writers get the same fields and, in the loop, the same routes in the same order, which
    // the comparison by fid relies on. One GeoPackageRows serves all routes, filled by make and
    // handed to add each time.
    RouteWriter writer(RouteFormat::GeoPackage, fromOgr.string(), withClearance, kBatchFields, true);
    GeoPackageBatchWriter batch(direct.string(), withClearance, kBatchFields);
    GeoPackageRows rows;
    for (int i = 0; i < routes; ++i) {
        // Each route comes exactly once only if the stride and the number of routes share no
        // factor. With 6000 routes and stride 7919 the order is 0, 1919, 3838, 5757, 1676 and so
        // on. With no routes the loop does not run, so there is no division by zero.
        const int number = static_cast<int>(static_cast<long long>(i) * stride % routes);
        writer.add(batchRoute(number, withOddRoutes), batchValues(number));
        batch.rowMaker().make(batchRoute(number, withOddRoutes), batchValues(number), rows);
        batch.add(rows);
    }
    // Both writers are finished and destroyed by the time the caller opens the files.
    writer.finish();
    batch.finish();
}

// Gives each test an empty scratch directory and registers GDAL's drivers, without which no file
// could be opened through OGR.
class GeoPackageBatch : public ::testing::Test {
protected:
    void SetUp() override {
        GDALAllRegister();
        scratch_ = testing::makeScratchDirectory("geopackage-batch");
        ASSERT_FALSE(scratch_.empty());
    }
    void TearDown() override {
        // Set KEEP in the environment to look at the files after a run.
        if (!getenv("KEEP")) fs::remove_all(scratch_);
    }
    fs::path scratch_;
};

// No routes, a root that is a leaf, trees of two and three levels (51 entries to a node), and
// more points than the index sorts at once, scattered.
TEST_F(GeoPackageBatch, RowsAndIndexAreOgrsOwn) {
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    struct Case {
        int routes;
        bool withClearance;
        int stride;
    };
    // Three routes make 33 points, which fit in one node. With 260, of which route 7 has no
    // points, 2849 points fill 56 leaves, more than one root can hold, so a third level is needed,
    // while the 260 route lines need only two.
    for (const Case& c :
         {Case{0, true, 1}, Case{3, true, 1}, Case{4, false, 1}, Case{260, true, 1}, Case{6000, false, 7919}}) {
        SCOPED_TRACE(std::to_string(c.routes) + " routes" + (c.withClearance ? " with legs" : ""));
        // The number of routes names the files, so no two cases may share it.
        const fs::path fromOgr = scratch_ / ("ogr-" + std::to_string(c.routes) + ".gpkg");
        const fs::path direct = scratch_ / ("direct-" + std::to_string(c.routes) + ".gpkg");
        writeBoth(fromOgr, direct, c.routes, c.withClearance, true, c.stride);
        expectSameDatabase(fromOgr, direct, c.withClearance);
        expectSameOgrReadBack(fromOgr, direct);
    }
}

// Every route's line and its whole flight's in tables of MultiLineStrings; those of the route
// across the antimeridian, and its legs that cross it, in pieces that meet at ±180°.
TEST_F(GeoPackageBatch, LinesAcrossTheAntimeridianAreCutThere) {
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    // Enough routes to include both odd ones, 7 and 9.
    constexpr int kRoutes = 12;
    writeBoth(scratch_ / "ogr.gpkg", scratch_ / "direct.gpkg", kRoutes, true, true);
    const testing::VectorFileRead read = testing::readVectorFile(scratch_ / "direct.gpkg");
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.layers, (std::vector<std::string>{"waypoints", "route", "flight", "legs"}));
    std::map<std::string, int> lines;
    std::map<std::string, int> cut;
    for (const testing::FeatureRead& feature : read.features) {
        if (feature.layer == "waypoints") continue;
        SCOPED_TRACE(feature.layer + " " + feature.field("fireId"));
        EXPECT_EQ(feature.geometry, wkbMultiLineString);
        ++lines[feature.layer];
        // Route 9 carries fireId 10, since batchValues numbers its fires from 1.
        const bool across = feature.field("fireId") == "10";
        // One part means the line was not cut, which is also right for those legs of route 9 that
        // stay on one side.
        if (feature.parts == 1) continue;
        EXPECT_TRUE(across);
        // The flight crosses on the way out and again on the way back.
        ASSERT_EQ(feature.parts, feature.layer == "flight" ? 3 : 2);
        ++cut[feature.layer];
        // A piece ends where the next begins, on the other side.
        for (const auto& vertex : feature.vertices) EXPECT_LE(std::fabs(vertex[0]), 180.0);
        // The vertices of all pieces stand in one list, so a cut shows as two neighbours at 180
        // and -180, or the reverse, with equal latitude and height. One such pair is enough, even
        // for the flight's two crossings.
        bool meets = false;
        for (std::size_t i = 1; i < feature.vertices.size(); ++i) {
            const auto& a = feature.vertices[i - 1];
            const auto& b = feature.vertices[i];
            meets = meets || (std::fabs(a[0]) == 180.0 && b[0] == -a[0] && a[1] == b[1] && a[2] == b[2]);
        }
        EXPECT_TRUE(meets);
    }
    EXPECT_EQ(lines["route"], kRoutes);
    EXPECT_EQ(lines["flight"], kRoutes - 1) << "the route without points makes no mission to fly";
    EXPECT_EQ(cut["route"], 1);
    EXPECT_EQ(cut["flight"], 1);
    // Leg 3 of route 9 runs from 179.9998 to -179.9999 and must be cut. Leg 4 starts at 180
    // itself, where rounding decides, so the count is not fixed.
    EXPECT_GE(cut["legs"], 1);
}

// The summed area of an index's leaves, from SQLite's own reading of its nodes.
double leafArea(const fs::path& path, const std::string& table) {
    const Database database = openDatabase(path);
    const std::string rtree = "rtree_" + table + "_geom";
    // The index's _rowid table names the leaf that holds each row, so choosing nodes by it leaves
    // out the inner ones, whose boxes would count the same ground again.
    const std::vector<std::string> nodes = queryRows(database.get(), "SELECT rtreenode(2, data) FROM \"" + rtree +
                                                                         "_node\" WHERE nodeno IN "
                                                                         "(SELECT nodeno FROM \"" +
                                                                         rtree + "_rowid\")");
    double area = 0.0;
    for (const std::string& node : nodes) {
        // "3:{id minx maxx miny maxy} {...} ...|"
        std::istringstream cells(node.substr(2));
        // Inside out at first, so that the node's first cell sets all four bounds.
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        std::string token;
        while (cells >> token) {
            double id = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            // A cell opens with its id joined to the brace, as in "{12"; a token of another form
            // is passed over.
            if (std::sscanf(token.c_str(), "{%lf", &id) != 1) continue;
            cells >> x0 >> x1 >> y0;
            // The last number has the closing brace joined to it, as in "38.7003}", so it is read
            // as a token and strtod stops at the brace.
            cells >> token;
            y1 = std::strtod(token.c_str(), nullptr);
            minX = std::min(minX, x0);
            maxX = std::max(maxX, x1);
            minY = std::min(minY, y0);
            maxY = std::max(maxY, y1);
        }
        // In square degrees. Ground covered by two leaves counts twice, as a map view there would
        // read both.
        area += (maxX - minX) * (maxY - minY);
    }
    return area;
}

// Rows that come scattered over the ground still make small leaves, so that a map view reads few
// of them: packed full, their summed area within 3 x that of SQLite's own inserts, an R*-tree
// whose splits keep leaves small (packed in the order the rows came: 100 to 200 x).
TEST_F(GeoPackageBatch, IndexStaysTightWhateverTheRowsOrder) {
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    // Without the odd routes: the line of route 9, cut at ±180, would have a box 360 degrees wide
    // and swamp the areas of the others.
    writeBoth(scratch_ / "ogr.gpkg", scratch_ / "direct.gpkg", 6000, false, false, 7919);
    for (const char* table : {"waypoints", "route"}) {
        SCOPED_TRACE(table);
        const double own = leafArea(scratch_ / "ogr.gpkg", table);
        const double packed = leafArea(scratch_ / "direct.gpkg", table);
        // Were no leaves read, both areas would be 0 and the comparison below would hold without
        // showing anything.
        EXPECT_GT(own, 0.0);
        EXPECT_LE(packed, 3.0 * own) << "SQLite's own leaves cover " << own;
    }
}

// GDAL's own validator and QGIS, where they are installed, take the file, and QGIS sees in it
// what it sees in OGR's file of the same routes.
TEST_F(GeoPackageBatch, GisToolsAcceptTheFile) {
    const fs::path fromOgr = scratch_ / "ogr.gpkg";
    const fs::path direct = scratch_ / "season.gpkg";
    {
        // Errors are silenced only while the files are written; the block's end restores the
        // handler.
        const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        writeBoth(fromOgr, direct, 260, true, false);
    }
    const std::string python = FIREPOINT_SYSTEM_PYTHON;
    const std::string validator = FIREPOINT_VALIDATE_GPKG;
    // Runs a command with its output and errors sent to a scratch file, expects exit status 0, and
    // returns the text, which is also shown on failure.
    const auto run = [&](const std::string& command, const std::string& output) {
        const int status = std::system((command + " > " + (scratch_ / output).string() + " 2>&1").c_str());
        EXPECT_EQ(status, 0) << command << ": " << testing::readFile(scratch_ / output);
        return testing::readFile(scratch_ / output);
    };
    bool ran = false;
    if (!python.empty() && !validator.empty() && fs::exists(validator)) {
        run(python + " " + validator + " " + direct.string(), "validate.txt");
        ran = true;
    }
    // Importing the module is the test for QGIS: a non-zero status means it cannot be used, and
    // this part is left out.
    if (!python.empty() && std::system((python + " -c 'import qgis.core' 2>/dev/null").c_str()) == 0) {
        const std::string load = "QT_QPA_PLATFORM=offscreen " + python + " " + FIREPOINT_QGIS_LOAD + " ";
        // Without odd routes, 260 routes give 260 x 11 = 2860 points. A quarter of them, 65, have
        // no legs, and the other 195 have 13 each, which makes 2535.
        const std::string layers = " waypoints=2860 route=260 flight=260 legs=2535";
        const std::string seen = run(load + direct.string() + layers, "qgis.txt");
        // The whole output must match, not only the counts, so the two files must look alike in
        // everything the script prints.
        EXPECT_EQ(seen, run(load + fromOgr.string() + layers, "qgis-ogr.txt"));
        EXPECT_NE(seen.find("waypoints: valid True, 2860 features, spatial index True"), std::string::npos) << seen;
        ran = true;
    }
    // One tool is enough for the test to count; it is skipped only if neither could run.
    if (!ran) GTEST_SKIP() << "neither GDAL's validate_gpkg.py nor QGIS's Python modules are installed";
}

TEST_F(GeoPackageBatch, AFileThatCannotBeCreatedIsAnError) {
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    // The directory "missing" is never made, so the database cannot be created and the constructor
    // itself must throw.
    EXPECT_THROW(GeoPackageBatchWriter((scratch_ / "missing" / "routes.gpkg").string(), false, kBatchFields),
                 std::runtime_error);
    // Paths under /vsimem/ live in GDAL's memory file system, which SQLite's ordinary file access
    // cannot reach. An ordinary path is accepted although its file does not exist yet.
    EXPECT_FALSE(GeoPackageBatchWriter::canWrite("/vsimem/routes.gpkg"));
    EXPECT_TRUE(GeoPackageBatchWriter::canWrite((scratch_ / "routes.gpkg").string()));
}

}  // namespace
}  // namespace firepoint::tools

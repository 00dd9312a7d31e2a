// The styles GIS users open the route files with: a GeoPackage's own `layer_styles`, a `.qml`
// beside the GeoJSON, FlatGeobuf and CSV files; QGIS, where it is installed, applies them on load.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "ScratchFiles.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

const std::string kProgram = FIREPOINT_PLAN_PROGRAM;
const std::string kExamples = FIREPOINT_EXAMPLES_DIR;

// Gives each test a folder of its own with a two-fire list in it. The tests write route files
// there through `plan`, check the styles themselves, then pass the same files to `qgisStyles` for
// a second opinion where QGIS is present.
class LayerStyles : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = firepoint::testing::makeScratchDirectory("layer-styles");
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // folder.
        ASSERT_FALSE(scratch_.empty());
        writeFile(scratch_ / "fires.csv", "id,lon,lat,height\n1,-120.6532,38.7241,612\n2,-120.64,38.73,615\n");
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Runs the batch over the two fires; between calls only the output path differs, so its
    // extension is what sets one case apart from another.
    Outcome plan(const fs::path& output) {
        return runProgram(kProgram,
                          {"--fires", (scratch_ / "fires.csv").string(), "--mission",
                           kExamples + "/sierra-foothills.json", "-o", output.string()},
                          {}, scratch_);
    }

    // What QGIS makes of each source: "" when QGIS is not installed.
    std::string qgisStyles(const std::vector<std::string>& sources) {
        const std::string python = FIREPOINT_SYSTEM_PYTHON;
        // The emptiness test comes first, so the shell is never handed a command that lacks its
        // interpreter.
        if (python.empty() || std::system((python + " -c 'import qgis.core' 2>/dev/null").c_str()) != 0) return "";
        std::string command = "QT_QPA_PLATFORM=offscreen " + python + " " + FIREPOINT_QGIS_STYLES;
        // The quotes keep the shell from reading the `|`, the spaces and the parentheses of
        // `routes.gpkg|layername=waypoints=Actpoint (camera)` as syntax; a source must hold no
        // single quote itself.
        for (const std::string& source : sources) command += " '" + source + "'";
        const fs::path seen = scratch_ / "qgis.txt";
        const int status = std::system((command + " > " + seen.string() + " 2>&1").c_str());
        // A fatal ASSERT_ cannot be used in a function that returns a value, so a failure is
        // recorded and the text still returned.
        EXPECT_EQ(status, 0) << readFile(seen);
        return readFile(seen);
    }

    fs::path scratch_;
};

TEST_F(LayerStyles, AGeoPackageCarriesADefaultStylePerTable) {
    const fs::path output = scratch_ / "routes.gpkg";
    const Outcome run = plan(output);
    ASSERT_EQ(run.status, 0) << run.err;
    // Drivers must be registered before the open, which otherwise finds none and returns null.
    GDALAllRegister();
    GDALDatasetUniquePtr dataset(GDALDataset::Open(output.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(dataset);
    OGRLayer* styles = dataset->GetLayerByName("layer_styles");
    ASSERT_NE(styles, nullptr);
    std::map<std::string, std::string> qml;
    for (auto& style : *styles) {
        EXPECT_EQ(style->GetFieldAsInteger("useAsDefault"), 1);
        EXPECT_STREQ(style->GetFieldAsString("f_geometry_column"), "geom");
        qml[style->GetFieldAsString("f_table_name")] = style->GetFieldAsString("styleQML");
    }
    // Checked before the lookups below, because `operator[]` adds an empty entry for a table that
    // is missing.
    ASSERT_EQ(qml.size(), 3u);
    // The filter is an XML attribute, so its quotes are escaped: the rule reads "kind" =
    // 'Actpoint'.
    EXPECT_NE(qml["waypoints"].find("filter=\"&quot;kind&quot; = &apos;Actpoint&apos;\""), std::string::npos)
        << qml["waypoints"];
    EXPECT_NE(qml["route"].find("type=\"line\""), std::string::npos);
    EXPECT_EQ(qml["route"].find("type=\"marker\""), std::string::npos);
    EXPECT_NE(qml["flight"].find("dash"), std::string::npos);
    // Closes the file before another process opens it; `styles` dangles from here on, while `qml`
    // holds copies.
    dataset.reset();

    const std::string seen =
        qgisStyles({output.string() + "|layername=waypoints=Actpoint (camera)",
                    output.string() + "|layername=route=route", output.string() + "|layername=flight=whole flight"});
    // The checks above have already run, so skipping gives up only the QGIS part.
    if (seen.empty()) GTEST_SKIP() << "QGIS's Python modules are not installed";
    EXPECT_NE(seen.find("layername=waypoints: valid True, renderer RuleRenderer"), std::string::npos) << seen;
}

TEST_F(LayerStyles, FilesWithoutAPlaceForStylesHaveOneBeside) {
    struct Case {
        const char* output;
        const char* style;
        std::vector<std::string> layers;  // what QGIS opens, and a rule each must show
    };
    const Case cases[] = {
        {"routes.geojson", "routes.qml", {"|geometrytype=Point=Actpoint (camera)", "|geometrytype=LineString=route"}},
        {"routes.fgb", "routes.qml", {"|geometrytype=Point=Waypoint", "|geometrytype=LineString=whole flight"}},
        {"routes.csv", "routes.qml", {"=Actpoint (camera)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // All three cases share `routes.qml`; one left by the previous case would satisfy the
        // existence check.
        fs::remove(scratch_ / c.style);
        const fs::path output = scratch_ / c.output;
        const Outcome run = plan(output);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(fs::exists(scratch_ / c.style));
        const std::string qml = readFile(scratch_ / c.style);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(qml.rfind("<!DOCTYPE qgis", 0), 0u);
        EXPECT_NE(qml.find("RuleRenderer"), std::string::npos);
        EXPECT_EQ(std::system((std::string(FIREPOINT_XMLLINT) + " --noout " + (scratch_ / c.style).string()).c_str()),
                  0);
        std::vector<std::string> sources;
        // The first case gives `routes.geojson|geometrytype=Point=Actpoint (camera)`; the CSV
        // names no layer, only the rule.
        for (const std::string& layer : c.layers) sources.push_back(output.string() + layer);
        // QGIS, where installed, draws each layer by its rules (qgis_styles.py fails otherwise).
        qgisStyles(sources);
    }
    // Formats with styles of their own, and the missions, have none beside them.
    fs::remove(scratch_ / "routes.qml");
    // Both runs must succeed, or the missing `.qml` would prove nothing; either would leave it
    // under the same name, so one check serves both.
    ASSERT_EQ(plan(scratch_ / "routes.gpkg").status, 0);
    ASSERT_EQ(plan(scratch_ / "routes.kml").status, 0);
    EXPECT_FALSE(fs::exists(scratch_ / "routes.qml"));
}

}  // namespace

// Hostile rasters and fire lists through the built firepoint-plan: files made by strangers are
// opened with the drivers a planner needs, a VRT's sources are checked before GDAL opens them,
// and nothing connects to a server on a file's say-so. A listening socket on the loopback counts
// the connections a run makes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "ScratchFolderTest.h"
#include "TestRaster.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

// The three paths come from macros that the build must define, so the tests run the built program
// and module rather than calling their code.
const std::string kProgram = FIREPOINT_PLAN_PROGRAM;
const std::string kModule = FIREPOINT_MODULE;
const std::string kMission = std::string(FIREPOINT_EXAMPLES_DIR) + "/sierra-foothills.json";

// Exit statuses the runs are compared with. In the first test kError also switches on the check
// that no routes.geojson was left behind.
constexpr int kPlanned = 0;
constexpr int kError = 2;

// The mission that fire lists are planned from. Origin and destination are the same point, and it
// names no fire of its own: the list supplies them.
constexpr char kTemplate[] = R"({"origin": [-120.7001, 38.6952, 540.0], "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150, "vehicle": {"minTurnAngle": 30}})";

// A server that answers nothing: what counts is whether anybody knocked.
class Listener {
public:
    // Binds to the loopback on a port of the kernel's choosing. The EXPECTs in here report a
    // failed step without stopping the test, since a constructor cannot use ASSERT.
    Listener() {
        // Non-blocking matters to connections(): on a blocking socket its last accept, with nobody
        // left in the queue, would wait forever.
        socket_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // The zeroed structure leaves sin_port at 0, which asks the kernel for a free port, so
        // test runs side by side do not fight over one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Once listening, the kernel completes handshakes by itself and queues them. A client's
        // connect therefore succeeds during the run, although nothing is accepted until
        // connections() is called afterwards.
        EXPECT_EQ(listen(socket_, 64), 0);
        // The port chosen by bind is known only from here on; it must be read back before url()
        // can name it.
        EXPECT_EQ(getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
    }
    // Not copyable, because the destructor closes the descriptor and a second owner would close it
    // again.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() { close(socket_); }

    std::string url(const std::string& file) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + file; }

    // Connections made so far; each is counted once.
    int connections() {
        int count = 0;
        // Drains the queue: each accept takes one waiting connection, closed at once, until accept
        // returns a negative value because none is left. A second call thus counts just what
        // arrived since the first.
        for (int accepted; (accepted = accept(socket_, nullptr, nullptr)) >= 0; ++count) close(accepted);
        return count;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

// A VRT of one band over a 10 x 10 grid around the Sierra example's fire; `band` is the band's
// element whole.
std::string vrt(const std::string& band, const std::string& rootAttributes = "") {
    // The grid runs from -120.8 to -120.5 in longitude and from 38.8 down to 38.5 in latitude. The
    // fire at -120.6532, 38.7241 falls in column 4 (0.1468 / 0.03 = 4.89) and row 2 (0.0759 / 0.03
    // = 2.53), well inside it.
    return "<VRTDataset rasterXSize=\"10\" rasterYSize=\"10\"" + rootAttributes +
           ">\n  <SRS>EPSG:4326</SRS>\n  <GeoTransform>-120.8, 0.03, 0, 38.8, 0, -0.03</GeoTransform>\n" + band +
           "\n</VRTDataset>\n";
}

// The source goes into the XML unescaped, so it must hold no "<" or "&". Attributes need their own
// leading space, as in " relativeToVRT=\"1\"", which makes GDAL resolve the name from the VRT's
// folder instead of the working directory.
std::string sourcedBand(const std::string& source, const std::string& sourceAttributes = "") {
    return "  <VRTRasterBand dataType=\"Float32\" band=\"1\"><SimpleSource><SourceFilename" + sourceAttributes + ">" +
           source + "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand>";
}

class HostileInput : public firepoint::testing::ScratchFolderTest {
protected:
    // Writes the harmless inputs each case builds on, after the base class's set-up and before any
    // test body runs.
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // Same origin, cell size and extent as the grid in vrt(), so a VRT naming this file lines
        // up with it cell for cell. The ground is flat at 500.
        firepoint::testing::writeTestRaster((scratch_ / "ground.tif").string(), 4326, -120.8, 38.8, 0.03, 10, 10,
                                            [](int, int) { return 500.0; });
        writeFile(scratch_ / "template.json", kTemplate);
        // One fire without a height; runs that plan this list pass --fire-height.
        writeFile(scratch_ / "fires.csv", "latitude,longitude\n38.7241,-120.6532\n");
    }
};

// Each case gets its own folder and its own listener, runs the program once, and is judged by exit
// status, stderr, connections made and files left behind.
TEST_F(HostileInput, RefusedRastersAndListsSayWhatAndConnectNowhere) {
    struct Case {
        const char* what;
        // Writes the hostile file into the folder and returns the program's arguments after the
        // module; `server` is the listener's.
        std::function<std::vector<std::string>(const fs::path&, const Listener&)> arguments;
        int status;
        // Left empty for the cases that are planned, which are judged by status and connections
        // alone.
        std::vector<std::string> phrases;  // each must be on stderr
        bool connects = false;             // whether the run may reach the listener
    };
    // Builds a case's `arguments` for a terrain file. Name and content are captured by value
    // because the returned function outlives this call, and the content is produced only when the
    // case runs, since the listener's port does not exist before then.
    const auto dem = [](const std::string& name, std::function<std::string(const Listener&)> content) {
        return [name, content](const fs::path& folder, const Listener& server) {
            writeFile(folder / name, content(server));
            return std::vector<std::string>{"--dem", (folder / name).string(), kMission};
        };
    };
    // The same for a fire list. The output goes to routes.geojson in the case's folder, the very
    // file the loop expects to be absent after a refusal.
    const auto fires = [](const std::string& name, std::function<std::string(const Listener&)> content) {
        return [name, content](const fs::path& folder, const Listener& server) {
            writeFile(folder / name, content(server));
            return std::vector<std::string>{"--fires",   (folder / name).string(),
                                            "--mission", (folder / "template.json").string(),
                                            "-o",        (folder / "routes.geojson").string()};
        };
    };
    // Gives constant text the signature dem and fires expect, for files that do not mention the
    // listener.
    const auto fixed = [](std::string text) { return [text](const Listener&) { return text; }; };
    // The address is fixed and not the listener's, so the two cases using this text rest on the
    // status and the phrase, not on the connection count.
    const std::string wms =
        "<GDAL_WMS><Service name=\"WMS\"><ServerUrl>http://127.0.0.1:9/wms</ServerUrl>"
        "<Layers>dem</Layers></Service></GDAL_WMS>";
    // clang-format off
    const Case cases[] = {
        {"a source in memory at a made-up address",
         dem("mem.vrt", fixed(vrt(sourcedBand("MEM:::DATAPOINTER=0x10,PIXELS=10,LINES=10,BANDS=1,DATATYPE=Float32")))),
         kError, {"mem.vrt: refused: it names the raster in memory \"MEM:::DATAPOINTER=0x10"}},
        {"a /vsicurl/ source",
         dem("curl.vrt", [](const Listener& s) { return vrt(sourcedBand("/vsicurl/" + s.url("dem.tif"))); }),
         kError, {"curl.vrt: refused: it names the network source \"/vsicurl/http://127.0.0.1:",
                  "connects to no server on a file's say-so"}},
        {"a URL as a source",
         dem("url.vrt", [](const Listener& s) { return vrt(sourcedBand(s.url("dem.tif"))); }),
         kError, {"url.vrt: refused: it names the network source \"http://127.0.0.1:"}},
        {"a /vsis3/ source", dem("s3.vrt", fixed(vrt(sourcedBand("/vsis3/bucket/dem.tif")))), kError,
         {"s3.vrt: refused: it names the network source \"/vsis3/bucket/dem.tif\""}},
        {"a raw band reading any file",
         dem("raw.vrt", fixed(vrt("  <VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTRawRasterBand\">"
                                  "<SourceFilename>/etc/passwd</SourceFilename></VRTRasterBand>"))),
         kError, {"raw.vrt: refused: it has a raw band (band 1)"}},
        {"a Python pixel function",
         dem("python.vrt", fixed(vrt("  <VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTDerivedRasterBand\">"
                                     "<PixelFunctionLanguage>Python</PixelFunctionLanguage>"
                                     "<PixelFunctionType>f</PixelFunctionType><PixelFunctionCode>"
                                     "import os\nos.system('touch pwned')</PixelFunctionCode></VRTRasterBand>"))),
         kError, {"python.vrt: refused: it has a band computed by a pixel function (band 1)"}},
        {"a VRT naming a VRT with a source in memory",
         [&](const fs::path& folder, const Listener&) {
             // The memory source sits one level down, so looking at the outer file's own sources
             // is not enough: the check has to follow inner.vrt. The expected phrase names both
             // files, to show how the source was reached.
             writeFile(folder / "inner.vrt", vrt(sourcedBand("MEM:::DATAPOINTER=0x10,PIXELS=10,LINES=10")));
             writeFile(folder / "outer.vrt", vrt(sourcedBand("inner.vrt", " relativeToVRT=\"1\"")));
             return std::vector<std::string>{"--dem", (folder / "outer.vrt").string(), kMission};
         },
         kError, {"outer.vrt: refused: it names the VRT \"inner.vrt\", which names the raster in memory"}},
        {"a VRT naming a WMS description",
         [&](const fs::path& folder, const Listener&) {
             // The description really exists beside the VRT, so the refusal must come from its
             // format and not from a missing file.
             writeFile(folder / "service.xml", wms);
             writeFile(folder / "wms.vrt", vrt(sourcedBand("service.xml", " relativeToVRT=\"1\"")));
             return std::vector<std::string>{"--dem", (folder / "wms.vrt").string(), kMission};
         },
         kError, {"wms.vrt: refused: it names the source \"service.xml\", which is not a raster in a format a planner reads"}},
        {"a WMS description as the terrain", dem("service.xml", fixed(wms)), kError,
         {"service.xml: refused: it is not in a format a planner reads (GTiff, VRT"}},
        {"a named pipe as the terrain",
         [](const fs::path& folder, const Listener&) {
             // Nothing ever writes to this pipe, so an ordinary blocking open for reading would
             // hang the run. The refusal has to come from the file's type, before such an open.
             mkfifo((folder / "pipe.tif").c_str(), 0600);
             return std::vector<std::string>{"--dem", (folder / "pipe.tif").string(), kMission};
         },
         kError, {"pipe.tif: refused: it is a named pipe, not a file: a planner reads it more than once"}},
        {"a VRT of a local GeoTIFF is planned",
         dem("mosaic.vrt", fixed(vrt(sourcedBand("ground.tif", " relativeToVRT=\"1\"")))), kPlanned, {}},
        {"a fire list whose reference system is a link",
         fires("linked.geojson", [](const Listener& s) {
             // The raw string is split so that the listener's address lands inside "href". The
             // list itself is good and must be planned, while the connection count shows that the
             // link was not followed.
             return R"({"type": "FeatureCollection", "crs": {"type": "link", "properties": {"href": ")" +
                    s.url("crs.wkt") + R"(", "type": "ogcwkt"}}, "features": [{"type": "Feature", "properties": {},
                    "geometry": {"type": "Point", "coordinates": [-120.6532, 38.7241, 612.0]}}]})";
         }),
         kPlanned, {}},
        {"a stray quote swallowing five rows",
         fires("stray.csv", fixed("latitude,longitude,name\n38.72,-120.65,a\n38.73,-120.64,b \"x\n38.74,-120.63,c\n"
                                  "38.75,-120.62,d\n38.76,-120.61,e\n38.77,-120.60,f\n")),
         kError, {"cannot read fires from ", "stray.csv: row 2: column \"name\" holds a line break"}},
        {"a fire list as an OGR VRT",
         fires("fires.vrt", fixed("<OGRVRTDataSource><OGRVRTLayer name=\"f\"><SrcDataSource>fires.csv"
                                  "</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>")),
         kError, {"fires.vrt: refused: it is not in a format a planner reads (CSV, GeoJSON"}},
        {"a named pipe as the fire list",
         [](const fs::path& folder, const Listener&) {
             // As with the terrain pipe, a blocking read would never return; here -o is passed
             // too, so the loop's check for a leftover output applies.
             mkfifo((folder / "pipe.csv").c_str(), 0600);
             return std::vector<std::string>{"--fires", (folder / "pipe.csv").string(), "--mission",
                                             (folder / "template.json").string(), "-o",
                                             (folder / "routes.geojson").string()};
         },
         kError, {"pipe.csv: refused: it is a named pipe, not a file"}},
        {"a planner module cut short",
         [](const fs::path& folder, const Listener&) {
             // Works on a copy, as kModule is the built module itself. The expected phrase stops
             // at "it holds " because the sizes that follow depend on the build.
             fs::copy_file(kModule, folder / "short.so");
             // The headers whole, the code segments cut: what a copy that stopped halfway leaves.
             fs::resize_file(folder / "short.so", 16384);
             return std::vector<std::string>{"--plugin", (folder / "short.so").string(), kMission};
         },
         kError, {"cannot open planner module ", "short.so: is cut short: it holds "}},
        {"a named pipe as the planner module",
         [](const fs::path& folder, const Listener&) {
             // The module loader has its own wording for this, unlike the rasters' and lists'
             // "refused: it is a named pipe".
             mkfifo((folder / "pipe.so").c_str(), 0600);
             return std::vector<std::string>{"--plugin", (folder / "pipe.so").string(), kMission};
         },
         kError, {"pipe.so: is not a regular file (a named pipe or a device)"}},
        {"a network terrain named on the command line is read over the network",
         [](const fs::path&, const Listener& s) {
             // The counterpart of curl.vrt: the same kind of path is allowed when the user typed
             // it. The run still ends in kError, because the listener accepts the connection but
             // never sends a reply.
             return std::vector<std::string>{"--dem", "/vsicurl/" + s.url("dem.tif"), kMission};
         },
         kError, {"/vsicurl/http://127.0.0.1:", "dem.tif: read over the network, as named on the command line"}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index in the array names its folder (the first is "0"), which works only
        // because c is a reference into cases. Separate folders keep apart files that share a
        // name, such as the two service.xml.
        const fs::path folder = scratch_ / std::to_string(&c - cases);
        fs::create_directory(folder);
        // Copied in so that sources relative to the VRT resolve here, as mosaic.vrt needs for its
        // ground.tif.
        fs::copy_file(scratch_ / "ground.tif", folder / "ground.tif");
        fs::copy_file(scratch_ / "template.json", folder / "template.json");
        fs::copy_file(scratch_ / "fires.csv", folder / "fires.csv");
        // Must exist before c.arguments is called, which may write its address into the file, and
        // must outlive the run so that its queue can be counted. A fresh one per case keeps counts
        // from mixing.
        Listener server;
        // The short timeout and the lack of retries bound the case that does connect, since its
        // server stays silent.
        const Outcome outcome = runProgram(kProgram, c.arguments(folder, server),
                                           {"GDAL_HTTP_TIMEOUT=2", "GDAL_HTTP_MAX_RETRY=0"}, scratch_);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        for (const std::string& phrase : c.phrases)
            EXPECT_NE(outcome.err.find(phrase), std::string::npos) << outcome.err;
        if (c.connects) {
            // Not an exact number: the program may knock more than once for one file.
            EXPECT_GT(server.connections(), 0);
        } else {
            EXPECT_EQ(server.connections(), 0) << outcome.err;
        }
        EXPECT_FALSE(fs::exists(folder / "pwned"));
        // A refusal must not leave a partial output. For cases that pass no -o this holds
        // trivially.
        if (c.status == kError) {
            EXPECT_FALSE(fs::exists(folder / "routes.geojson"));
        }
    }
}

// Every file system of GDAL's that reaches a server, in its plain and streaming forms, in any case
// and inside an archive's path, is a network source of a VRT (as GDAL's documentation lists them).
TEST_F(HostileInput, EveryNetworkFileSystemInAVrtSourceIsRefused) {
    // The last entry yields "/vsizip//vsigs_streaming/bucket/dem.tif", where the network prefix is
    // not at the start, so comparing only the beginning of the path would miss it. The one before
    // it needs a comparison that ignores case.
    const char* const networkPrefixes[] = {"/vsicurl/",
                                           "/vsicurl_streaming/",
                                           "/vsis3/",
                                           "/vsis3_streaming/",
                                           "/vsigs/",
                                           "/vsigs_streaming/",
                                           "/vsiaz/",
                                           "/vsiaz_streaming/",
                                           "/vsiadls/",
                                           "/vsioss/",
                                           "/vsioss_streaming/",
                                           "/vsiswift/",
                                           "/vsiswift_streaming/",
                                           "/vsiwebhdfs/",
                                           "/vsihdfs/",
                                           "/VSIS3_STREAMING/",
                                           "/vsizip//vsigs_streaming/"};
    for (const char* prefix : networkPrefixes) {
        SCOPED_TRACE(prefix);
        const std::string source = std::string(prefix) + "bucket/dem.tif";
        // The same file is overwritten in each round, so the expected message differs only in the
        // source it quotes.
        writeFile(scratch_ / "network.vrt", vrt(sourcedBand(source)));
        // Should the check miss one, GDAL must not reach a real service from the test.
        const Outcome outcome = runProgram(
            kProgram, {"--dem", (scratch_ / "network.vrt").string(), kMission},
            {"GDAL_HTTP_TIMEOUT=1", "GDAL_HTTP_MAX_RETRY=0", "AWS_S3_ENDPOINT=127.0.0.1:9", "AWS_NO_SIGN_REQUEST=YES",
             "CPL_GS_ENDPOINT=http://127.0.0.1:9/", "AZURE_STORAGE_ACCOUNT=none", "AZURE_NO_SIGN_REQUEST=YES"},
            scratch_);
        EXPECT_EQ(outcome.status, kError) << outcome.err;
        // The source must be quoted as written: the upper-case prefix has to appear in upper case,
        // not folded for the comparison.
        EXPECT_NE(outcome.err.find("network.vrt: refused: it names the network source \"" + source + "\""),
                  std::string::npos)
            << outcome.err;
    }
}

// Puts control bytes into names that reach messages by different routes, such as errors, row
// reports and summaries, and checks both that the escaped form appears and that no raw byte does.
TEST_F(HostileInput, FileNamesAreShownWithTheirControlCharactersEscaped) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;  // "@" stands for the scratch folder
        const char* shown;                   // the name as stderr must show it
    };
    // The escape \x1b ends at "[" because that is no hex digit; a digit or a letter from a to f
    // there would be read as part of it. Latitude 95 lies outside the valid range, so the row is
    // reported as not planned, in a message naming the file.
    writeFile(scratch_ / "f\x1b[31m.csv", "latitude,longitude\n95,-120.6532\n");
    const Case cases[] = {
        {"a mission that is not there", {"@/m\x1b[2J.json"}, "m\\x1b[2J.json: cannot open"},
        {"a terrain that is not there", {"--dem", "@/d\x1b.tif", kMission}, "terrain model @/d\\x1b.tif"},
        {"a fire list with a row that cannot be planned",
         {"--fires", "@/f\x1b[31m.csv", "--mission", "@/template.json", "--fire-height", "600", "-o",
          "@/routes.geojson"},
         "f\\x1b[31m.csv: row 1 (fireId 1): not planned"},
        {"an output in a folder that is not there",
         {kMission, "-o", "@/no\a/x.geojson"},
         "cannot write @/no\\x07/x.geojson"},
        {"a batch's summary naming its messages' log",
         {"--fires", "@/fires.csv", "--mission", "@/template.json", "--fire-height", "600", "-o", "@/r\x1b[1m.geojson"},
         "messages to @/r\\x1b[1m.geojson.log"},
        {"a sortie summary naming its output",
         {"--fires", "@/fires.csv", "--mission", "@/template.json", "--fire-height", "600", "--sorties", "--endurance",
          "90", "-o", "@/s\x1b[1m.geojson"},
         "written to @/s\\x1b[1m.geojson"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments;
        // Taken by value because the marker is replaced in place and the cases are const. Only a
        // leading "@" counts in an argument.
        for (std::string argument : c.arguments) {
            if (argument[0] == '@') argument.replace(0, 1, scratch_.string());
            arguments.push_back(argument);
        }
        const Outcome outcome = runProgram(kProgram, arguments, {}, scratch_);
        std::string shown = c.shown;
        // Here the marker may stand in the middle, as in "terrain model @/d\\x1b.tif", and some
        // texts have none, so it is searched for.
        if (const auto at = shown.find('@'); at != std::string::npos) shown.replace(at, 1, scratch_.string());
        // Both streams are searched together, as the text may be on either. The status is not
        // compared, because some of these runs succeed and others fail.
        EXPECT_NE((outcome.err + outcome.out).find(shown), std::string::npos) << outcome.err << outcome.out;
        for (const char byte : outcome.err + outcome.out) {
            // The cast keeps bytes from 0x80 up, as in UTF-8 text, from turning negative where
            // char is signed and being taken for control characters. Newline is the one exception;
            // a tab or carriage return fails.
            EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 && byte != '\n') << "raw byte " << int(byte);
        }
    }
}

}  // namespace

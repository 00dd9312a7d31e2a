// Fire ids that last from one download to the next: a list's own id column, checked before
// anything is planned, made fit for file names; and ids that stay apart across a file's layers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fires/FireIds.h"
#include "fires/FireReader.h"

namespace firepoint::tools {
namespace {

// Writing to a name used before replaces the whole file at the same path, which the tests below
// use to change a list under a reader. The stream is a temporary, so the text is flushed and
// closed before the path is returned.
std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

// Reads from the reader's current place to its end, so a second pass over a list needs a new
// reader. Nothing is caught here: a FireListDamaged thrown midway reaches the caller and the fires
// gathered so far are lost.
std::vector<FireRecord> readAll(FireReader& reader) {
    FireReader::RecordMaker maker(reader);
    std::vector<FireRecord> fires;
    for (FireFeature feature; reader.next(feature);) fires.push_back(maker.make(feature));
    return fires;
}

// Turns both outcomes into text, so that one table can hold accepted and refused lists alike. An
// exception of another type passes through and fails the test.
std::string refusal(const std::vector<std::string>& ids) {
    try {
        checkFireIds(ids, "ids");
    } catch (const FireIdsRefused& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(FireIds, FileNamesKeepWhatIsSafeAnywhere) {
    // A run of unfit bytes becomes one underscore: the escape byte and "[" in the tab case give a
    // single "_", as do the two bytes of "Ō". A dot is replaced only at the start or the end.
    // Device names get a leading underscore in either letter case and also before an extension,
    // but only on a whole match, so "COM10" and "console" stay.
    const std::pair<const char*, const char*> cases[] = {
        {"17", "17"},
        {"-3", "-3"},
        {"F-0942_a.1", "F-0942_a.1"},
        {"Camp Fire", "Camp_Fire"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {".hidden", "_hidden"},
        {"a/b\\c:d", "a_b_c_d"},
        {"Ōtautahi fire", "_tautahi_fire"},
        {"tab\there\x1b[31m", "tab_here_31m"},
        {"fire.", "fire_"},
        {"CON", "_CON"},
        {"nul.2026", "_nul.2026"},
        {"COM1", "_COM1"},
        {"COM10", "COM10"},
        {"console", "console"},
    };
    for (const auto& [id, name] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(fireIdFileName(id), name);
    }
}

TEST(FireIds, AnEmptyDuplicateOrCollidingIdIsRefusedByItsRows) {
    struct Case {
        std::vector<std::string> ids;
        const char* refusal;
    };
    // Rows count from 1, and an id of spaces alone counts as none. Ids that differ can still
    // collide through their file names: "a/1" and "a 1" both become "a_1". In the last case seven
    // rows are at fault; five are spelled out and the other two only counted.
    const Case cases[] = {
        {{"A1", "A2", "A3"}, "(accepted)"},
        {{"A1", "", "A3"}, "ids: row 2 has no id"},
        {{"A1", "  ", "A3"}, "ids: row 2 has no id"},
        {{"A1", "A2", "A1"}, "ids: rows 1 and 3 have one id \"A1\""},
        {{"a/1", "a 1"}, "ids: rows 1 and 2 have ids \"a/1\" and \"a 1\", which name one file \"a_1\""},
        {{"Fire", "FIRE"},
         "ids: rows 1 and 2 have ids \"Fire\" and \"FIRE\", which name one file where letter case is not told apart"},
        {{std::string(121, 'x')}, "ids: row 1 has an id of 121 bytes, more than 120"},
        {{"A1", "A;2"}, "ids: row 2 has the id \"A;2\", which holds a \";\" (the indexes' separator of ids)"},
        {{"A\tB"}, "ids: row 1 has the id \"A\\x09B\", which holds a control character"},
        {{"", "", "", "", "", "", ""},
         "ids: row 1 has no id; row 2 has no id; row 3 has no id; row 4 has no id; row 5 has no id; and 2 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        EXPECT_EQ(refusal(c.ids), c.refusal);
    }
}

TEST(FireIds, AListsColumnNamesItsFires) {
    const std::string path = writeText("ids.csv",
                                       "latitude,longitude,incident,frp\n"
                                       "38.7,-120.6,CA-ENF-0942,5\n"
                                       "38.8,-120.5,Camp/2,6\n"
                                       "38.9,-120.4,,7\n");
    {
        // The inner scope ends this reader before the file is rewritten below. The refusal comes
        // from takeIdsFrom itself, before any fire is read.
        FireReader reader(path);
        EXPECT_THROW(reader.takeIdsFrom("incident"), FireIdsRefused) << "row 3 has none";
    }
    // The header now says "Incident" while the test asks for "incident", so the column is found
    // whatever its letter case.
    writeText("ids.csv",
              "latitude,longitude,Incident,frp\n"
              "38.7,-120.6,CA-ENF-0942,5\n"
              "38.8,-120.5,Camp/2,6\n"
              "38.9,-120.4,0007,7\n");
    FireReader reader(path);
    // An unknown column leaves the reader usable: the next call takes ids from the same one.
    EXPECT_THROW(reader.takeIdsFrom("nosuch"), std::runtime_error);
    reader.takeIdsFrom("incident");
    EXPECT_EQ(reader.idKind(), vek::qor::qnt::Property::Kind::String);
    const std::vector<FireRecord> fires = readAll(reader);
    ASSERT_EQ(fires.size(), 3u);
    EXPECT_EQ(fires[0].id, "CA-ENF-0942");
    EXPECT_EQ(fires[1].id, "Camp/2") << "the id as written; only its file name is made safe";
    EXPECT_EQ(fires[2].id, "0007");

    // A column of whole numbers gives ids of an integer kind, though each record still carries its
    // id as text.
    FireReader numbers(path);
    numbers.takeIdsFrom("frp");
    EXPECT_EQ(numbers.idKind(), vek::qor::qnt::Property::Kind::Integer64);
    EXPECT_EQ(readAll(numbers)[2].id, "7");
}

TEST(FireIds, AnIdThatChangesAfterItsCheckIsTheListsDamage) {
    // Longer than GDAL keeps of a file's start, so that the second reading reads the disk again.
    std::string head = "latitude,longitude,incident\n";
    // These rows hold F0 to F4999, so the row appended after them is row 5001.
    for (int i = 0; i < 5000; ++i) head += "38.72,-120.65,F" + std::to_string(i) + "\n";
    const std::string path = writeText("ids-changing.csv", head + "38.8,-120.5,B\n");
    FireReader reader(path);
    reader.takeIdsFrom("incident");
    // The last id was unique when takeIdsFrom checked it; now it repeats the id of row 1, which
    // only the second reading can notice.
    writeText("ids-changing.csv", head + "38.8,-120.5,F0\n");
    try {
        readAll(reader);
        ADD_FAILURE() << "read a list whose ids changed";
    } catch (const FireListDamaged& error) {
        EXPECT_NE(std::string(error.what()).find("row 5001, column incident holds \"F0\""), std::string::npos)
            << error.what();
    }
}

// A GPX file numbers every layer's features from 0: its waypoints, route points and track
// points get ids of their own, and the list says once that vertices are planned as fires.
TEST(FireIds, AGpxFilesLayersKeepTheirIdsApart) {
    const std::string path = writeText("layers.gpx", R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="38.1" lon="-120.1"><ele>500</ele></wpt>
<rte><rtept lat="38.2" lon="-120.2"/><rtept lat="38.3" lon="-120.3"/></rte>
<trk><trkseg><trkpt lat="38.4" lon="-120.4"/><trkpt lat="38.5" lon="-120.5"/></trkseg></trk>
</gpx>
)");
    FireReader reader(path);
    EXPECT_EQ(reader.idKind(), vek::qor::qnt::Property::Kind::String);
    ASSERT_EQ(reader.notices().size(), 1u);
    EXPECT_NE(reader.notices()[0].find("its 2 route points and 2 track points are planned as fires"), std::string::npos)
        << reader.notices()[0];
    std::vector<std::string> ids;
    for (const FireRecord& fire : readAll(reader)) ids.push_back(fire.id);
    // The route and the track are records too, which makes seven ids in all. Waypoints keep the
    // bare number and the other layers put a prefix before theirs, so the five features numbered 0
    // stay distinct. The prefixes are also why the id kind above is String.
    EXPECT_EQ(ids, (std::vector<std::string>{"0", "rte-0", "trk-0", "rtept-0", "rtept-1", "trkpt-0", "trkpt-1"}));

    const std::string waypoints = writeText("waypoints.gpx", R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="38.1" lon="-120.1"><ele>500</ele></wpt>
</gpx>
)");
    FireReader plain(waypoints);
    EXPECT_EQ(plain.idKind(), vek::qor::qnt::Property::Kind::Integer64) << "waypoints keep today's ids";
    EXPECT_TRUE(plain.notices().empty());
}

}  // namespace
}  // namespace firepoint::tools

// GeoPackage targets that SQLite is not done with: a journal left by a writer killed mid-transaction,
// and a writer holding its transaction open while the program runs. Both are made by the sqlite3
// program itself; the target must never be replaced so that the next reader ruins it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRunner.h"
#include "ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;
using firepoint::testing::Outcome;
using firepoint::testing::readFile;
using firepoint::testing::runProgram;
using firepoint::testing::writeFile;

const std::string kProgram = FIREPOINT_PLAN_PROGRAM;
const std::string kSqlite = FIREPOINT_SQLITE3;
const std::string kMission = std::string(FIREPOINT_EXAMPLES_DIR) + "/sierra-foothills.json";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class BusyDatabaseTarget : public firepoint::testing::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure()) return;
        writeFile(scratch_ / "fires.csv", "id,longitude,latitude,height\n1,-120.6532,38.7241,612\n2,-120.6,38.8,700\n");
    }

    std::vector<std::string> arguments(bool batch, const fs::path& target) const {
        if (!batch) return {kMission, "-o", target.string()};
        return {"--fires", (scratch_ / "fires.csv").string(), "--mission", kMission, "-o", target.string()};
    }

    // What sqlite3 prints for `sql` on `database`, standard error included.
    std::string query(const fs::path& database, const std::string& sql) const {
        const fs::path printed = scratch_ / "query.txt";
        const std::string command =
            "'" + kSqlite + "' '" + database.string() + "' \"" + sql + "\" > '" + printed.string() + "' 2>&1";
        std::system(command.c_str());
        return readFile(printed);
    }
};

TEST_F(BusyDatabaseTarget, AJournalOfAKilledWriterIsNotLeftToTheNewFile) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "a batch's GeoPackage" : "one route's GeoPackage");
        const fs::path target = scratch_ / (batch ? "routes.gpkg" : "route.gpkg");
        ASSERT_EQ(runProgram(kProgram, arguments(batch, target), {}, scratch_).status, 0);
        // A transaction larger than the writer's page cache, so that the file itself holds half of
        // it when the writer is killed and only the journal can bring the old file back.
        writeFile(scratch_ / "killed.sql",
                  "PRAGMA cache_size=1;\nBEGIN;\nCREATE TABLE filler(b);\n"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                  "INSERT INTO filler SELECT randomblob(2000) FROM n;\n"
                  ".shell kill -KILL $PPID\n");
        std::system(("'" + kSqlite + "' '" + target.string() + "' < '" + (scratch_ / "killed.sql").string() +
                     "' > /dev/null 2>&1")
                        .c_str());
        const fs::path journal = target.string() + "-journal";
        ASSERT_TRUE(fs::exists(journal));
        const std::string journalBytes = readFile(journal);

        const Outcome outcome = runProgram(kProgram, arguments(batch, target), {}, scratch_);
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "cannot write " + target.string() + ": " + journal.string())) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "did not finish")) << outcome.err;
        EXPECT_FALSE(contains(outcome.out + outcome.err, "written to"));
        EXPECT_EQ(readFile(journal), journalBytes);
        // The old file comes back whole from its journal, as SQLite recovers it.
        EXPECT_EQ(query(target, "PRAGMA integrity_check; SELECT count(*) FROM sqlite_master WHERE name = 'filler';"),
                  "ok\n0\n");
        EXPECT_FALSE(fs::exists(journal));
        // And then the program replaces it.
        EXPECT_EQ(runProgram(kProgram, arguments(batch, target), {}, scratch_).status, 0);
        EXPECT_EQ(query(target, "PRAGMA integrity_check;"), "ok\n");
    }
}

TEST_F(BusyDatabaseTarget, AWriterInItsTransactionIsNamedAndCommitsToTheFileItOpened) {
    const fs::path target = scratch_ / "route.gpkg";
    ASSERT_EQ(runProgram(kProgram, arguments(false, target), {}, scratch_).status, 0);
    const fs::path ready = scratch_ / "writer.pid";
    std::FILE* writer = popen(("'" + kSqlite + "' '" + target.string() + "' > /dev/null").c_str(), "w");
    ASSERT_NE(writer, nullptr);
    std::fprintf(writer,
                 "BEGIN;\nCREATE TABLE notes(t);\nINSERT INTO notes VALUES('kept');\n.shell echo $PPID > '%s'\n",
                 ready.c_str());
    std::fflush(writer);
    for (int wait = 0; wait < 1000 && readFile(ready).empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string pid = readFile(ready);
    ASSERT_FALSE(pid.empty());
    pid.pop_back();

    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "a batch's GeoPackage" : "one route's GeoPackage");
        const Outcome outcome = runProgram(kProgram, arguments(batch, target), {}, scratch_);
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "cannot write " + target.string() + ": process " + pid + " is writing it"))
            << outcome.err;
    }

    std::fprintf(writer, "COMMIT;\n.quit\n");
    EXPECT_EQ(pclose(writer), 0);
    EXPECT_EQ(query(target, "PRAGMA integrity_check; SELECT t FROM notes;"), "ok\nkept\n");
}

// A writer that begins on the old file while the run plans is found when the run puts its file in
// place, not only when it starts: the run is refused, and the writer's commit lands in the file.
TEST_F(BusyDatabaseTarget, AWriterThatBeginsWhileTheRunPlansIsFoundAtTheEnd) {
    const fs::path target = scratch_ / "routes.gpkg";
    ASSERT_EQ(runProgram(kProgram, arguments(true, target), {}, scratch_).status, 0);
    // Enough fires that the run is still planning when the writer has begun.
    std::string many = "id,longitude,latitude,height\n";
    for (int i = 0; i < 100000; ++i)
        many += std::to_string(i) + "," + std::to_string(-120.66 - 0.00001 * i) + ",38.72,600\n";
    writeFile(scratch_ / "fires.csv", many);
    const fs::path ready = scratch_ / "writer.pid";
    std::FILE* writer = nullptr;
    std::string pid;
    const Outcome outcome =
        firepoint::testing::runProgramWhile(kProgram, arguments(true, target), {}, scratch_, [&](pid_t) {
            // Once the run has made its work folder, past its first look at the target.
            const auto working = [&] {
                for (const auto& entry : fs::directory_iterator(scratch_)) {
                    if (entry.path().filename().string().rfind(".routes.gpkg.", 0) == 0) return true;
                }
                return false;
            };
            for (int wait = 0; wait < 20000 && !working(); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            writer = popen(("'" + kSqlite + "' '" + target.string() + "' > /dev/null").c_str(), "w");
            if (writer == nullptr) return;
            std::fprintf(writer,
                         "BEGIN;\nCREATE TABLE notes(t);\nINSERT INTO notes VALUES('kept');\n"
                         ".shell echo $PPID > '%s'\n",
                         ready.c_str());
            std::fflush(writer);
            for (int wait = 0; wait < 1000 && readFile(ready).empty(); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            pid = readFile(ready);
        });
    ASSERT_NE(writer, nullptr);
    ASSERT_FALSE(pid.empty());
    pid.pop_back();
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "cannot write " + target.string() + ": process " + pid + " is writing it"))
        << outcome.err;
    std::fprintf(writer, "COMMIT;\n.quit\n");
    EXPECT_EQ(pclose(writer), 0);
    EXPECT_EQ(query(target, "PRAGMA integrity_check; SELECT t FROM notes;"), "ok\nkept\n");
}

}  // namespace

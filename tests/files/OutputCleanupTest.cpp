// Outputs being written when a signal ends the program: the work directories go, the targets
// stay as they were, and the program ends by the same signal.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFiles.h"
#include "files/OutputFile.h"
#include "files/SignalCleanup.h"

namespace firepoint::tools {
namespace {

namespace fs = std::filesystem;

constexpr char kOldContent[] = "the route planned yesterday\n";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputCleanup : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        scratch_ = firepoint::testing::makeScratchDirectory("output-cleanup");
        ASSERT_FALSE(scratch_.empty());
        std::ofstream(scratch_ / "route.kml", std::ios::binary) << kOldContent;
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // Starts writing the route and two outputs beside it (one with a sidecar and a folder of
    // its own, as some drivers write), then raises `signal` with the outputs unfinished.
    void writeUntil(int signal) {
        // The signals that dump a core end the child without leaving one behind.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        removeWorkDirectoriesOnSignals();
        OutputFile route((scratch_ / "route.kml").string());
        OutputFile table((scratch_ / "table.csv").string());
        OutputFile fresh((scratch_ / "fresh.gpx").string());
        std::ofstream(route.workPath()) << "<kml>half";
        std::ofstream(table.workPath()) << "a,b\n";
        std::ofstream(fs::path(table.workPath()).replace_extension(".prj")) << "GEOGCS";
        fs::create_directories(fs::path(fresh.workPath()).parent_path() / "layers" / "deeper");
        std::ofstream(fs::path(fresh.workPath()).parent_path() / "layers" / "deeper" / "points.csv") << "x";
        raise(signal);
    }

    fs::path scratch_;
};

TEST_F(OutputCleanup, SignalsRemoveWorkDirectoriesAndEndTheProgramByTheSignal) {
    // Every signal that ends a program by default, those that dump a core among them; the
    // faults (SIGSEGV, SIGBUS, ...) are left out, whose handler a sanitizer build keeps.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPWR,
                             SIGIO, SIGABRT, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(writeUntil(signal), ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(namesIn(scratch_), std::vector<std::string>{"route.kml"});
        EXPECT_EQ(readFile(scratch_ / "route.kml"), kOldContent);
    }
}

TEST_F(OutputCleanup, SignalIgnoredAtTheStartStaysIgnored) {
    const auto ignoreThenWrite = [this] {
        signal(SIGHUP, SIG_IGN);
        writeUntil(SIGHUP);
        // Reached: the outputs were dropped as usual on the way out of `writeUntil`.
        std::exit(7);
    };
    EXPECT_EXIT(ignoreThenWrite(), ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(namesIn(scratch_), std::vector<std::string>{"route.kml"});
}

TEST_F(OutputCleanup, SignalsOfAFailedWriteAreIgnored) {
    // A closed pipe or the file size limit: the write fails with its reason instead, and the
    // program goes on to report it and drop its outputs as on any failed write.
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        SCOPED_TRACE(signal);
        const auto raiseThenGoOn = [this, signal] {
            writeUntil(signal);
            std::exit(7);
        };
        EXPECT_EXIT(raiseThenGoOn(), ::testing::ExitedWithCode(7), "");
        EXPECT_EQ(namesIn(scratch_), std::vector<std::string>{"route.kml"});
    }
}

TEST_F(OutputCleanup, ForgottenDirectoriesAreLeftAlone) {
    // A committed output's directory is forgotten: a later signal removes nothing of it.
    const fs::path kept = scratch_ / "kept";
    fs::create_directory(kept);
    std::ofstream(kept / "file") << "x";
    const int ticket = rememberWorkDirectory(fs::absolute(kept).c_str());
    ASSERT_GE(ticket, 0);
    forgetWorkDirectory(ticket);
    removeWorkDirectories();
    EXPECT_TRUE(fs::exists(kept / "file"));

    const int again = rememberWorkDirectory(fs::absolute(kept).c_str());
    ASSERT_GE(again, 0);
    removeWorkDirectories();
    forgetWorkDirectory(again);
    EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace firepoint::tools

// A batch interrupted by a signal leaves the target as it was and no work folder beside it.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRunner.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTemplate[] = R"({"origin": [-120.7001, 38.6952, 540.0], "destination": [-120.7001, 38.6952, 540.0],
  "relativeHeight": 150, "vehicle": {"minTurnAngle": 30}})";

// Those a user sends (Ctrl-C, Ctrl-Backslash, a closed terminal, kill) and those the system sends (the CPU
// time limit, a profiling timer), alike.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGPROF, SIGUSR1};

// While one lives, this process ignores and blocks the signals, as a suite started in the background or under
// nohup ignores some of them; the program run must still start with each at its default.
class IgnoredHere {
public:
    IgnoredHere() {
        sigset_t held;
        sigemptyset(&held);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &ignore, &previous_[i]);
            sigaddset(&held, kSignals[i]);
        }
        pthread_sigmask(SIG_BLOCK, &held, &mask_);
    }
    // A Ctrl-C meant for this process is held, not lost: the actions come back before the mask does.
    ~IgnoredHere() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }
    IgnoredHere(const IgnoredHere&) = delete;
    IgnoredHere& operator=(const IgnoredHere&) = delete;

private:
    struct sigaction previous_[std::size(kSignals)]{};
    sigset_t mask_{};
};

// Entries of `folder` other than the ones named.
std::vector<std::string> othersIn(const fs::path& folder, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

TEST(InterruptedBatch, SignalsRemoveTheWorkFolderAndKeepTheTarget) {
    const fs::path scratch = firepoint::testing::makeScratchDirectory("interrupted");
    ASSERT_FALSE(scratch.empty());
    firepoint::testing::writeFile(scratch / "template.json", kTemplate);
    // Enough fires that the batch is still writing when the signal comes.
    std::ostringstream fires;
    fires << "lon,lat,height\n";
    for (int i = 0; i < 200000; ++i) fires << -121.0 + 0.00001 * i << ",38.7," << 600 + i % 100 << "\n";
    firepoint::testing::writeFile(scratch / "fires.csv", fires.str());
    const std::vector<std::string> inputs = {"template.json", "fires.csv", "routes.geojson"};

    const IgnoredHere ignored;
    for (const int signal : kSignals) {
        SCOPED_TRACE(signal);
        firepoint::testing::writeFile(scratch / "routes.geojson", "the routes of yesterday");
        bool sawWorkFolder = false;
        const firepoint::testing::Outcome run = firepoint::testing::runProgramWhile(
            FIREPOINT_PLAN_PROGRAM,
            {"--fires", (scratch / "fires.csv").string(), "--mission", (scratch / "template.json").string(), "-o",
             (scratch / "routes.geojson").string(), "--threads", "2"},
            {}, scratch, [&](pid_t child) {
                // Signal once the work folder is there, so that there is something to remove.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (std::chrono::steady_clock::now() < deadline && !sawWorkFolder) {
                    for (const std::string& other : othersIn(scratch, inputs)) {
                        if (other.rfind(".routes.geojson", 0) == 0) sawWorkFolder = true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                kill(child, signal);
            });
        ASSERT_TRUE(sawWorkFolder);
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        EXPECT_EQ(firepoint::testing::readFile(scratch / "routes.geojson"), "the routes of yesterday");
        // The runner's own capture files start with a dot too, and are gone once it returns.
        EXPECT_EQ(othersIn(scratch, inputs), std::vector<std::string>{});
    }
    fs::remove_all(scratch);
}

// Asked to stop (Ctrl-C, kill, a closed terminal) while it writes a mission per fire, a batch keeps
// the missions it wrote and leaves the index of every fire, those not reached as stopped; it says
// so, and still ends by the signal.
TEST(InterruptedBatch, AStoppedRunOfMissionsLeavesTheIndexOfEveryFire) {
    const fs::path scratch = firepoint::testing::makeScratchDirectory("stopped");
    ASSERT_FALSE(scratch.empty());
    firepoint::testing::writeFile(scratch / "template.json", kTemplate);
    constexpr int kFires = 3000;
    std::ostringstream fires;
    fires << "lon,lat,height\n";
    for (int i = 0; i < kFires; ++i) fires << -120.70 + 0.00001 * i << ",38.70," << 600 + i % 100 << "\n";
    firepoint::testing::writeFile(scratch / "fires.csv", fires.str());
    const IgnoredHere ignored;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const fs::path folder = scratch / "missions";
        fs::remove_all(folder);
        const firepoint::testing::Outcome run = firepoint::testing::runProgramWhile(
            FIREPOINT_PLAN_PROGRAM,
            {"--fires", (scratch / "fires.csv").string(), "--mission", (scratch / "template.json").string(), "-o",
             (folder / "{fireId}.plan").string(), "--threads", "2"},
            {}, scratch, [&](pid_t child) {
                // Once a few missions are in place.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (std::chrono::steady_clock::now() < deadline && !fs::exists(folder / "3.plan")) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                kill(child, signal);
            });
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        std::istringstream index(firepoint::testing::readFile(folder / "index.csv"));
        std::string line;
        std::getline(index, line);
        EXPECT_EQ(line, "fireId,row,file,status,reason,flightTime,clearance,warnings");
        int rows = 0;
        int planned = 0;
        int stopped = 0;
        for (; std::getline(index, line); ++rows) {
            EXPECT_EQ(line.rfind(std::to_string(rows + 1) + "," + std::to_string(rows + 1) + ",", 0), 0u) << line;
            if (line.find(",planned,") != std::string::npos) {
                ++planned;
                EXPECT_TRUE(fs::exists(folder / (std::to_string(rows + 1) + ".plan"))) << line;
            } else if (line.find(",,stopped,the run was stopped by a signal before this fire was planned,") !=
                       std::string::npos) {
                ++stopped;
                EXPECT_FALSE(fs::exists(folder / (std::to_string(rows + 1) + ".plan"))) << line;
            } else {
                ADD_FAILURE() << line;
            }
        }
        EXPECT_EQ(rows, kFires);
        EXPECT_GE(planned, 3);
        EXPECT_GT(stopped, 0);
        const std::string kept = "stopped after " + std::to_string(planned) + " fires planned, 0 not, " +
                                 std::to_string(stopped) + " not reached; " + std::to_string(planned) +
                                 " missions written as " + (folder / "{fireId}.plan").string() + " are kept";
        EXPECT_NE(run.err.find(kept), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("index " + (folder / "index.csv").string() + " lists every fire of the list, the " +
                               std::to_string(stopped) + " not reached as stopped"),
                  std::string::npos)
            << run.err;
        // Nothing else: no work folder, no lock.
        EXPECT_EQ(othersIn(folder, {"index.csv"}).size(), static_cast<std::size_t>(planned)) << run.err;
    }
    fs::remove_all(scratch);
}

TEST(InterruptedBatch, AClosedStandardErrorEndsNothing) {
    const fs::path scratch = firepoint::testing::makeScratchDirectory("closed-stderr");
    ASSERT_FALSE(scratch.empty());
    firepoint::testing::writeFile(scratch / "template.json", kTemplate);
    // Every other fire lies beyond the pole and is named on standard error.
    std::ostringstream fires;
    fires << "lon,lat,height\n";
    for (int i = 0; i < 2000; ++i) fires << -121.0 + 0.0001 * i << "," << (i % 2 == 0 ? "38.7" : "95") << ",600\n";
    firepoint::testing::writeFile(scratch / "fires.csv", fires.str());
    const firepoint::testing::Outcome run = firepoint::testing::runProgramIn(
        FIREPOINT_PLAN_PROGRAM, {"--fires", "fires.csv", "--mission", "template.json", "-o", "routes.geojson"}, scratch,
        firepoint::testing::StandardError::ClosedPipe);
    EXPECT_EQ(run.status, 1);
    const std::string routes = firepoint::testing::readFile(scratch / "routes.geojson");
    std::size_t lines = 0;
    for (std::size_t at = routes.find("\"LineString\""); at != std::string::npos;
         at = routes.find("\"LineString\"", at + 1))
        ++lines;
    // Each planned fire's route line and its whole flight's.
    EXPECT_EQ(lines, 2000u);
    EXPECT_EQ(othersIn(scratch, {"template.json", "fires.csv", "routes.geojson", "routes.geojson.log", "routes.qml"}),
              std::vector<std::string>{});
    fs::remove_all(scratch);
}

}  // namespace

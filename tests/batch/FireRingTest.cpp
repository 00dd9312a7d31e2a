// The ring that carries a batch's fires from the reader through the planners to the delivering
// thread: order, wake-ups and failures, with a reader and planners that stand in for the real ones.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch/FireRing.h"

namespace firepoint::tools {
namespace {

// Reads fires 1 to `count`; throws on fire `failAt` (0: never).
FireRing::Read countTo(std::size_t count, std::size_t failAt = 0) {
    auto next = std::make_shared<std::size_t>(0);
    return [=](FireFeature& feature) {
        if (*next == count) return false;
        if (++*next == failAt) throw std::runtime_error("row " + std::to_string(failAt) + ": cannot be read");
        feature.row = *next;
        return true;
    };
}

// Plans a fire as its row, in a time that differs from fire to fire so that planners overtake
// each other.
FireRing::PlannerStart planRows() {
    return [](unsigned) {
        return [](FireFeature& feature, FireRing::Work& work) {
            if (feature.row % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200 + feature.row % 300));
            work.outcome.problem = std::to_string(feature.row);
        };
    };
}

TEST(FireRing, DeliversEveryFireOnceInTheOrderRead) {
    struct Case {
        unsigned threads;
        std::size_t perThread;
        std::size_t fires;
    };
    for (const Case& c : {Case{1, 2, 100}, Case{4, 2, 1000}, Case{7, 3, 2000}, Case{16, 4, 3}, Case{3, 2, 0}}) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.fires) + " fires");
        FireRing ring(c.threads, c.perThread);
        std::vector<std::string> delivered;
        const std::size_t count =
            ring.run(countTo(c.fires), planRows(), [&](FireOutcome& outcome) { delivered.push_back(outcome.problem); });
        EXPECT_EQ(count, c.fires);
        ASSERT_EQ(delivered.size(), c.fires);
        for (std::size_t i = 0; i < delivered.size(); ++i) ASSERT_EQ(delivered[i], std::to_string(i + 1)) << i;
    }
}

// Every planner is woken for the fires there are: each fire's plan waits until all planners are
// planning at once, which they reach only if none is left asleep. A planner left asleep makes the
// wait run out instead of hanging the test.
TEST(FireRing, WakesEveryPlanner) {
    constexpr unsigned kThreads = 6;
    std::mutex mutex;
    std::condition_variable changed;
    unsigned planning = 0;
    bool allMet = false;
    std::atomic<unsigned> started{0};
    const FireRing::PlannerStart start = [&](unsigned) {
        ++started;
        return [&](FireFeature& feature, FireRing::Work& work) {
            std::unique_lock<std::mutex> lock(mutex);
            ++planning;
            if (planning == kThreads) allMet = true;
            changed.notify_all();
            const bool met = changed.wait_for(lock, std::chrono::seconds(10), [&] { return allMet; });
            // Once one wait runs out the others need not wait as long.
            allMet = true;
            changed.notify_all();
            --planning;
            work.outcome.problem = met ? std::to_string(feature.row) : "a planner was never woken";
        };
    };
    // The fires come late, so that every planner has gone to sleep before the first.
    const FireRing::Read fires = [late = true, read = countTo(kThreads * 40)](FireFeature& feature) mutable {
        if (late) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        late = false;
        return read(feature);
    };
    FireRing ring(kThreads, 2);
    std::vector<std::string> delivered;
    ring.run(fires, start, [&](FireOutcome& outcome) { delivered.push_back(outcome.problem); });
    EXPECT_EQ(started, kThreads);
    ASSERT_EQ(delivered.size(), kThreads * 40);
    for (std::size_t i = 0; i < delivered.size(); ++i) ASSERT_EQ(delivered[i], std::to_string(i + 1)) << i;
}

// A failure on any of the three sides stops the others and comes back from `run`, after the fires
// before it were delivered in order; nothing hangs.
TEST(FireRing, AFailureStopsEveryThreadAndIsRethrown) {
    struct Case {
        const char* what;
        std::size_t readFailsAt;
        std::size_t planFailsAt;
        std::size_t deliverFailsAt;
        std::string message;
    };
    const Case cases[] = {
        {"the reader", 500, 0, 0, "row 500: cannot be read"},
        {"the reader at once", 1, 0, 0, "row 1: cannot be read"},
        {"a planner", 0, 300, 0, "cannot plan fire 300"},
        {"the delivery", 0, 0, 200, "cannot write fire 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FireRing::PlannerStart start = [&c](unsigned) {
            return [&c](FireFeature& feature, FireRing::Work& work) {
                if (feature.row == c.planFailsAt)
                    throw std::runtime_error("cannot plan fire " + std::to_string(feature.row));
                work.outcome.problem = std::to_string(feature.row);
            };
        };
        FireRing ring(4, 2);
        std::vector<std::string> delivered;
        try {
            ring.run(countTo(2000, c.readFailsAt), start, [&](FireOutcome& outcome) {
                if (outcome.problem == std::to_string(c.deliverFailsAt)) {
                    throw std::runtime_error("cannot write fire " + outcome.problem);
                }
                delivered.push_back(outcome.problem);
            });
            ADD_FAILURE() << "no failure came back";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        const std::size_t failedAt = c.readFailsAt + c.planFailsAt + c.deliverFailsAt;
        EXPECT_LT(delivered.size(), failedAt);
        for (std::size_t i = 0; i < delivered.size(); ++i) ASSERT_EQ(delivered[i], std::to_string(i + 1)) << i;
    }
}

// Whether the calling thread holds `signal` back.
bool holds(int signal) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

// A signal sent to the program reaches the delivering thread, whose cleanup then runs at once:
// the reader and the planners hold back every signal from outside, not those a fault raises in
// them, and the delivering thread holds back none.
TEST(FireRing, SignalsFromOutsideAreTheDeliveringThreads) {
    const int outside[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGPROF, SIGRTMIN};
    const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    std::mutex mutex;
    std::vector<std::string> wrong;
    const auto check = [&](const char* thread, bool outsideHeld) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const int signal : outside)
            if (holds(signal) != outsideHeld) wrong.push_back(std::string(thread) + " " + std::to_string(signal));
        for (const int signal : faults)
            if (holds(signal)) wrong.push_back(std::string(thread) + " holds " + std::to_string(signal));
    };
    const FireRing::Read read = [&, next = countTo(50)](FireFeature& feature) {
        check("reader", true);
        return next(feature);
    };
    const FireRing::PlannerStart start = [&](unsigned) {
        return [&](FireFeature& feature, FireRing::Work& work) {
            check("planner", true);
            work.outcome.problem = std::to_string(feature.row);
        };
    };
    FireRing ring(3, 2);
    ring.run(read, start, [&](FireOutcome&) { check("delivery", false); });
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
}  // namespace firepoint::tools

/*
 * Tests a name-keyed driver record and the process-wide registry that holds such records. The
 * record tests work on plain local objects: equality, copying, assignment and handle casts. The
 * registry tests share one singleton, so their fixture notes each name it registers and withdraws
 * it after the test, which keeps the tests independent of their order. Ownership goes into the
 * registry as a raw pointer and comes back as a unique_ptr on deregistration. The last test runs
 * that cycle on writer threads while reader threads look up other names.
 */
#include "vek/qor/msn/PlannerDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/Planner.h"
#include "vek/qor/msn/PlannerDriverManager.h"
#include "vek/qor/msn/Target.h"

namespace {

using namespace vek::qor::msn;

// Two do-nothing functions with the signature pfnReplan takes. The tests compare their addresses
// and do not call them, which shows which pointer a copy or an assignment carried over.
void replanA(Planner&, Plan&, Target&, bool, std::function<int(double, const char*, void*)>) {}
void replanB(Planner&, Plan&, Target&, bool, std::function<int(double, const char*, void*)>) {}

PlannerDriverManager& registry() {
    return PlannerDriverManager::getInstance();
}

// Takes back whatever a test registered, on every way out of it.
class RegistryTest : public ::testing::Test {
protected:
    // The unique_ptr that deregisterDriver returns is dropped at once, which deletes the driver. A
    // name the test has already withdrawn yields null here, so a second removal does no harm.
    void TearDown() override {
        for (const std::string& name : registered_) registry().deregisterDriver(CPLString(name));
    }

    // Hands a new driver to the registry and returns a plain pointer for comparisons. The caller
    // must not delete it, and it stays valid until the name is deregistered. The name is noted
    // before registration, so TearDown also knows it if a later step fails.
    PlannerDriver* add(const char* name, const char* description = "") {
        auto* driver = new PlannerDriver(CPLString(name), CPLString(description));
        registered_.emplace_back(name);
        registry().registerDriver(driver);
        return driver;
    }

    std::vector<std::string> registered_;
};

TEST(PlannerDriverTest, EqualityFoldsAsciiCaseOnly) {
    struct Case {
        const char* left;
        const char* right;
        bool equal;
    };
    // The bracket pairs differ by 0x20 just as letters do: '[' is 0x5B and '{' is 0x7B, so folding
    // by setting that bit blindly would make them equal. In the last row the accented letters have
    // identical bytes on both sides, and the ASCII t against T is the one difference, hence equal.
    const Case cases[] = {
        {"HostTestDriver", "HostTestDriver", true},
        {"HostTestDriver", "HOSTTESTDRIVER", true},
        {"hosttestdriver", "HostTestDriver", true},
        {"", "", true},
        {"HostTestDriver", "HostTestDriver ", false},
        {"HostTestDriver ", "HostTestDriver", false},
        {"HostTestDriver", "HostTestDrive", false},
        {"HostTestDriver", "HostTestDrivers", false},
        {"HostTestDriver", "", false},
        // Characters 0x20 apart that are not letters must not fold into each other.
        {"a[b", "a{b", false},
        {"x@", "x`", false},
        // Beyond ASCII nothing is folded: Latin-1 capital and small E with acute.
        {"\xC9t\xE9", "\xE9t\xE9", false},
        {"\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\xA9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.left + "\" vs \"" + c.right + "\"");
        const PlannerDriver left{CPLString(c.left), CPLString("one")};
        PlannerDriver right{CPLString(c.right), CPLString("another")};
        // The descriptions and the function pointers differ in each row, so a match can rest on
        // the name alone. Both operand orders are tried because the relation has to be symmetric.
        right.pfnReplan = replanB;
        EXPECT_EQ(left == right, c.equal);
        EXPECT_EQ(right == left, c.equal);
    }
}

TEST(PlannerDriverTest, ConstructionCopyAndAssignment) {
    PlannerDriver original(CPLString("HostTestDriver"), CPLString("Host test"));
    EXPECT_EQ(original.pfnReplan, nullptr);
    EXPECT_EQ(original.name(), "HostTestDriver");
    EXPECT_EQ(original.description(), "Host test");
    original.pfnReplan = replanA;
    original.description() = "changed in place";
    // The cast to const selects the read-only accessor, which must see the text changed through
    // the mutable one.
    EXPECT_EQ(static_cast<const PlannerDriver&>(original).description(), "changed in place");

    const PlannerDriver copy(original);
    EXPECT_EQ(copy.pfnReplan, replanA);
    EXPECT_EQ(copy.name(), "HostTestDriver");
    EXPECT_EQ(copy.description(), "changed in place");

    PlannerDriver assigned(CPLString("Other"), CPLString("other"));
    assigned.pfnReplan = replanB;
    // The target starts with a different name, description and pointer, so any member that
    // operator= left out would keep its old value and show up below.
    PlannerDriver& returned = (assigned = original);
    EXPECT_EQ(&returned, &assigned);
    EXPECT_EQ(assigned.pfnReplan, replanA);
    EXPECT_EQ(assigned.name(), "HostTestDriver");
    EXPECT_EQ(assigned.description(), "changed in place");

    // Self-assignment through a reference. An operator= that released or cleared its own members
    // before copying would lose the values checked here.
    PlannerDriver& alias = assigned;
    assigned = alias;
    EXPECT_EQ(assigned.pfnReplan, replanA);
    EXPECT_EQ(assigned.name(), "HostTestDriver");
    EXPECT_EQ(assigned.description(), "changed in place");

    // A handle is the object's own address without any wrapper, so the round trip gives back the
    // same pointer and null stays null.
    EXPECT_EQ(PlannerDriver::FromHandle(PlannerDriver::ToHandle(&original)), &original);
    EXPECT_EQ(PlannerDriver::ToHandle(&original), static_cast<void*>(&original));
    EXPECT_EQ(PlannerDriver::FromHandle(nullptr), nullptr);
}

TEST_F(RegistryTest, OneRegistryThatOwnsWhatItIsGiven) {
    EXPECT_EQ(&PlannerDriverManager::getInstance(), &PlannerDriverManager::getInstance());

    EXPECT_EQ(registry().getDriverByName(CPLString("HostTestOwned")), nullptr);
    // Counts are compared with this starting value, not with fixed numbers, because the singleton
    // may already hold drivers from elsewhere in the process.
    const std::size_t before = registry().driverCount();
    PlannerDriver* driver = add("HostTestOwned", "owned by the registry");
    // The record can still be changed through the raw pointer after registration. The same pointer
    // value must then come back from the registry, along with this change.
    driver->pfnReplan = replanA;
    EXPECT_EQ(registry().driverCount(), before + 1);
    EXPECT_EQ(registry().getDriverByName(CPLString("HostTestOwned")), driver);
    // Look-up folds case as drivers compare.
    EXPECT_EQ(registry().getDriverByName(CPLString("hosttestowned")), driver);
    EXPECT_EQ(registry().getDriverByName(CPLString("HOSTTESTOWNED")), driver);
    EXPECT_EQ(registry().getDriverByName(CPLString("HostTestOwned ")), nullptr);

    const std::vector<CPLString> names = registry().driverNames();
    EXPECT_NE(std::find(names.begin(), names.end(), CPLString("HostTestOwned")), names.end());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    // Deregistering hands the very record back; the registry forgets it.
    std::unique_ptr<PlannerDriver> back = registry().deregisterDriver(CPLString("HOSTtestOWNED"));
    // A fatal assertion, because the next lines dereference the returned pointer.
    ASSERT_EQ(back.get(), driver);
    EXPECT_EQ(back->pfnReplan, replanA);
    EXPECT_EQ(back->description(), "owned by the registry");
    EXPECT_EQ(registry().getDriverByName(CPLString("HostTestOwned")), nullptr);
    EXPECT_EQ(registry().driverCount(), before);
    // Withdrawing an unknown name gives null and does not throw, which TearDown relies on for this
    // test's own name.
    EXPECT_EQ(registry().deregisterDriver(CPLString("HostTestOwned")), nullptr);
}

TEST_F(RegistryTest, SecondRecordUnderTheSameNameIsRefusedAndFreed) {
    PlannerDriver* first = add("HostTestTwice", "first");
    // The exact, upper-case and lower-case spellings all collide with the first record, since
    // registration compares names with the same case folding as look-up.
    for (const char* name : {"HostTestTwice", "HOSTTESTTWICE", "hosttesttwice"}) {
        SCOPED_TRACE(name);
        // Leak detection would report this record if the refusal did not free it.
        auto* second = new PlannerDriver(CPLString(name), CPLString("second"));
        // Ownership passes to the registry even when it throws, so the pointer must be neither
        // used nor deleted after this call.
        EXPECT_THROW(registry().registerDriver(second), std::invalid_argument);
        EXPECT_EQ(registry().getDriverByName(CPLString("HostTestTwice")), first);
        EXPECT_EQ(first->description(), "first");
    }
    EXPECT_THROW(registry().registerDriver(nullptr), std::invalid_argument);
}

// Readers look up a stable set of names while writers register and deregister others. Under
// ThreadSanitizer this checks the registry's locking; in any build, that no reader ever misses
// a stable driver and that each writer gets back the very record it registered.
TEST_F(RegistryTest, LookUpsRaceWithRegistrationsOfOtherNames) {
    // These drivers are registered before any thread starts, and the vector is only read
    // afterwards, so the readers need no lock for it.
    constexpr int kStable = 4;
    std::vector<PlannerDriver*> stable;
    for (int i = 0; i < kStable; ++i) {
        stable.push_back(add(("HostTestStable" + std::to_string(i)).c_str()));
    }

    constexpr int kWriters = 2;
    constexpr int kRounds = 300;
    // Worker threads record trouble in atomic counters, and the main thread judges them after the
    // joins.
    std::atomic<int> writersDone{0};
    std::atomic<int> missing{0};
    std::atomic<int> wrongName{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int round = 0; round < kRounds; ++round) {
                // The writer's number is part of the name, so the two writers cannot collide and
                // no registration should be refused. Writer 1 in round 7 uses HostTestChurn1_2,
                // because 7 % 5 is 2.
                const CPLString name("HostTestChurn" + std::to_string(w) + "_" +
                                     std::to_string(round % 5));
                try {
                    registry().registerDriver(new PlannerDriver(name, CPLString("churn")));
                } catch (const std::invalid_argument&) {
                    ++refused;
                }
                // Withdrawn in the same round, so the name is free again when it recurs five
                // rounds later.
                std::unique_ptr<PlannerDriver> back = registry().deregisterDriver(name);
                if (!back || back->name() != name) ++wrongName;
            }
            ++writersDone;
        });
    }
    for (int r = 0; r < 4; ++r) {
        threads.emplace_back([&, r] {
            int lookups = 0;
            // A reader goes on until both writers have finished and it has made at least 200
            // look-ups, so it overlaps the whole churn and still does some work if the writers
            // finish early.
            while (writersDone.load() < kWriters || lookups < 200) {
                // The reader's number shifts its starting point: reader 3 on look-up 2 takes index
                // 5 % 4 = 1.
                const int i = (lookups + r) % kStable;
                PlannerDriver* found =
                    registry().getDriverByName(CPLString("hostteststable" + std::to_string(i)));
                if (found != stable[static_cast<std::size_t>(i)]) ++missing;
                for (const CPLString& name : registry().driverNames()) {
                    if (name.empty()) ++wrongName;
                }
                ++lookups;
            }
        });
    }
    // The threads hold references to the locals above, so they must end before the counters are
    // read and before the test returns.
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(wrongName.load(), 0);
    EXPECT_EQ(refused.load(), 0);
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(registry().getDriverByName(
                          CPLString("HostTestChurn" + std::to_string(w) + "_" + std::to_string(k))),
                      nullptr);
        }
    }
}

}  // namespace

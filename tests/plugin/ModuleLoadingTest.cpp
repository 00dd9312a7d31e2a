// The built module as the host meets it: loaded with dlopen, registered through its exported
// function, and planning through the driver record's entry.
//
// This executable links no plug-in code, so the registry of this process sees only what the
// module itself registers.

#include <cpl_error.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "vek/qor/Coordinate.h"
#include "vek/qor/GeometryType.h"
#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/Plan.h"
#include "vek/qor/msn/Planner.h"
#include "vek/qor/msn/PlannerDriver.h"
#include "vek/qor/msn/PlannerDriverManager.h"
#include "vek/qor/msn/PlannerState.h"
#include "vek/qor/msn/Player.h"
#include "vek/qor/msn/Target.h"
#include "vek/qor/msn/Vehicle.h"
#include "vek/qor/qnt/GeoSpheroid.h"
#include "vek/qor/qnt/ScopedGeodesyOverride.h"

// Watches one heap block: the test names an address inside it, and learns when the block that
// holds it is freed. Global new and delete are replaced for that, for the whole process, since
// the planner state is allocated by the host's library and freed wherever its last owner dies.
namespace {

// Atomic because delete can run on whichever thread drops a block. Null means nothing is watched,
// and since the constant initializer is in place before dynamic initialization, releases that
// early already read a valid null.
std::atomic<const char*> watchedAddress{nullptr};
std::atomic<bool> watchedBlockFreed{false};

// Must run before std::free, because malloc_usable_size needs a live block. The test is for a
// range, not for equality, since the watched address may lie inside the block: with a block at
// 1000 of usable size 120, addresses 1000 to 1119 match and 1120 does not.
void noteRelease(void* block) noexcept {
    const char* watched = watchedAddress.load();
    if (block == nullptr || watched == nullptr) return;
    const char* begin = static_cast<const char*>(block);
    if (watched >= begin && watched < begin + malloc_usable_size(block)) {
        watchedBlockFreed = true;
    }
}

// A size of 0 becomes 1, because operator new has to return a non-null pointer even then, while
// malloc(0) may return null.
void* allocate(std::size_t size) {
    for (;;) {
        if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
        // Follows the standard's protocol for operator new: a handler may release memory, after
        // which malloc is tried again, and with no handler installed the failure becomes
        // bad_alloc.
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

// Every replaced form of new gets its memory from malloc, which is what lets the deletes below use
// std::free and noteRelease ask for the usable size.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    noteRelease(block);
    std::free(block);
}
void operator delete[](void* block) noexcept {
    noteRelease(block);
    std::free(block);
}
// The compiler may pick the sized forms. The size is ignored, as noteRelease asks the allocator
// itself.
void operator delete(void* block, std::size_t) noexcept {
    noteRelease(block);
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    noteRelease(block);
    std::free(block);
}

namespace {

using vek::qor::msn::Entity;
using vek::qor::msn::Geometry;
using vek::qor::msn::Plan;
using vek::qor::msn::Planner;
using vek::qor::msn::PlannerDriver;
using vek::qor::msn::PlannerDriverManager;
using vek::qor::msn::PlannerState;
using vek::qor::msn::Player;
using vek::qor::msn::ProgressCallback;
using vek::qor::msn::Target;
using vek::qor::msn::Vehicle;
using vek::qor::msn::Waypoint;
using vek::qor::qnt::GeoSpheroid;
using vek::qor::qnt::ScopedGeodesyOverride;

// The flag is cleared before the address is set. In the other order, a release falling between the
// two stores would be noted and then wiped out.
void watch(const void* address) {
    watchedBlockFreed = false;
    watchedAddress = static_cast<const char*>(address);
}
// Leaves the flag as it is. Once the watched block is gone its address can be handed out again, so
// a watch left on would react to an unrelated block.
void unwatch() {
    watchedAddress = nullptr;
}

// The entry's exported name, as the C++ ABI spells the declaration the host is built against.
constexpr char kStaticReplanSymbol[] =
    "_ZN3vek3qor3msn16FirepointPlanner12StaticReplanERNS1_7PlannerERNS1_4PlanERNS1_6TargetEbSt8"
    "functionIFidPKcPvEE";

// Loaded once and never closed: registered records point into it.
void* module() {
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test. RTLD_LOCAL
    // keeps the module's symbols out of later lookups, so they are reached through this handle. A
    // null result from a failed load is kept too, and SetUp checks for it.
    static void* handle = dlopen(FIREPOINT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

using RegisterFunction = void (*)();

RegisterFunction registerFunction() {
    return reinterpret_cast<RegisterFunction>(
        dlsym(module(), vek::qor::msn::kFirepointRegisterSymbol));
}

// The module has to register into this same instance, or the lookups that follow
// registerFunction()() would find nothing.
PlannerDriverManager& registry() {
    return PlannerDriverManager::getInstance();
}

ProgressCallback failIfCalled() {
    return [](double, const char*, void*) -> int {
        // ADD_FAILURE does not return from the function, so it can be used in a lambda that has to
        // return an int.
        ADD_FAILURE() << "the progress callback was called";
        return 1;
    };
}

// Records the geodesy each call runs on, and what the given planner's state looks like then.
class SpheroidWitness : public ScopedGeodesyOverride {
public:
    // Keeps a reference, so the given planner must outlive the witness.
    explicit SpheroidWitness(const Planner& given) : given_(given) {}

    // Kept for comparing addresses only: the spheroids belong to a state that may be gone by the
    // time a test looks at them.
    std::vector<const GeoSpheroid*> spheroids;
    // Starts at a value use_count cannot have, so a run without a geodesy call cannot pass for one
    // with a single owner. Each call overwrites it.
    long givenStateUsesDuringPlanning = -1;

    Coordinate destination(const GeoSpheroid& spheroid, const Coordinate& start, double distance,
                           double bearing, double height) override {
        note(spheroid);
        // Returns the real solution for the same arguments, so the planning under observation goes
        // on to a full route.
        return spheroid.solveDestination(start, distance, bearing, height);
    }
    double distance(const GeoSpheroid& spheroid, const Coordinate& from,
                    const Coordinate& to) override {
        note(spheroid);
        return spheroid.solveDistance(from, to);
    }

private:
    void note(const GeoSpheroid& spheroid) {
        // The spheroid is a member of the state, so its address lies inside the state's heap
        // block. Only the first call starts the watch, as a later watch() would clear a release
        // already noted.
        if (spheroids.empty()) watch(&spheroid);  // the planning planner's state
        spheroids.push_back(&spheroid);
        // Read in the middle of planning, because an owner that exists only during the call would
        // no longer show after it returns.
        givenStateUsesDuringPlanning = given_.state.use_count();
    }

    const Planner& given_;
};

class FirepointModuleTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, though TearDown still runs. The module is checked
    // first, as the symbol lookup needs its handle.
    void SetUp() override {
        ASSERT_NE(module(), nullptr) << dlerror();
        ASSERT_NE(registerFunction(), nullptr) << "Register_Firepoint is not exported";
        // Every test starts from a registry without the driver, whatever ran before it.
        setAside_ = registry().deregisterDriver(CPLString(vek::qor::msn::kFirepointDriverName));
    }

    // The test's own record leaves before the earlier one returns, since the lookup goes by name
    // and both may answer to the same one. release() hands ownership back to the registry.
    void TearDown() override {
        unwatch();
        registry().deregisterDriver(CPLString(vek::qor::msn::kFirepointDriverName));
        if (setAside_) registry().registerDriver(setAside_.release());
    }

    // The registry keeps the record, so the pointer holds only until TearDown deregisters it. It
    // can be null, which callers assert against.
    PlannerDriver* registeredDriver() {
        registerFunction()();
        return registry().getDriverByName(CPLString(vek::qor::msn::kFirepointDriverName));
    }

    // Must stay declared ahead of the coordinates: members are initialized in declaration order,
    // and each of the three is computed with this spheroid.
    GeoSpheroid spheroid_;
    const Coordinate fire_ = spheroid_.fromGeographic(-122.42, 37.77, 15.0);
    const Coordinate origin_ = spheroid_.getDestination(fire_, 4000.0, 180.0, 0.0);
    const Coordinate destination_ = spheroid_.getDestination(fire_, 4000.0, 0.0, 0.0);

    // Builds a new plan on each call, so a test can hold two alike and tell which of them was
    // written to.
    Plan makePlan() const {
        return Plan("fire watch", Player("pilot", Vehicle("drone", 12.0)), Player(),
                    Entity("base", Geometry(), origin_),
                    Entity("landing", Geometry(), destination_));
    }
    Target makeTarget() const {
        // The planning hook reads a target only if it is a point with both z and m, and it fails
        // without a relative height or a pre-turn angle, so all of these are supplied.
        Target target("fire", Geometry(GeometryType::PointZM, {fire_}));
        target.relativeHeight() = 150;
        target.preTurnAngle() = 0;
        return target;
    }

private:
    // The record found before the test, owned here until TearDown; null if there was none.
    std::unique_ptr<PlannerDriver> setAside_;
};

TEST_F(FirepointModuleTest, RegistersOneDriverNamedFirepointOnce) {
    const CPLString name(vek::qor::msn::kFirepointDriverName);
    EXPECT_EQ(registry().getDriverByName(name), nullptr) << "loading the module registers nothing";
    // Counted and not assumed to be zero, because the registry may hold other drivers.
    const std::size_t before = registry().driverCount();

    registerFunction()();
    PlannerDriver* first = registry().getDriverByName(name);
    registerFunction()();
    PlannerDriver* second = registry().getDriverByName(name);

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    // The equal pointers above show that the record was not replaced; the count shows that no
    // second one was added beside it.
    EXPECT_EQ(registry().driverCount(), before + 1);
    EXPECT_EQ(first->name(), "Firepoint");
    EXPECT_EQ(first->description(), "Firepoint Planner");
    void* entry = dlsym(module(), kStaticReplanSymbol);
    ASSERT_NE(entry, nullptr) << "the entry function is not exported";
    // The record must hold the very address dlsym finds, so a different function with the same
    // effect would not pass.
    EXPECT_EQ(reinterpret_cast<void*>(first->pfnReplan), entry);
}

TEST_F(FirepointModuleTest, LeavesADriverOfThatNameAlone) {
    struct Case {
        const char* name;
    };
    // The registry matches names without regard to case, so both are the same driver to it.
    const Case cases[] = {{"Firepoint"}, {"FIREPOINT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* theirs = new PlannerDriver(CPLString(c.name), CPLString("someone else's"));
        theirs->pfnReplan = [](Planner&, Plan&, Target&, bool, ProgressCallback) {};
        // Kept to show afterwards that registering did not put the module's entry into the foreign
        // record.
        const auto theirEntry = theirs->pfnReplan;
        registry().registerDriver(theirs);
        const std::size_t before = registry().driverCount();

        EXPECT_NO_THROW(registerFunction()());

        EXPECT_EQ(registry().driverCount(), before);
        EXPECT_EQ(registry().getDriverByName(CPLString("Firepoint")), theirs);
        EXPECT_EQ(theirs->name(), c.name);
        EXPECT_EQ(theirs->description(), "someone else's");
        EXPECT_EQ(theirs->pfnReplan, theirEntry);
        // Drops the record before the next pass, whose name is the same one to the registry. The
        // pointer must not be used after this.
        registry().deregisterDriver(CPLString(c.name));
    }
}

// The whole road: registration, the record's entry, the host's replanning, the route.
TEST_F(FirepointModuleTest, EntryPlansIntoTheGivenPlanOnAPlannerOfItsOwn) {
    PlannerDriver* driver = registeredDriver();
    ASSERT_NE(driver, nullptr);

    Planner given;
    int hostContext = 0;
    given.context = &hostContext;
    // A second plan, distinct from the one passed to the entry, so that planning into the given
    // planner's own result would show.
    Plan installedOnGiven = makePlan();
    given.setResult(installedOnGiven);
    Plan plan = makePlan();
    Target target = makeTarget();

    SpheroidWitness witness(given);
    driver->pfnReplan(given, plan, target, false, failIfCalled());

    const std::vector<Waypoint> route = plan.route().waypoints();
    // Fatal on purpose: the name table has 11 entries, and a longer route would make the loop read
    // past its end.
    ASSERT_EQ(route.size(), 11u);
    const char* const names[] = {"preCor",    "fireCor", "topCor",  "rtCor", "rightCor",  "rbCor",
                                 "bottomCor", "lbCor",   "leftCor", "ltCor", "topCor_End"};
    for (std::size_t i = 0; i < route.size(); ++i) EXPECT_EQ(route[i].name(), names[i]);
    EXPECT_EQ(route[1].kind(), Entity::Kind::Actpoint);
    EXPECT_EQ(plan.assitantRouteType().getAsString(), "DirectFixedAlt");

    // Destination and distance calls are counted together, as both go through note().
    ASSERT_EQ(witness.spheroids.size(), 20u);
    for (const GeoSpheroid* used : witness.spheroids) {
        EXPECT_EQ(used, witness.spheroids.front()) << "one planner's geodesy throughout";
        EXPECT_NE(used, &given.state->spheroid) << "a state of its own";
    }
    EXPECT_EQ(witness.givenStateUsesDuringPlanning, 1) << "the given state gains no owner";
    EXPECT_EQ(given.state.use_count(), 1);
    EXPECT_EQ(&given.result(), &installedOnGiven);
    EXPECT_EQ(given.context, &hostContext);
    EXPECT_TRUE(installedOnGiven.route().empty());
    // The key is looked up by count(), which adds nothing to the properties it examines.
    EXPECT_EQ(installedOnGiven.properties().count(CPLString("assitantRouteType")), 0u);
}

TEST_F(FirepointModuleTest, EmptyCallbackIsNoFailure) {
    PlannerDriver* driver = registeredDriver();
    ASSERT_NE(driver, nullptr);
    Planner given;
    Plan plan = makePlan();
    Target target = makeTarget();
    std::vector<std::string> lines;
    // The handler is a plain function pointer and cannot capture, so the vector travels as user
    // data.
    CPLPushErrorHandlerEx(
        [](CPLErr, CPLErrorNum, const char* message) {
            static_cast<std::vector<std::string>*>(CPLGetErrorHandlerUserData())
                ->push_back(message);
        },
        &lines);
    // The macro catches whatever is thrown, so the handler is popped in that case as well and
    // never outlives the vector it points to.
    EXPECT_NO_THROW(driver->pfnReplan(given, plan, target, false, ProgressCallback()));
    CPLPopErrorHandler();
    // The planning hook turns failures into error lines and does not throw, so the absence of an
    // exception alone would prove little.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(plan.route().size(), 11u);
}

// The planner's state and every copy of the callback are released on the way out, also when
// the host's replanning throws (it has no terrain following to offer).
TEST_F(FirepointModuleTest, ReleasesItsStateAndCallbackOnEveryWayOut) {
    PlannerDriver* driver = registeredDriver();
    ASSERT_NE(driver, nullptr);
    for (const bool followTerrain : {false, true}) {
        SCOPED_TRACE(followTerrain ? "host's replanning throws" : "planned");
        Planner given;
        Plan plan = makePlan();
        Target target = makeTarget();
        // Each living copy of the callback owns a share of the token, which makes the copies
        // countable from outside.
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> callbackAlive = token;
        ProgressCallback callback = [token](double, const char*, void*) -> int {
            ADD_FAILURE() << "the progress callback was called";
            return 1;
        };
        // Leaves the share inside callback as the only one, so a copy kept by the module would
        // raise the count from 1 to 2.
        token.reset();

        {
            SpheroidWitness witness(given);
            if (followTerrain) {
                EXPECT_THROW(driver->pfnReplan(given, plan, target, true, callback),
                             std::logic_error);
            } else {
                EXPECT_NO_THROW(driver->pfnReplan(given, plan, target, false, callback));
            }
            // Without a geodesy call nothing was watched in this pass, and the flag could still be
            // set from the pass before.
            ASSERT_FALSE(witness.spheroids.empty());
        }
        EXPECT_TRUE(watchedBlockFreed) << "the planner's state outlived the entry";
        unwatch();

        EXPECT_EQ(callbackAlive.use_count(), 1) << "only the caller's callback is left";
        callback = nullptr;
        EXPECT_TRUE(callbackAlive.expired());
        EXPECT_EQ(given.state.use_count(), 1);
        // When the replanning throws, the plan is left without a partial route: 0 waypoints
        // against 11.
        EXPECT_EQ(plan.route().size(), followTerrain ? 0u : 11u);
    }
}

// The watch above is what tells a released state from a kept one.
TEST(HeapWatchTest, SeesAStateReleasedAndNotBefore) {
    // make_shared puts the state and its counts into one block, so the address watched next is an
    // interior one, as it is in the tests above.
    auto state = std::make_shared<PlannerState>();
    auto second = state;
    watch(&state->spheroid);
    state.reset();
    EXPECT_FALSE(watchedBlockFreed) << "still owned";
    second.reset();
    EXPECT_TRUE(watchedBlockFreed);
    unwatch();
}

}  // namespace

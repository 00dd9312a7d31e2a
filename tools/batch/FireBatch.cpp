#include "FireBatch.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "CaseFolding.h"
#include "FirePlanning.h"
#include "GdalMessages.h"
#include "MissionFile.h"
#include "TerrainModel.h"
#include "vek/qor/msn/FirepointDriver.h"

namespace firepoint::tools {
namespace {

using vek::qor::qnt::Property;
using Kind = vek::qor::qnt::Property::Kind;

constexpr char kFireIdField[] = "fireId";
constexpr char kRenamedPrefix[] = "fire_";

// Outcomes that may wait for the writer per planning thread: enough to ride out a slow route
// or a slow write, few enough that memory stays flat however long the list is.
constexpr std::size_t kOutcomesWaitingPerThread = 32;

// The kind that holds values of both kinds without loss of meaning.
Kind widen(Kind a, Kind b) {
    if (a == Kind::None) return b;
    if (b == Kind::None || a == b) return a;
    const auto integral = [](Kind k) { return k == Kind::Integer || k == Kind::Integer64; };
    if (integral(a) && integral(b)) return Kind::Integer64;
    if ((integral(a) || a == Kind::Real) && (integral(b) || b == Kind::Real)) return Kind::Real;
    return Kind::String;
}

Kind storedKind(Kind kind) {
    switch (kind) {
        case Kind::Integer:
        case Kind::Integer64:
        case Kind::Real:
        case Kind::Boolean:
        case Kind::String: return kind;
        default: return Kind::String;
    }
}

// One planning thread's own things: its error handler, its terrain handle; and the renderer
// all threads share.
struct Worker {
    explicit Worker(std::FILE* stream) : messages(stream, GdalMessages::PlannerLines::KeepOnly) {}
    GdalMessages messages;
    const TerrainModel* terrain = nullptr;
    const RouteTextRenderer* renderer = nullptr;
};

class FirePlanner {
public:
    FirePlanner(const MissionFile& missionTemplate, const FireFields& fields,
                vek::qor::msn::PlannerDriver::ReplanFunction replan, const BatchSettings& settings)
        : template_(missionTemplate), fields_(fields), replan_(replan), settings_(settings) {}

    FireOutcome plan(const FireRecord& fire, Worker& worker) const {
        FireOutcome outcome;
        outcome.fire = &fire;
        outcome.attributes = attributesOf(fire);
        try {
            planInto(fire, worker, outcome);
        } catch (const TerrainReadError&) {
            // A terrain file that cannot be read fails the batch, not one fire.
            throw;
        } catch (const std::exception& error) {
            outcome.route.reset();
            outcome.text.reset();
            outcome.problem = error.what();
        } catch (...) {
            outcome.route.reset();
            outcome.text.reset();
            outcome.problem = "unknown failure";
        }
        return outcome;
    }

private:
    std::vector<Property> attributesOf(const FireRecord& fire) const {
        std::vector<Property> values(fields_.fields.size());
        values[0] = Property(static_cast<GIntBig>(fire.id));
        // Attributes come in column order with nulls left out: one merge-like pass.
        std::size_t next = 0;
        for (std::size_t column = 0; column < fields_.columns.size(); ++column) {
            for (std::size_t i = next; i < fire.attributes.size(); ++i) {
                if (fire.attributes[i].first == fields_.columns[column]) {
                    values[column + 1] = fire.attributes[i].second;
                    next = i + 1;
                    break;
                }
            }
        }
        return values;
    }

    void planInto(const FireRecord& fire, Worker& worker, FireOutcome& outcome) const {
        if (!fire.problem.empty()) {
            outcome.problem = fire.problem;
            return;
        }
        FireMission mission = fireMissionFromRow(template_, fire);
        PlanningSetup setup;
        setup.replan = replan_;
        setup.terrain = worker.terrain;
        setup.minClearanceMetres = settings_.minClearanceMetres;
        setup.raiseLoop = settings_.raiseLoop;
        setup.statedFireHeight = settings_.statedFireHeight;
        setup.speeds = settings_.speeds;
        setup.enduranceMinutes = settings_.enduranceMinutes;
        setup.reservePercent = settings_.reservePercent;
        // No batch output carries a route's lengths.
        setup.measureLengths = false;
        PlannedFire planned = planFire(mission, setup, worker.messages);
        if (!planned.planned()) {
            outcome.problem = std::move(planned.problem);
            for (const std::string& detail : planned.problemDetails) outcome.problem += "; " + detail;
            outcome.problemField = std::move(planned.field);
            outcome.problemFieldFromFire =
                std::any_of(fire.attributes.begin(), fire.attributes.end(),
                            [&](const auto& attribute) { return attribute.first == outcome.problemField; });
            return;
        }
        outcome.notes = std::move(planned.notes);
        if (worker.renderer) outcome.text = worker.renderer->render(*planned.route, outcome.attributes);
        outcome.route = std::move(planned.route);
    }

    const MissionFile& template_;
    const FireFields& fields_;
    vek::qor::msn::PlannerDriver::ReplanFunction replan_;
    const BatchSettings& settings_;
};

}  // namespace

FireFields describeFireFields(const FireList& fires) {
    FireFields result;
    result.fields.push_back({kFireIdField, Kind::Integer64});
    std::map<std::string, Kind> kinds;
    for (const FireRecord& fire : fires.fires) {
        for (const auto& [key, value] : fire.attributes) kinds[key] = widen(kinds[key], storedKind(value.kind()));
    }
    std::vector<std::string> taken = routeFieldNames();
    taken.emplace_back("clearance");
    taken.emplace_back(kFireIdField);
    const auto isTaken = [&](const std::string& name) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return equalsIgnoringAsciiCase(t, name); });
    };
    for (const std::string& column : fires.columns) {
        std::string name = column;
        if (isTaken(name)) name = kRenamedPrefix + column;
        for (int suffix = 2; isTaken(name); ++suffix) name = kRenamedPrefix + column + "_" + std::to_string(suffix);
        taken.push_back(name);
        const auto kind = kinds.find(column);
        result.fields.push_back({name, kind == kinds.end() || kind->second == Kind::None ? Kind::String : kind->second});
        result.columns.push_back(column);
    }
    return result;
}

std::vector<std::string> overrideLetterCaseWarnings(const FireList& fires) {
    std::vector<std::string> warnings;
    std::vector<const char*> keys(std::begin(vek::qor::msn::kLoopPropertyKeys), std::end(vek::qor::msn::kLoopPropertyKeys));
    keys.push_back(vek::qor::msn::kRelativeHeightKey);
    keys.push_back(vek::qor::msn::kPreTurnAngleKey);
    for (const std::string& column : fires.columns) {
        for (const char* key : keys) {
            if (column != key && equalsIgnoringAsciiCase(column, key)) {
                warnings.push_back("column \"" + column + "\" differs from the target property \"" + key +
                                   "\" in letter case only; it is kept as an attribute and overrides nothing");
            }
        }
    }
    return warnings;
}

void planFireBatch(const FireList& fires, const MissionFile& missionTemplate, const FireFields& fields,
                   vek::qor::msn::PlannerDriver::ReplanFunction replan, const BatchSettings& settings,
                   const std::function<void(FireOutcome&)>& deliver) {
    const std::size_t count = fires.fires.size();
    if (count == 0) return;
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(std::max(settings.threads, 1u), count));
    // GDAL datasets are not shared between threads: every thread reads its own handle.
    std::vector<std::unique_ptr<TerrainModel>> terrains;
    if (!settings.terrainPath.empty()) {
        for (unsigned i = 0; i < threads; ++i) terrains.push_back(std::make_unique<TerrainModel>(settings.terrainPath));
    }
    // Made here, so that its frame registers GDAL's drivers on this thread, not on a planning one.
    std::optional<RouteTextRenderer> renderer;
    if (settings.renderAs) renderer.emplace(*settings.renderAs, !settings.terrainPath.empty(), fields.fields);
    const FirePlanner planner(missionTemplate, fields, replan, settings);

    // Outcomes wait in a ring of slots until the calling thread takes them in order. The calling
    // thread hands each outcome to `deliver` where it lies and leaves it there: the thread that
    // plans into the slot next frees it. Freeing a route's many small blocks on the one thread
    // that delivers would make that thread the batch's bottleneck on many cores.
    struct Slot {
        FireOutcome outcome;
        bool ready = false;
    };
    const std::size_t slots = std::min<std::size_t>(count, kOutcomesWaitingPerThread * threads);
    std::vector<Slot> waiting(slots);
    std::mutex mutex;
    std::condition_variable outcomeReady;
    std::condition_variable slotFree;
    std::size_t nextFire = 0;
    std::size_t delivered = 0;
    // Threads waiting for a free slot: each delivery frees one slot and wakes one of them, not
    // all, which would have every thread fight for the lock after every route.
    std::size_t waitingForSlot = 0;
    bool stopping = false;
    std::exception_ptr workerFailure;

    const auto work = [&](unsigned index) {
        try {
            Worker worker(settings.messageStream);
            worker.terrain = terrains.empty() ? nullptr : terrains[index].get();
            worker.renderer = renderer ? &*renderer : nullptr;
            for (;;) {
                std::size_t fire = 0;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    ++waitingForSlot;
                    slotFree.wait(lock, [&] { return stopping || nextFire >= count || nextFire < delivered + slots; });
                    --waitingForSlot;
                    if (stopping || nextFire >= count) return;
                    fire = nextFire++;
                }
                // The slot's earlier outcome has been delivered and is not ready: no other thread
                // looks at it until this one marks the slot ready again.
                Slot& slot = waiting[fire % slots];
                slot.outcome = FireOutcome();
                FireOutcome outcome = planner.plan(fires.fires[fire], worker);
                std::lock_guard<std::mutex> lock(mutex);
                slot.outcome = std::move(outcome);
                slot.ready = true;
                if (fire == delivered) outcomeReady.notify_one();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!workerFailure) workerFailure = std::current_exception();
            stopping = true;
            outcomeReady.notify_one();
            slotFree.notify_all();
        }
    };

    std::vector<std::thread> pool;
    const auto stopAndJoin = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        slotFree.notify_all();
        for (std::thread& thread : pool) thread.join();
        pool.clear();
    };
    try {
        pool.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work, i);
        for (std::size_t fire = 0; fire < count; ++fire) {
            Slot& slot = waiting[fire % slots];
            {
                std::unique_lock<std::mutex> lock(mutex);
                outcomeReady.wait(lock, [&] { return workerFailure || slot.ready; });
                if (workerFailure) std::rethrow_exception(workerFailure);
            }
            deliver(slot.outcome);
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                slot.ready = false;
                delivered = fire + 1;
                wake = waitingForSlot > 0;
            }
            if (wake) slotFree.notify_one();
        }
    } catch (...) {
        stopAndJoin();
        throw;
    }
    stopAndJoin();
}

}  // namespace firepoint::tools

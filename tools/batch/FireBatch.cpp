#include "FireBatch.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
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

// Fires in hand per planning thread, read or planned: enough to ride out a slow route or a slow
// write, few enough that memory stays flat however long the list is.
constexpr std::size_t kOutcomesWaitingPerThread = 64;

// Fires a sleeping thread waits for before it is woken.
constexpr std::size_t kFiresPerWakeUp = 16;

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

FireFields describeFireFields(const std::vector<FireColumn>& columns) {
    FireFields result;
    result.fields.push_back({kFireIdField, Kind::Integer64});
    std::vector<std::string> taken = routeFieldNames();
    taken.emplace_back("clearance");
    taken.emplace_back(kFireIdField);
    const auto isTaken = [&](const std::string& name) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return equalsIgnoringAsciiCase(t, name); });
    };
    for (const FireColumn& column : columns) {
        std::string name = column.name;
        if (isTaken(name)) name = kRenamedPrefix + column.name;
        for (int suffix = 2; isTaken(name); ++suffix) name = kRenamedPrefix + column.name + "_" + std::to_string(suffix);
        taken.push_back(name);
        result.fields.push_back({name, storedKind(column.kind)});
        result.columns.push_back(column.name);
    }
    return result;
}

std::vector<std::string> overrideLetterCaseWarnings(const std::vector<FireColumn>& columns) {
    std::vector<std::string> warnings;
    std::vector<const char*> keys(std::begin(vek::qor::msn::kLoopPropertyKeys), std::end(vek::qor::msn::kLoopPropertyKeys));
    keys.push_back(vek::qor::msn::kRelativeHeightKey);
    keys.push_back(vek::qor::msn::kPreTurnAngleKey);
    for (const FireColumn& column : columns) {
        for (const char* key : keys) {
            if (column.name != key && equalsIgnoringAsciiCase(column.name, key)) {
                warnings.push_back("column \"" + column.name + "\" differs from the target property \"" + key +
                                   "\" in letter case only; it is kept as an attribute and overrides nothing");
            }
        }
    }
    return warnings;
}

std::size_t planFireBatch(FireReader& fires, const MissionFile& missionTemplate, const FireFields& fields,
                          vek::qor::msn::PlannerDriver::ReplanFunction replan, const BatchSettings& settings,
                          const std::function<void(FireOutcome&)>& deliver) {
    unsigned threads = std::max(settings.threads, 1u);
    if (fires.count()) threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(*fires.count(), 1)));
    // GDAL datasets are not shared between threads: every thread reads its own handle.
    std::vector<std::unique_ptr<TerrainModel>> terrains;
    if (!settings.terrainPath.empty()) {
        for (unsigned i = 0; i < threads; ++i) terrains.push_back(std::make_unique<TerrainModel>(settings.terrainPath));
    }
    // Made here, so that its frame registers GDAL's drivers on this thread, not on a planning one.
    std::optional<RouteTextRenderer> renderer;
    if (settings.renderAs) renderer.emplace(*settings.renderAs, !settings.terrainPath.empty(), fields.fields);
    const FirePlanner planner(missionTemplate, fields, replan, settings);

    // Fires pass through a ring of slots. The reading thread puts each feature it reads into the
    // next free slot; a planning thread makes it a record and plans it, in a `Work` of its own
    // that the slot points to; the calling thread hands the outcome to `deliver` and gives the
    // Work back to the thread that made it. Memory is freed on the thread that took it: features
    // by the reader when it fills the slot again, records and routes by their planner when it
    // plans into the Work again. Freeing another thread's blocks would have every thread wait
    // for the allocator's locks.
    struct Work {
        FireRecord record;
        FireOutcome outcome;
        unsigned planner = 0;
    };
    struct Slot {
        FireFeature feature;
        Work* work = nullptr;
        bool planned = false;
    };
    struct Planner {
        std::vector<Work> works;
        std::vector<Work*> free;
        std::condition_variable wake;
        bool sleeping = false;
    };
    const std::size_t slots = kOutcomesWaitingPerThread * threads;
    // Threads are woken for a batch of fires, not for each one, and take the lock once for a
    // batch where they can: a wake-up (a system call and a switch) and a contended lock are
    // shared by many fires.
    const std::size_t batch = std::min(kFiresPerWakeUp, slots / 2);
    std::vector<Slot> ring(slots);
    std::vector<Planner> planners(threads);
    for (unsigned i = 0; i < threads; ++i) {
        planners[i].works.resize(kOutcomesWaitingPerThread);
        for (Work& work : planners[i].works) {
            work.planner = i;
            planners[i].free.push_back(&work);
        }
    }
    std::mutex mutex;
    std::condition_variable outcomesReady;  // for the calling thread
    std::condition_variable slotsFree;      // for the reading thread
    std::size_t read = 0;
    bool readingDone = false;
    std::size_t nextToPlan = 0;
    std::size_t delivered = 0;
    bool readerWaits = false;
    std::optional<std::size_t> delivererWaitsFor;
    bool stopping = false;
    std::exception_ptr failure;

    // Whether the calling thread, waiting for fire `fire`, has enough to do: that fire and the
    // last of the batch from it planned, or the list's end. Under the lock.
    const auto deliverable = [&](std::size_t fire) {
        if (failure || (readingDone && fire >= read)) return true;
        if (!ring[fire % slots].planned) return false;
        std::size_t last = fire + batch - 1;
        if (readingDone) last = std::min(last, read - 1);
        return ring[last % slots].planned;
    };
    // Whether planner `index` has a fire to take and a Work to take it in, or is done. Under the
    // lock.
    const auto canPlan = [&](unsigned index) {
        if (stopping) return true;
        return nextToPlan < read ? !planners[index].free.empty() : readingDone;
    };
    // Wakes sleeping planners that can take a fire, as many as there are fires to take. Under the lock.
    const auto wakePlanners = [&] {
        std::size_t waiting = read - nextToPlan;
        for (Planner& sleeper : planners) {
            if (waiting == 0) break;
            if (sleeper.sleeping && !sleeper.free.empty()) {
                sleeper.sleeping = false;
                sleeper.wake.notify_one();
                --waiting;
            }
        }
    };
    const auto fail = [&](std::exception_ptr error) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = error;
        stopping = true;
        for (Planner& sleeper : planners) sleeper.wake.notify_one();
        outcomesReady.notify_one();
        slotsFree.notify_one();
    };

    const auto readAll = [&] {
        try {
            for (;;) {
                std::size_t from = 0;
                std::size_t room = 0;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (read + batch > delivered + slots) {
                        readerWaits = true;
                        slotsFree.wait(lock, [&] { return stopping || read + batch <= delivered + slots; });
                        readerWaits = false;
                    }
                    if (stopping) return;
                    from = read;
                    room = std::min(batch, delivered + slots - read);
                }
                // These slots are free: no other thread looks at them until `read` passes them.
                std::size_t got = 0;
                bool more = true;
                while (got < room && (more = fires.next(ring[(from + got) % slots].feature))) ++got;
                std::lock_guard<std::mutex> lock(mutex);
                read += got;
                if (!more) readingDone = true;
                wakePlanners();
                if (readingDone) {
                    for (Planner& sleeper : planners) sleeper.wake.notify_one();
                    if (delivererWaitsFor && deliverable(*delivererWaitsFor)) outcomesReady.notify_one();
                    return;
                }
            }
        } catch (...) {
            fail(std::current_exception());
        }
    };

    const auto plan = [&](unsigned index) {
        try {
            Worker worker(settings.messageStream);
            worker.terrain = terrains.empty() ? nullptr : terrains[index].get();
            worker.renderer = renderer ? &*renderer : nullptr;
            FireReader::RecordMaker records(fires);
            Planner& self = planners[index];
            Slot* done = nullptr;
            for (;;) {
                Slot* slot = nullptr;
                Work* work = nullptr;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (done != nullptr) {
                        done->planned = true;
                        if (delivererWaitsFor && deliverable(*delivererWaitsFor)) outcomesReady.notify_one();
                    }
                    while (!canPlan(index)) {
                        self.sleeping = true;
                        self.wake.wait(lock);
                        self.sleeping = false;
                    }
                    if (stopping || nextToPlan >= read) return;
                    const std::size_t fire = nextToPlan++;
                    slot = &ring[fire % slots];
                    work = self.free.back();
                    self.free.pop_back();
                    slot->work = work;
                }
                // The slot's fire is read and not planned, the Work this thread's own: no other
                // thread looks at either until this one marks the slot planned.
                work->outcome = FireOutcome();
                work->record = records.make(slot->feature);
                work->outcome = planner.plan(work->record, worker);
                done = slot;
            }
        } catch (...) {
            fail(std::current_exception());
        }
    };

    std::vector<std::thread> pool;
    const auto stopAndJoin = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            for (Planner& sleeper : planners) sleeper.wake.notify_one();
        }
        slotsFree.notify_all();
        for (std::thread& thread : pool) thread.join();
        pool.clear();
    };
    std::size_t fire = 0;
    try {
        pool.reserve(threads + 1);
        pool.emplace_back(readAll);
        for (unsigned i = 0; i < threads; ++i) pool.emplace_back(plan, i);
        for (;;) {
            std::size_t ready = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Outcomes planned are delivered one after another; the wait is for a batch.
                if (!ring[fire % slots].planned && !deliverable(fire)) {
                    delivererWaitsFor = fire;
                    outcomesReady.wait(lock, [&] { return deliverable(fire); });
                    delivererWaitsFor.reset();
                }
                if (failure) std::rethrow_exception(failure);
                while (ready < batch && fire + ready < read && ring[(fire + ready) % slots].planned) ++ready;
            }
            if (ready == 0) break;
            // Planned outcomes stay as they are until their Works are given back.
            for (std::size_t i = 0; i < ready; ++i) deliver(ring[(fire + i) % slots].work->outcome);
            std::lock_guard<std::mutex> lock(mutex);
            for (std::size_t i = 0; i < ready; ++i) {
                Slot& slot = ring[(fire + i) % slots];
                Planner& owner = planners[slot.work->planner];
                owner.free.push_back(slot.work);
                slot.work = nullptr;
                slot.planned = false;
                if (owner.sleeping && nextToPlan < read) {
                    owner.sleeping = false;
                    owner.wake.notify_one();
                }
            }
            fire += ready;
            delivered = fire;
            if (readerWaits && read + batch <= delivered + slots) slotsFree.notify_one();
        }
    } catch (...) {
        stopAndJoin();
        throw;
    }
    stopAndJoin();
    return fire;
}

}  // namespace firepoint::tools

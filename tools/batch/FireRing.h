#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "batch/FireBatch.h"
#include "fires/FireReader.h"

namespace firepoint::tools {

/// The fires of a batch on their way from the one thread that reads them, through the threads
/// that plan them, to the calling thread that delivers them in the order read. A fixed ring of
/// slots carries them, so that memory is bounded by the threads, not by the list.
///
/// Memory is freed on the thread that took it: features by the reader when it fills their slot
/// again, records and routes by their planner when it plans into the same `Work` again (each
/// planner has Works of its own, which the delivering thread gives back). Freeing another
/// thread's blocks would have every thread wait for the allocator's locks. Threads sleep until
/// a batch of fires is there for them and take the lock once per batch where they can: a
/// wake-up and a contended lock are shared by many fires.
class FireRing {
public:
    /// What a planner fills for one fire.
    struct Work {
        FireRecord record;
        FireOutcome outcome;
        unsigned planner = 0;
    };
    /// Fills `feature` with the next fire read; false after the last.
    using Read = std::function<bool(FireFeature& feature)>;
    /// Turns `feature` into `work`'s record and outcome.
    using Plan = std::function<void(FireFeature& feature, Work& work)>;
    /// Called on each planning thread as it starts, with the thread's index: its `Plan`, which
    /// holds what the thread keeps for itself.
    using PlannerStart = std::function<Plan(unsigned index)>;
    using Deliver = std::function<void(FireOutcome& outcome)>;

    /// `threads` planners (at least one), `perThread` fires in hand for each.
    FireRing(unsigned threads, std::size_t perThread);
    FireRing(const FireRing&) = delete;
    FireRing& operator=(const FireRing&) = delete;

    /// Reads, plans and delivers every fire; an exception from any of the three stops them all
    /// and is rethrown here once every thread has ended. Returns the number delivered.
    std::size_t run(const Read& read, const PlannerStart& start, const Deliver& deliver);

private:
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

    void readAll(const Read& read);
    void planOn(unsigned index, const PlannerStart& start);
    std::size_t deliverAll(const Deliver& deliver);
    void fail(std::exception_ptr error);
    void stopAndJoin(std::vector<std::thread>& pool);
    // The conditions below are read under the lock.
    bool deliverable(std::size_t fire) const;
    bool canPlan(unsigned index) const;
    void wakePlanners();

    const unsigned threads_;
    const std::size_t slots_;
    const std::size_t batch_;
    // Works a sleeping planner gets back before the delivering thread wakes it.
    const std::size_t worksPerWakeUp_;
    std::vector<Slot> ring_;
    std::vector<Planner> planners_;
    std::mutex mutex_;
    std::condition_variable outcomesReady_;
    std::condition_variable slotsFree_;
    std::size_t read_ = 0;
    bool readingDone_ = false;
    std::size_t nextToPlan_ = 0;
    std::size_t delivered_ = 0;
    bool readerWaits_ = false;
    std::optional<std::size_t> delivererWaitsFor_;
    bool stopping_ = false;
    std::exception_ptr failure_;
};

}  // namespace firepoint::tools

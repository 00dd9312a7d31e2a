#include "batch/FireRing.h"

#include "files/SignalCleanup.h"

#include <algorithm>

namespace firepoint::tools {
namespace {

// Fires a sleeping thread waits for before it is woken.
constexpr std::size_t kFiresPerWakeUp = 16;

}  // namespace

FireRing::FireRing(unsigned threads, std::size_t perThread)
        : threads_(std::max(threads, 1u)),
          slots_(std::max<std::size_t>(perThread, 2) * threads_),
          batch_(std::min(kFiresPerWakeUp, slots_ / 2)),
          worksPerWakeUp_(std::min(batch_, slots_ / threads_)),
          ring_(slots_),
          planners_(threads_) {
    for (unsigned i = 0; i < threads_; ++i) {
        planners_[i].works.resize(slots_ / threads_);
        for (Work& work : planners_[i].works) {
            work.planner = i;
            planners_[i].free.push_back(&work);
        }
    }
}

// Whether the calling thread, waiting for fire `fire`, has enough to do: that fire and the last
// of the batch from it planned, or the list's end.
bool FireRing::deliverable(std::size_t fire) const {
    if (failure_ || (readingDone_ && fire >= read_)) return true;
    if (!ring_[fire % slots_].planned) return false;
    std::size_t last = fire + batch_ - 1;
    if (readingDone_) last = std::min(last, read_ - 1);
    return ring_[last % slots_].planned;
}

// Whether planner `index` has a fire to take and a Work to take it in, or is done.
bool FireRing::canPlan(unsigned index) const {
    if (stopping_) return true;
    return nextToPlan_ < read_ ? !planners_[index].free.empty() : readingDone_;
}

// Wakes sleeping planners that can take a fire, as many as there are fires to take.
void FireRing::wakePlanners() {
    std::size_t waiting = read_ - nextToPlan_;
    for (Planner& sleeper : planners_) {
        if (waiting == 0) break;
        if (sleeper.sleeping && !sleeper.free.empty()) {
            sleeper.sleeping = false;
            sleeper.wake.notify_one();
            --waiting;
        }
    }
}

void FireRing::fail(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = error;
    stopping_ = true;
    for (Planner& sleeper : planners_) sleeper.wake.notify_one();
    outcomesReady_.notify_one();
    slotsFree_.notify_one();
}

void FireRing::readAll(const Read& read) {
    try {
        for (;;) {
            std::size_t from = 0;
            std::size_t room = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (read_ + batch_ > delivered_ + slots_) {
                    readerWaits_ = true;
                    slotsFree_.wait(lock, [&] { return stopping_ || read_ + batch_ <= delivered_ + slots_; });
                    readerWaits_ = false;
                }
                if (stopping_) return;
                from = read_;
                room = std::min(batch_, delivered_ + slots_ - read_);
            }
            // These slots are free: no other thread looks at them until `read_` passes them.
            std::size_t got = 0;
            bool more = true;
            while (got < room && (more = read(ring_[(from + got) % slots_].feature))) ++got;
            std::lock_guard<std::mutex> lock(mutex_);
            read_ += got;
            if (!more) readingDone_ = true;
            wakePlanners();
            if (readingDone_) {
                for (Planner& sleeper : planners_) sleeper.wake.notify_one();
                if (delivererWaitsFor_ && deliverable(*delivererWaitsFor_)) outcomesReady_.notify_one();
                return;
            }
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

void FireRing::planOn(unsigned index, const PlannerStart& start) {
    try {
        const Plan plan = start(index);
        Planner& self = planners_[index];
        Slot* done = nullptr;
        for (;;) {
            Slot* slot = nullptr;
            Work* work = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The fire planned before is handed in with the same lock that takes the next.
                if (done != nullptr) {
                    done->planned = true;
                    if (delivererWaitsFor_ && deliverable(*delivererWaitsFor_)) outcomesReady_.notify_one();
                }
                while (!canPlan(index)) {
                    self.sleeping = true;
                    self.wake.wait(lock);
                    self.sleeping = false;
                }
                if (stopping_ || nextToPlan_ >= read_) return;
                slot = &ring_[nextToPlan_++ % slots_];
                work = self.free.back();
                self.free.pop_back();
                slot->work = work;
            }
            // The slot's fire is read and not planned, the Work this thread's own: no other thread
            // looks at either until this one marks the slot planned.
            plan(slot->feature, *work);
            done = slot;
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

std::size_t FireRing::deliverAll(const Deliver& deliver) {
    std::size_t fire = 0;
    for (;;) {
        std::size_t ready = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Outcomes planned are delivered one after another; the wait is for a batch.
            if (!ring_[fire % slots_].planned && !deliverable(fire)) {
                // Works given back wake their planners only by the batch: before this thread
                // sleeps, every planner that has one and a fire to take it is woken.
                wakePlanners();
                delivererWaitsFor_ = fire;
                outcomesReady_.wait(lock, [&] { return deliverable(fire); });
                delivererWaitsFor_.reset();
            }
            if (failure_) std::rethrow_exception(failure_);
            while (ready < batch_ && fire + ready < read_ && ring_[(fire + ready) % slots_].planned) ++ready;
        }
        if (ready == 0) return fire;
        // Planned outcomes stay as they are until their Works are given back.
        for (std::size_t i = 0; i < ready; ++i) deliver(ring_[(fire + i) % slots_].work->outcome);
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < ready; ++i) {
            Slot& slot = ring_[(fire + i) % slots_];
            Planner& owner = planners_[slot.work->planner];
            owner.free.push_back(slot.work);
            slot.work = nullptr;
            slot.planned = false;
            if (owner.sleeping && nextToPlan_ < read_ && owner.free.size() >= worksPerWakeUp_) {
                owner.sleeping = false;
                owner.wake.notify_one();
            }
        }
        fire += ready;
        delivered_ = fire;
        if (readerWaits_ && read_ + batch_ <= delivered_ + slots_) slotsFree_.notify_one();
    }
}

void FireRing::stopAndJoin(std::vector<std::thread>& pool) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (Planner& sleeper : planners_) sleeper.wake.notify_one();
    }
    slotsFree_.notify_all();
    for (std::thread& thread : pool) thread.join();
    pool.clear();
}

std::size_t FireRing::run(const Read& read, const PlannerStart& start, const Deliver& deliver) {
    std::vector<std::thread> pool;
    std::size_t delivered = 0;
    try {
        pool.reserve(threads_ + 1);
        {
            // Signals from outside are the delivering thread's alone: its cleanup then runs at
            // once, not when a busy planner happens to take the signal.
            const OutsideSignalsHeld held;
            pool.emplace_back([&] { readAll(read); });
            for (unsigned i = 0; i < threads_; ++i) pool.emplace_back([&, i] { planOn(i, start); });
        }
        delivered = deliverAll(deliver);
    } catch (...) {
        stopAndJoin(pool);
        throw;
    }
    stopAndJoin(pool);
    return delivered;
}

}  // namespace firepoint::tools

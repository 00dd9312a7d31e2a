#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace firepoint::tools {

/// Runs `work(begin, end)` over [0, count) in takes of `perTake` on up to `threads` threads,
/// the calling one among them, each taking the next take when done with its own: a clumped
/// list shares out evenly. The first exception is rethrown once all have ended.
template <typename Work>
void shareWork(std::size_t count, std::size_t perTake, unsigned threads, const Work& work) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&] {
        try {
            for (std::size_t begin = next.fetch_add(perTake); begin < count; begin = next.fetch_add(perTake)) {
                work(begin, std::min(count, begin + perTake));
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads && i * perTake < count; ++i) pool.emplace_back(run);
    run();
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace firepoint::tools

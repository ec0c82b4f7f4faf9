#pragma once
// The one way work is split over threads, for large meshes and files. Each index is handled exactly
// once, so work whose items write only their own entries gives the same result as a plain loop.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kalvex {

// Every hardware thread of the machine: for a pass that has the machine to itself.
inline int hardwareThreadCount() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The machine's hardware threads, at most 8 (the program shares the machine).
inline int defaultThreadCount() {
    return std::min(hardwareThreadCount(), 8);
}

// Runs work(i) for every i < count on up to `threads` threads, the calling one included (on
// fewer when the system refuses to start one); the first exception thrown is rethrown once all
// have stopped.
template <class Work> void forEachIndex(size_t count, int threads, const Work& work) {
    size_t workers = std::min<size_t>(count, static_cast<size_t>(std::max(threads, 1)));
    if (workers <= 1) {
        for (size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        try {
            for (size_t i; (i = next.fetch_add(1)) < count;)
                work(i);
        } catch (...) {
            std::lock_guard<std::mutex> hold(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = count;
        }
    };
    {
        // Joined on leaving the block, also when starting a thread throws.
        std::vector<std::jthread> pool;
        pool.reserve(workers - 1);
        // A thread the system refuses to start leaves its share to the others.
        try {
            for (size_t t = 1; t < workers; ++t)
                pool.emplace_back(run);
        } catch (const std::system_error&) {
        }
        run();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Runs chunk(begin, end) over [0, count) in contiguous ranges of at least minItemsPerRange items,
// on defaultThreadCount() threads when there is enough work.
template <class Chunk>
void forEachRange(size_t count, size_t minItemsPerRange, const Chunk& chunk) {
    const size_t threads = static_cast<size_t>(defaultThreadCount());
    const size_t ranges = std::min(threads, count / std::max<size_t>(minItemsPerRange, 1));
    if (ranges <= 1) {
        chunk(size_t{0}, count);
        return;
    }
    const size_t step = (count + ranges - 1) / ranges;
    forEachIndex(ranges, static_cast<int>(ranges), [&](size_t r) {
        chunk(std::min(count, r * step), std::min(count, (r + 1) * step));
    });
}

} // namespace kalvex

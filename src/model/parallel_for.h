#pragma once
// Splits [0, count) into contiguous chunks run on a few threads when the work is large enough to
// pay for them. Each index is handled exactly once, so work whose items write only their own
// entries gives the same result as a plain loop.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace kalvex {

template <class ChunkFn> void parallelFor(size_t count, size_t minItemsPerThread, ChunkFn&& chunk) {
    const size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads =
        std::min<size_t>({hardware, 8, count / std::max<size_t>(minItemsPerThread, 1)});
    if (threads <= 1) {
        chunk(size_t{0}, count);
        return;
    }
    const size_t step = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        size_t begin = std::min(count, t * step), end = std::min(count, begin + step);
        workers.emplace_back([&chunk, begin, end] { chunk(begin, end); });
    }
    chunk(size_t{0}, std::min(count, step));
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace kalvex

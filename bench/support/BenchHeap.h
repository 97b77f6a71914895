#pragma once
// Heap accounting for benchmarks that report peak memory: bytes in use and their peak, counted
// by replacing the global operator new and delete. A benchmark that includes this links
// BenchHeap.cpp as one of its own sources.
#include <atomic>
#include <cstdint>

namespace dozo::bench {
extern std::atomic<int64_t> gLive;
extern std::atomic<int64_t> gPeak;
}  // namespace dozo::bench

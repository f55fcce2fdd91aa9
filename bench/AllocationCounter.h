#pragma once
// Counts every heap allocation of a benchmark process: linking
// AllocationCounter.cpp replaces the global operator new and delete.
#include <cstdint>

namespace bench {
/// Heap allocations made by the process so far.
uint64_t allocations();
}  // namespace bench

#pragma once

#include <cstddef>

namespace velmora::test
{

// Counts heap allocations made on the calling thread while a scope is alive.
// The test binary that links AllocationCounter.cpp replaces malloc, which the
// global operator new calls, to do the counting; under AddressSanitizer or
// ThreadSanitizer it counts through the sanitizer allocator's hook instead.
class AllocationScope
{
public:
    AllocationScope();
    ~AllocationScope();

    std::size_t count() const;

    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
};

} // namespace velmora::test

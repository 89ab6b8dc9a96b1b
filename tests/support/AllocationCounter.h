#pragma once

#include <cstddef>

namespace testing_support
{
/**
    Counts the allocations made on the calling thread while it lives, for tests
    of code that must not allocate (the device thread's live path). Linking it
    replaces the global operator new of the test program.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    std::size_t getNumAllocations() const noexcept;

private:
    std::size_t startCount;
};
} // namespace testing_support

#pragma once

#include <cstddef>
#include <vector>

namespace testing_support
{
/**
    Counts the allocations made on the calling thread while it lives, for tests
    of code that must not allocate (the device thread's live path).

    Every way of allocating counts: malloc, calloc, realloc and the aligned
    functions, and every form of operator new, which reach the same allocator.
    Linking it takes over the program's malloc family, forwarding each call to
    the C library; under a sanitizer, which owns those functions itself, it
    counts through the sanitizer's allocation hook instead.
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

/** Every allocation the calling thread has made so far; read it before and after to count on another thread. */
std::size_t getAllocationsOnThisThread() noexcept;

struct ThreadAllocations
{
    long threadId; // the system's id of the thread (Linux: gettid)
    std::size_t allocations;
};

/** The allocations of every thread that has allocated so far, threads since ended included. Allocates. */
std::vector<ThreadAllocations> getAllocationsByThread();
} // namespace testing_support

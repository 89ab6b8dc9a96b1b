#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t allocationsOnThisThread = 0;
}

void* operator new (std::size_t size)
{
    ++allocationsOnThisThread;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace testing_support
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept : startCount (allocationsOnThisThread) {}
ScopedAllocationCounter::~ScopedAllocationCounter() = default;

std::size_t ScopedAllocationCounter::getNumAllocations() const noexcept { return allocationsOnThisThread - startCount; }
} // namespace testing_support

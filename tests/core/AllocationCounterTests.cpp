/*
 * Runs a table of allocate-and-release functions, each under a fresh scoped counter, and expects
 * exactly one allocation from each one not skipped under the thread sanitizer. Two further tests
 * settle what counts: a growing realloc does, while a free and another thread's allocations do
 * not. Results pass through one global pointer, which the second thread of the last test also
 * writes, so the main thread leaves it alone meanwhile.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

// The counter that the "allocates nothing" tests rely on: it must see every
// way the engine and the libraries under it can allocate, or those tests pass
// while the live path allocates.

namespace
{
// Stores each result where the compiler must assume it is read, so that no
// allocation is optimised away.
void* volatile sink = nullptr;

// An alignment of 64 is above what plain operator new guarantees on common platforms, so since
// C++17 a new of this type calls the overload that takes an alignment.
struct alignas (64) Aligned
{
    char bytes[64];
};

#if defined(__SANITIZE_THREAD__)
constexpr bool underThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool underThreadSanitizer = true;
#else
constexpr bool underThreadSanitizer = false;
#endif
#else
constexpr bool underThreadSanitizer = false;
#endif

struct AllocationCase
{
    const char* name;
    void (*allocateAndRelease)();
    bool reportedByThreadSanitizer = true; // its allocation hook misses the aligned C functions
};

const AllocationCase allocationCases[] = {
    { "operator new",
      []
      {
          auto* p = new int (1);
          sink = p;
          delete p;
      } },
    { "operator new[]",
      []
      {
          auto* p = new int[16];
          sink = p;
          delete[] p;
      } },
    { "nothrow operator new",
      []
      {
          auto* p = new (std::nothrow) int (2);
          sink = p;
          delete p;
      } },
    { "aligned operator new",
      []
      {
          auto* p = new Aligned();
          sink = p;
          delete p;
      } },
    { "malloc",
      []
      {
          sink = std::malloc (24);
          std::free (sink);
      } },
    { "calloc",
      []
      {
          sink = std::calloc (4, 8);
          std::free (sink);
      } },
    { "realloc of nothing",
      []
      {
          sink = std::realloc (nullptr, 32);
          std::free (sink);
      } },
    { "aligned_alloc",
      []
      {
          // The size is a multiple of the alignment, 128 = 2 * 64, as C11 asks of aligned_alloc;
          // posix_memalign has no such rule and takes 100 below.
          sink = std::aligned_alloc (64, 128);
          std::free (sink);
      },
      false },
    { "posix_memalign",
      []
      {
          void* p = nullptr;
          if (posix_memalign (&p, 64, 100) == 0)
              sink = p;
          std::free (p);
      },
      false },
    { "strdup, inside the C library",
      []
      {
          sink = strdup ("held");
          std::free (sink);
      } },
};
} // namespace

TEST (AllocationCounter, CountsEveryWayOfAllocating)
{
    for (const auto& c : allocationCases)
    {
        if (underThreadSanitizer && ! c.reportedByThreadSanitizer)
            continue;

        // Made inside the loop so that each case counts from zero.
        const testing_support::ScopedAllocationCounter counter;
        c.allocateAndRelease();
        EXPECT_EQ (counter.getNumAllocations(), 1u) << c.name;
    }
}

TEST (AllocationCounter, CountsAReallocThatGrowsAndNotFreeing)
{
    void* p = std::malloc (16);
    sink = p;

    {
        const testing_support::ScopedAllocationCounter counter;
        p = std::realloc (p, 1 << 20); // too large to grow in place
        sink = p;
        EXPECT_EQ (counter.getNumAllocations(), 1u);
    }

    const testing_support::ScopedAllocationCounter counter;
    std::free (p);
    EXPECT_EQ (counter.getNumAllocations(), 0u);
}

TEST (AllocationCounter, CountsOnlyTheCallingThread)
{
    std::atomic<int> step { 0 };
    std::thread other (
        [&]
        {
            while (step.load() != 1)
                std::this_thread::yield();

            for (int i = 0; i < 10; ++i)
            {
                sink = std::malloc (40);
                std::free (sink);
            }

            step.store (2);
        });

    // Made after the thread, since starting a std::thread can itself allocate on this thread. The
    // other thread waits for step 1, so its 10 allocations all fall within this counter's life.
    const testing_support::ScopedAllocationCounter counter;
    const auto before = testing_support::getAllocationsOnThisThread();
    step.store (1);

    while (step.load() != 2)
        std::this_thread::yield();

    EXPECT_EQ (counter.getNumAllocations(), 0u);
    EXPECT_EQ (testing_support::getAllocationsOnThisThread(), before);
    // Destroying a std::thread that is still joinable ends the program, and its lambda holds step
    // by reference.
    other.join();
}

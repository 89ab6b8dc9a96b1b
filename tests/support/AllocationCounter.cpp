#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVEL_SANITIZER_OWNS_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KORVEL_SANITIZER_OWNS_MALLOC 1
#endif
#endif

namespace
{
// Initial-exec: reading it never allocates, so the allocator itself may count with it.
__attribute__ ((tls_model ("initial-exec"))) thread_local std::size_t allocationsOnThisThread = 0;

// Every thread's count also in a table that other threads can read, so that a
// benchmark can count the allocations of threads it cannot run code on.
constexpr int maxThreads = 1024;

struct ThreadSlot
{
    std::atomic<long> threadId { 0 };
    std::atomic<std::size_t> allocations { 0 };
};

ThreadSlot threadSlots[maxThreads];
std::atomic<int> numThreadSlots { 0 };
__attribute__ ((tls_model ("initial-exec"))) thread_local int threadSlot = -1;

inline void countOnThisThread() noexcept
{
    ++allocationsOnThisThread;

    if (threadSlot < 0)
    {
        const auto claimed = numThreadSlots.fetch_add (1);
        threadSlot = claimed < maxThreads ? claimed : maxThreads;

        if (threadSlot < maxThreads)
            threadSlots[threadSlot].threadId.store ((long) syscall (SYS_gettid));
    }

    if (threadSlot < maxThreads)
        threadSlots[threadSlot].allocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#if KORVEL_SANITIZER_OWNS_MALLOC

// The sanitizer's allocator serves malloc and operator new alike and calls this
// hook for each, on the allocating thread. Replacing either ourselves would
// hide allocations from the sanitizer or pair them wrongly.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                          void (*onFree) (const volatile void*));

namespace
{
void countAllocation (const volatile void*, std::size_t) { countOnThisThread(); }
void ignoreFree (const volatile void*) {}

[[maybe_unused]] const int hookInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreFree);
} // namespace

#else

// The C library's own allocator under its internal names: every function below
// counts and forwards to it, so memory from any of them may be freed by any
// other, as without this file. The C++ library's operator new and its aligned
// forms call malloc and aligned_alloc, so they are counted here too.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);

    void* malloc (std::size_t size) noexcept
    {
        countOnThisThread();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countOnThisThread();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        // A realloc to nothing only frees.
        if (p == nullptr || size != 0)
            countOnThisThread();

        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, std::size_t count, std::size_t size) noexcept
    {
        if (size != 0 && count > SIZE_MAX / size)
        {
            errno = ENOMEM;
            return nullptr;
        }

        return realloc (p, count * size);
    }

    void free (void* p) noexcept { __libc_free (p); }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        countOnThisThread();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { return memalign (alignment, size); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
            return EINVAL;

        auto* p = memalign (alignment, size);

        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        countOnThisThread();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        countOnThisThread();
        return __libc_pvalloc (size);
    }
}

#endif

namespace testing_support
{
std::size_t getAllocationsOnThisThread() noexcept { return allocationsOnThisThread; }

ScopedAllocationCounter::ScopedAllocationCounter() noexcept : startCount (allocationsOnThisThread) {}
ScopedAllocationCounter::~ScopedAllocationCounter() = default;

std::size_t ScopedAllocationCounter::getNumAllocations() const noexcept { return allocationsOnThisThread - startCount; }

std::vector<ThreadAllocations> getAllocationsByThread()
{
    std::vector<ThreadAllocations> result;
    const auto count = std::min (numThreadSlots.load(), maxThreads);
    result.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
        if (const auto id = threadSlots[i].threadId.load(); id != 0)
            result.push_back ({ id, threadSlots[i].allocations.load() });

    return result;
}
} // namespace testing_support

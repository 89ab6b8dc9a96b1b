/*
 * Puts a thread to sleep in the kernel while an atomic word holds a given value, until another
 * thread changes the word and wakes it. Outside Linux the sleeper polls the word instead, so the
 * wake calls have nothing to do there.
 */
#include "platform/WakeWord.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#else
#include <chrono>
#include <thread>
#endif

// The kernel reads the word as a plain 32-bit integer through the casts below, so the atomic must
// have that size and hide no lock.
static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (std::uint32_t) &&
               std::atomic<std::uint32_t>::is_always_lock_free);

void WakeWord::waitWhileEquals (const std::atomic<std::uint32_t>& word, std::uint32_t expected, int timeoutMs) noexcept
{
    const bool forever = timeoutMs == noTimeout;

    if (word.load() != expected || (timeoutMs <= 0 && ! forever))
        return;

#if defined(__linux__)
    // 1500 ms becomes 1 s and 500000000 ns.
    const timespec timeout { timeoutMs / 1000, (long) (timeoutMs % 1000) * 1000000L };
    // The kernel compares the word with expected again before sleeping, so a change made since the
    // load above is not missed.
    syscall (SYS_futex, reinterpret_cast<const std::uint32_t*> (&word), FUTEX_WAIT_PRIVATE, expected,
             forever ? nullptr : &timeout, nullptr, 0);
#else
    // Elsewhere, short naps until the word changes or the time is up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (forever ? 0 : timeoutMs);

    while (word.load() == expected && (forever || std::chrono::steady_clock::now() < end))
        std::this_thread::sleep_for (std::chrono::microseconds (50));
#endif
}

void WakeWord::wakeOne (std::atomic<std::uint32_t>& word) noexcept
{
#if defined(__linux__)
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#else
    (void) word;
#endif
}

void WakeWord::wakeAll (std::atomic<std::uint32_t>& word) noexcept
{
#if defined(__linux__)
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    (void) word;
#endif
}

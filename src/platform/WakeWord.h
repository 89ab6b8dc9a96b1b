#pragma once

#include <atomic>
#include <cstdint>

/**
    A word that one thread sleeps on until another changes it, with no lock
    on either side, so that a waker at ordinary priority can never hold up a
    real-time sleeper: the futex on Linux (WaitOnAddress on Windows). The
    waker changes the word first, then wakes; a sleeper whose word no longer
    holds the value it expects returns at once.
*/
struct WakeWord
{
    /** A time-out that never ends the sleep: only a change of the word does. */
    static constexpr int noTimeout = -1;

    /** Sleeps while the word holds expected, for at most the given time (or noTimeout); may return early. */
    static void waitWhileEquals (const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                                 int timeoutMs) noexcept;

    /** Wakes one thread sleeping on the word. */
    static void wakeOne (std::atomic<std::uint32_t>& word) noexcept;

    /** Wakes every thread sleeping on the word. */
    static void wakeAll (std::atomic<std::uint32_t>& word) noexcept;
};

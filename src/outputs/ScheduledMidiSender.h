#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class Clock;

/**
    A MIDI sending thread with a time-ordered queue: blocks of messages are
    queued with millisecond time stamps on the engine's clock and sent when
    due, so that a note and its later note-off can be handed over in one call.

    While the thread runs, a message due at once goes out on the calling thread
    (the device thread), unless the sending thread is sending at that moment or
    holds something due by then: it then queues behind those, so that a port's
    messages always leave in time order. Neither side takes a lock: the thread
    keeps what is scheduled in a list of its own, filled from a bounded
    lock-free inbox, and is woken through a futex word.

    A message taken 200 ms or more after its time is dropped, except a note-off
    (or a note-on of velocity 0), which is sent late so that no note is left
    sounding; a note-on dropped so takes one later note-off of its note with
    it, which would otherwise end another note. For the same reason, when the sender stops (the program quits,
    or the port is closed or reopened) the note-offs still queued go out at
    once, before the port closes, unless their note-on had not gone out
    either. Tests that run without threads step the queue with runOnce or
    processDueMessages on a manual clock; every message then waits for them.
*/
class ScheduledMidiSender : protected juce::Thread
{
public:
    static constexpr int lateLimitMs = 200;
    static constexpr int wakeAheadMs = 20;
    static constexpr int idleWaitMs = 500;

    /** Messages that may wait at once without allocating; more than this many in the inbox are dropped and counted. */
    static constexpr int numPreparedMessages = 1024;

    ~ScheduledMidiSender() override;

    /**
        Queues every event of the block at startMs + position × 1000 / samplesPerSecond
        (milliseconds on the engine's clock), then wakes the thread. Events of equal
        time keep the order in which they were handed over. Any thread; one at a
        time sends at once, the others queue.
    */
    void sendBlockOfMessages (const juce::MidiBuffer& block, double startMs, double samplesPerSecond);

    /** Starts the sending thread, unless threads are switched off for tests. */
    void startSending (juce::Thread::Priority priority);

    /**
        Stops the thread, waiting for it however long a busy machine keeps it
        (its wait is woken and a delivery never waits), and sends the note-offs
        still queued whose note-on went out; the owner calls this before what
        deliver() uses goes away.
    */
    void stopSending();

    /** What one turn of the sending loop leaves to do. */
    struct Turn
    {
        enum Kind
        {
            tookMessage,   ///< sent or dropped the head; go again at once
            waitForWakeUp, ///< nothing due soon: wait for at most waitMs or a new block
            waitUntilDue   ///< the head is due within 20 ms: wait for that exact millisecond
        };

        Kind kind;
        int waitMs;
        juce::uint32 dueTime = 0; ///< for waitUntilDue: the head's time on the clock
    };

    /** One turn of the sending loop on the clock's current time, without its wait. The sending side only. */
    Turn runOnce();

    /** Sends or drops everything due now; returns how many messages were taken. For tests that step. */
    int processDueMessages();

    int getNumQueuedMessages() const noexcept { return inboxCount.load() + numScheduled.load(); }

    /** Messages dropped because the inbox was full (the sending thread held up for long). */
    int getNumDroppedMessages() const noexcept { return numDropped.load(); }

    /** Whether a late message is still sent: note-offs and note-ons of velocity 0. */
    static bool isNoteOff (const juce::uint8* bytes, int size) noexcept;

protected:
    /** Messages fall due by the clock, which must outlive the sender. */
    ScheduledMidiSender (const Clock& clock, const juce::String& threadName);

    /** Sends one message out; called on the sending thread or, for a message due at once, on the caller's. */
    virtual void deliver (const juce::uint8* bytes, int size) = 0;

private:
    struct MessageBytes
    {
        static constexpr int inlineSize = 8;

        const juce::uint8* get() const noexcept { return size <= inlineSize ? inlineBytes : heapBytes; }
        bool set (const juce::uint8* data, int numBytes) noexcept;
        void release() noexcept;

        juce::uint8 inlineBytes[inlineSize] {};
        juce::uint8* heapBytes = nullptr; // only for messages longer than inlineSize (system exclusive)
        juce::uint32 time = 0;
        int size = 0;
    };

    // One place of the inbox, a bounded queue for many producers and one consumer.
    struct InboxCell
    {
        std::atomic<size_t> sequence { 0 };
        MessageBytes message;
    };

    struct Scheduled
    {
        MessageBytes message;
        Scheduled* next = nullptr;
    };

    void run() override;
    void sleepUntilWoken (int timeoutMs);
    void wake() noexcept;
    void waitForCounter (juce::uint32 due);
    bool tryToSendNow (const juce::uint8* data, int size, juce::uint32 now) noexcept;
    bool pushToInbox (const juce::uint8* data, int size, juce::uint32 time) noexcept;
    void takeInbox();
    void publishHead() noexcept;
    void sendQueuedNoteOffs() noexcept;

    // Whoever holds `delivering`: note-ons not sent, per channel and note, whose note-offs go unsent too.
    juce::uint16* withheldCountOf (const juce::uint8* bytes, int size) noexcept;
    void noteWithheld (const juce::uint8* bytes, int size) noexcept;
    void deliverUnlessUnsounded (const juce::uint8* bytes, int size);
    void discardQueued() noexcept;

    const Clock& clock;

    // The inbox: written by any thread, read by the sending side.
    std::unique_ptr<InboxCell[]> inbox;
    std::atomic<size_t> inboxWritePosition { 0 };
    size_t inboxReadPosition = 0;
    std::atomic<int> inboxCount { 0 };
    std::atomic<int> numDropped { 0 };

    // The sending side's own time-ordered list and its spare places.
    Scheduled* scheduled = nullptr;
    Scheduled* spare = nullptr;
    std::atomic<int> numScheduled { 0 };

    // The head's time with bit 32 set, or 0 when the list is empty: read by a sender deciding to send at once.
    std::atomic<juce::uint64> headTime { 0 };

    // Whoever holds it may call deliver(): never two threads at once, and never out of order.
    std::atomic<bool> delivering { false };
    std::atomic<bool> sendsAtOnce { false };
    std::array<juce::uint16, 16 * 128> withheldNoteOns {};

    std::atomic<std::uint32_t> wakeWord { 0 };
    std::atomic<bool> sleeping { false };

    JUCE_DECLARE_NON_COPYABLE (ScheduledMidiSender)
};

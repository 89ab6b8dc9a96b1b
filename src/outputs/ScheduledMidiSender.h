#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    A MIDI sending thread with a time-ordered queue: blocks of messages are
    queued with millisecond time stamps on the engine's clock and sent when
    due, so that a note and its later note-off can be handed over in one call.

    A message taken 200 ms or more after its time is dropped, except a note-off
    (or a note-on of velocity 0), which is sent late so that no note is left
    sounding. Tests that run without threads step the queue with runOnce or
    processDueMessages on a manual clock.
*/
class ScheduledMidiSender : protected juce::Thread
{
public:
    static constexpr int lateLimitMs = 200;
    static constexpr int wakeAheadMs = 20;
    static constexpr int idleWaitMs = 500;

    /** Messages made up front for reuse: the live path allocates only while more than this many wait. */
    static constexpr int numPreparedMessages = 1024;

    ~ScheduledMidiSender() override;

    /**
        Queues every event of the block at startMs + position × 1000 / samplesPerSecond
        (milliseconds on the engine's clock), then wakes the thread. Events of equal
        time keep the order in which they were handed over. Any thread.
    */
    void sendBlockOfMessages (const juce::MidiBuffer& block, double startMs, double samplesPerSecond);

    /** Starts the sending thread, unless threads are switched off for tests. */
    void startSending (juce::Thread::Priority priority);

    /** Stops the thread; the owner calls this before what deliver() uses goes away. */
    void stopSending (int timeoutMs);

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

    /** One turn of the sending loop on the clock's current time, without its wait. */
    Turn runOnce();

    /** Sends or drops everything due now; returns how many messages were taken. For tests that step. */
    int processDueMessages();

    int getNumQueuedMessages() const;

    /** Whether senders made from now on start threads. Tests switch this off and step by hand. */
    static void setStartsThreads (bool shouldStart) noexcept;

    /** Whether a late message is still sent: note-offs and note-ons of velocity 0. */
    static bool isNoteOff (const juce::uint8* bytes, int size) noexcept;

protected:
    explicit ScheduledMidiSender (const juce::String& threadName);

    /** Sends one message out; called on the sending thread. */
    virtual void deliver (const juce::uint8* bytes, int size) = 0;

private:
    struct PendingMidiMessage
    {
        static constexpr int inlineSize = 8;

        const juce::uint8* getBytes() const noexcept { return size <= inlineSize ? inlineBytes : heapBytes.get(); }
        void setBytes (const juce::uint8* data, int numBytes);

        juce::uint8 inlineBytes[inlineSize] {};
        juce::HeapBlock<juce::uint8> heapBytes;
        size_t heapCapacity = 0;
        juce::uint32 time = 0;
        int size = 0;
        PendingMidiMessage* next = nullptr;
    };

    void run() override;
    void waitForCounter (juce::uint32 due);
    void insert (PendingMidiMessage* message) noexcept;
    PendingMidiMessage* takeSpare (const juce::uint8* data, int size, juce::uint32 time);
    void recycle (PendingMidiMessage* message) noexcept;
    void freeAll() noexcept;

    juce::CriticalSection queueLock;
    PendingMidiMessage* queue = nullptr; // head first, in non-decreasing time order
    PendingMidiMessage* spare = nullptr; // prepared and sent messages kept for reuse
    int numQueued = 0;

    JUCE_DECLARE_NON_COPYABLE (ScheduledMidiSender)
};

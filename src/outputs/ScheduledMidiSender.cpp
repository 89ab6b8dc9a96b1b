#include "outputs/ScheduledMidiSender.h"

#include "core/Clock.h"
#include "core/LivePathThread.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
std::atomic<bool> startsThreads { true };

// Times live on the 32-bit millisecond counter, which wraps after 49 days:
// they are compared by their signed distance.
inline juce::int32 distance (juce::uint32 from, juce::uint32 to) noexcept { return (juce::int32) (to - from); }
} // namespace

void ScheduledMidiSender::PendingMidiMessage::setBytes (const juce::uint8* data, int numBytes)
{
    size = numBytes;

    if (numBytes <= inlineSize)
    {
        std::memcpy (inlineBytes, data, (size_t) numBytes);
        return;
    }

    if (heapCapacity < (size_t) numBytes)
    {
        heapBytes.malloc ((size_t) numBytes);
        heapCapacity = (size_t) numBytes;
    }

    std::memcpy (heapBytes.get(), data, (size_t) numBytes);
}

//==============================================================================
ScheduledMidiSender::ScheduledMidiSender (const juce::String& threadName) : juce::Thread (threadName)
{
    // A sending thread held up by a busy system lets messages pile up; room for
    // them up front keeps the device thread from allocating meanwhile.
    for (int i = 0; i < numPreparedMessages; ++i)
        recycle (new PendingMidiMessage());
}

ScheduledMidiSender::~ScheduledMidiSender()
{
    // A derived class must have stopped the thread already: deliver() is gone by now.
    jassert (! isThreadRunning());
    stopThread (-1);
    freeAll();
}

void ScheduledMidiSender::setStartsThreads (bool shouldStart) noexcept { startsThreads.store (shouldStart); }

bool ScheduledMidiSender::isNoteOff (const juce::uint8* bytes, int size) noexcept
{
    if (size < 1)
        return false;

    const auto kind = bytes[0] & 0xf0;
    return kind == 0x80 || (kind == 0x90 && size >= 3 && bytes[2] == 0);
}

void ScheduledMidiSender::startSending (juce::Thread::Priority priority)
{
    // The last step of the live path, scheduled as the device thread is.
    if (startsThreads.load())
        startLivePathThread (*this, priority);
}

void ScheduledMidiSender::stopSending (int timeoutMs)
{
    signalThreadShouldExit();
    notify();
    stopThread (timeoutMs);
}

//==============================================================================
void ScheduledMidiSender::sendBlockOfMessages (const juce::MidiBuffer& block, double startMs, double samplesPerSecond)
{
    const auto scale = samplesPerSecond > 0.0 ? 1000.0 / samplesPerSecond : 1.0;

    for (const auto metadata : block)
    {
        if (metadata.numBytes <= 0)
            continue;

        const auto due = (juce::uint32) (juce::int64) std::llround (startMs + metadata.samplePosition * scale);
        insert (takeSpare (metadata.data, metadata.numBytes, due));
    }

    notify();
}

ScheduledMidiSender::PendingMidiMessage* ScheduledMidiSender::takeSpare (const juce::uint8* data, int size,
                                                                         juce::uint32 time)
{
    PendingMidiMessage* message = nullptr;

    {
        const juce::ScopedLock sl (queueLock);

        if (spare != nullptr)
        {
            message = spare;
            spare = spare->next;
        }
    }

    if (message == nullptr)
        message = new PendingMidiMessage();

    message->setBytes (data, size);
    message->time = time;
    message->next = nullptr;
    return message;
}

void ScheduledMidiSender::insert (PendingMidiMessage* message) noexcept
{
    const juce::ScopedLock sl (queueLock);

    // Before the first message due later, so that equal times keep their order.
    auto** link = &queue;

    while (*link != nullptr && distance (message->time, (*link)->time) <= 0)
        link = &(*link)->next;

    message->next = *link;
    *link = message;
    ++numQueued;
}

void ScheduledMidiSender::recycle (PendingMidiMessage* message) noexcept
{
    const juce::ScopedLock sl (queueLock);
    message->next = spare;
    spare = message;
}

void ScheduledMidiSender::freeAll() noexcept
{
    const juce::ScopedLock sl (queueLock);

    for (auto* list : { queue, spare })
    {
        while (list != nullptr)
        {
            auto* next = list->next;
            delete list;
            list = next;
        }
    }

    queue = spare = nullptr;
    numQueued = 0;
}

int ScheduledMidiSender::getNumQueuedMessages() const
{
    const juce::ScopedLock sl (queueLock);
    return numQueued;
}

//==============================================================================
ScheduledMidiSender::Turn ScheduledMidiSender::runOnce()
{
    const auto now = Clock::get().getMillisecondCounter();
    PendingMidiMessage* message = nullptr;

    {
        const juce::ScopedLock sl (queueLock);

        if (queue == nullptr)
            return { Turn::waitForWakeUp, idleWaitMs };

        const auto ahead = distance (now, queue->time);

        if (ahead > wakeAheadMs)
            return { Turn::waitForWakeUp, ahead - wakeAheadMs };

        if (ahead > 0)
            return { Turn::waitUntilDue, ahead, queue->time };

        message = queue;
        queue = queue->next;
        --numQueued;
    }

    const auto late = distance (message->time, now);

    if (late < lateLimitMs || isNoteOff (message->getBytes(), message->size))
        deliver (message->getBytes(), message->size);

    recycle (message);
    return { Turn::tookMessage, 0 };
}

int ScheduledMidiSender::processDueMessages()
{
    int taken = 0;

    while (runOnce().kind == Turn::tookMessage)
        ++taken;

    return taken;
}

void ScheduledMidiSender::waitForCounter (juce::uint32 due)
{
    for (;;)
    {
        const auto left = distance (Clock::get().getMillisecondCounter(), due);

        if (left <= 0 || threadShouldExit())
            return;

        // Sleep while the wait is long; on the last milliseconds, short naps for the exact one. Never a spin:
        // at real-time priority it would take the processor from everything else.
        if (left > 2)
            wait (left - 2);
        else
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
}

void ScheduledMidiSender::run()
{
    while (! threadShouldExit())
    {
        const auto turn = runOnce();

        if (turn.kind == Turn::waitForWakeUp)
            wait (turn.waitMs);
        else if (turn.kind == Turn::waitUntilDue)
            waitForCounter (turn.dueTime);
    }

    // What is still queued when the thread stops is not sent.
    const juce::ScopedLock sl (queueLock);

    while (queue != nullptr)
    {
        auto* next = queue->next;
        queue->next = spare;
        spare = queue;
        queue = next;
    }

    numQueued = 0;
}

#include "outputs/ScheduledMidiSender.h"

#include "core/Clock.h"
#include "core/LivePathThread.h"
#include "platform/WakeWord.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace
{
constexpr size_t inboxMask = (size_t) ScheduledMidiSender::numPreparedMessages - 1;
static_assert ((ScheduledMidiSender::numPreparedMessages & inboxMask) == 0, "the inbox wraps by a mask");

constexpr juce::uint64 hasHeadBit = (juce::uint64) 1 << 32;

// Times live on the 32-bit millisecond counter, which wraps after 49 days:
// they are compared by their signed distance.
inline juce::int32 distance (juce::uint32 from, juce::uint32 to) noexcept { return (juce::int32) (to - from); }
} // namespace

bool ScheduledMidiSender::MessageBytes::set (const juce::uint8* data, int numBytes) noexcept
{
    release();
    size = numBytes;

    if (numBytes <= inlineSize)
    {
        std::memcpy (inlineBytes, data, (size_t) numBytes);
        return true;
    }

    // Only system exclusive messages are this long; they are rare on the live path.
    heapBytes = new (std::nothrow) juce::uint8[(size_t) numBytes];

    if (heapBytes == nullptr)
    {
        size = 0;
        return false;
    }

    std::memcpy (heapBytes, data, (size_t) numBytes);
    return true;
}

void ScheduledMidiSender::MessageBytes::release() noexcept
{
    delete[] heapBytes;
    heapBytes = nullptr;
    size = 0;
}

//==============================================================================
ScheduledMidiSender::ScheduledMidiSender (const Clock& clockToUse, const juce::String& threadName)
    : juce::Thread (threadName),
      clock (clockToUse),
      inbox (new InboxCell[(size_t) numPreparedMessages])
{
    for (size_t i = 0; i < (size_t) numPreparedMessages; ++i)
        inbox[i].sequence.store (i, std::memory_order_relaxed);

    // A sending thread held up by a busy system lets messages pile up; places
    // for them up front keep either side from allocating meanwhile.
    for (int i = 0; i < numPreparedMessages; ++i)
    {
        auto* place = new Scheduled();
        place->next = spare;
        spare = place;
    }
}

ScheduledMidiSender::~ScheduledMidiSender()
{
    // A derived class must have stopped the thread already: deliver() is gone by now.
    jassert (! isThreadRunning());
    stopThread (-1);
    discardQueued();

    for (size_t i = 0; i < (size_t) numPreparedMessages; ++i)
        inbox[i].message.release();

    while (spare != nullptr)
    {
        auto* next = spare->next;
        delete spare;
        spare = next;
    }
}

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
    startLivePathThread (*this, priority);
    sendsAtOnce.store (isThreadRunning());
}

void ScheduledMidiSender::stopSending()
{
    sendsAtOnce.store (false);
    signalThreadShouldExit();
    wakeWord.fetch_add (1);
    WakeWord::wakeOne (wakeWord);
    stopThread (-1);

    // A thread that ran has sent them on its way out; without one they go here.
    sendQueuedNoteOffs();
}

//==============================================================================
void ScheduledMidiSender::sendBlockOfMessages (const juce::MidiBuffer& block, double startMs, double samplesPerSecond)
{
    const auto scale = samplesPerSecond > 0.0 ? 1000.0 / samplesPerSecond : 1.0;
    const auto now = clock.getMillisecondCounter();
    bool queued = false;

    for (const auto metadata : block)
    {
        if (metadata.numBytes <= 0)
            continue;

        const auto due = (juce::uint32) (juce::int64) std::llround (startMs + metadata.samplePosition * scale);

        if (distance (now, due) <= 0 && tryToSendNow (metadata.data, metadata.numBytes, now))
            continue;

        if (pushToInbox (metadata.data, metadata.numBytes, due))
            queued = true;
        else
            numDropped.fetch_add (1);
    }

    if (queued)
        wake();
}

bool ScheduledMidiSender::tryToSendNow (const juce::uint8* data, int size, juce::uint32 now) noexcept
{
    if (! sendsAtOnce.load (std::memory_order_relaxed) || delivering.exchange (true, std::memory_order_acquire))
        return false;

    // Nothing waiting may be due by now, or this message would overtake it.
    const auto head = headTime.load();
    const bool clear = inboxCount.load() == 0 && (head == 0 || distance (now, (juce::uint32) head) > 0);

    if (clear)
        deliverUnlessUnsounded (data, size);

    delivering.store (false, std::memory_order_release);
    return clear;
}

bool ScheduledMidiSender::pushToInbox (const juce::uint8* data, int size, juce::uint32 time) noexcept
{
    // Counted before the place is taken: a count of 0 then means the inbox is empty.
    inboxCount.fetch_add (1);
    auto position = inboxWritePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = inbox[position & inboxMask];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;

        if (difference == 0)
        {
            if (inboxWritePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.message.set (data, size); // a message that could not be held arrives empty and is skipped
                cell.message.time = time;
                cell.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            inboxCount.fetch_sub (1);
            return false; // full
        }
        else
        {
            position = inboxWritePosition.load (std::memory_order_relaxed);
        }
    }
}

void ScheduledMidiSender::wake() noexcept
{
    // The count moved before the flag is read, both in one order with the sleeper's flag and count.
    if (sleeping.load() && sleeping.exchange (false))
    {
        wakeWord.fetch_add (1);
        WakeWord::wakeOne (wakeWord);
    }
}

//==============================================================================
void ScheduledMidiSender::takeInbox()
{
    int taken = 0;

    for (;;)
    {
        auto& cell = inbox[inboxReadPosition & inboxMask];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);

        if ((std::intptr_t) sequence - (std::intptr_t) (inboxReadPosition + 1) != 0)
            break;

        auto* place = spare;

        if (place != nullptr)
            spare = place->next;
        else
            place = new Scheduled(); // more waiting than were prepared for

        place->message.release();
        place->message = cell.message;
        cell.message.heapBytes = nullptr; // handed over with the message
        cell.message.size = 0;
        cell.sequence.store (inboxReadPosition + (size_t) numPreparedMessages, std::memory_order_release);
        ++inboxReadPosition;
        ++taken;

        if (place->message.size <= 0)
        {
            place->next = spare;
            spare = place;
            continue;
        }

        // Before the first message due later, so that equal times keep their order.
        auto** link = &scheduled;

        while (*link != nullptr && distance (place->message.time, (*link)->message.time) <= 0)
            link = &(*link)->next;

        place->next = *link;
        *link = place;
        numScheduled.fetch_add (1);
    }

    if (taken > 0)
    {
        // The new head is known before the inbox counts as empty.
        publishHead();
        inboxCount.fetch_sub (taken);
    }
}

void ScheduledMidiSender::publishHead() noexcept
{
    headTime.store (scheduled != nullptr ? (hasHeadBit | scheduled->message.time) : 0);
}

void ScheduledMidiSender::sendQueuedNoteOffs() noexcept
{
    takeInbox();

    while (delivering.exchange (true, std::memory_order_acquire))
        std::this_thread::yield();

    for (auto* item = scheduled; item != nullptr; item = item->next)
    {
        const auto* bytes = item->message.get();
        const auto size = item->message.size;

        if (isNoteOff (bytes, size))
            deliverUnlessUnsounded (bytes, size);
        else
            noteWithheld (bytes, size);
    }

    delivering.store (false, std::memory_order_release);
    discardQueued();
}

juce::uint16* ScheduledMidiSender::withheldCountOf (const juce::uint8* bytes, int size) noexcept
{
    if (size < 3 || (bytes[0] & 0xe0) != 0x80)
        return nullptr;

    return &withheldNoteOns[(size_t) ((bytes[0] & 0x0f) * 128 + (bytes[1] & 0x7f))];
}

void ScheduledMidiSender::noteWithheld (const juce::uint8* bytes, int size) noexcept
{
    if (auto* count = withheldCountOf (bytes, size); count != nullptr && ! isNoteOff (bytes, size))
        ++*count;
}

void ScheduledMidiSender::deliverUnlessUnsounded (const juce::uint8* bytes, int size)
{
    // A note-off of a note whose note-on was never sent would end another note of that number instead.
    if (auto* count = withheldCountOf (bytes, size); count != nullptr && *count > 0 && isNoteOff (bytes, size))
    {
        --*count;
        return;
    }

    deliver (bytes, size);
}

void ScheduledMidiSender::discardQueued() noexcept
{
    takeInbox();

    while (scheduled != nullptr)
    {
        auto* next = scheduled->next;
        scheduled->message.release();
        scheduled->next = spare;
        spare = scheduled;
        scheduled = next;
    }

    numScheduled.store (0);
    publishHead();
}

//==============================================================================
ScheduledMidiSender::Turn ScheduledMidiSender::runOnce()
{
    takeInbox();
    const auto now = clock.getMillisecondCounter();

    if (scheduled == nullptr)
        return { Turn::waitForWakeUp, idleWaitMs };

    const auto ahead = distance (now, scheduled->message.time);

    if (ahead > wakeAheadMs)
        return { Turn::waitForWakeUp, ahead - wakeAheadMs };

    if (ahead > 0)
        return { Turn::waitUntilDue, ahead, scheduled->message.time };

    // A message going out at once on another thread holds this only for its one send.
    while (delivering.exchange (true, std::memory_order_acquire))
        std::this_thread::yield();

    auto* message = scheduled;
    scheduled = scheduled->next;
    numScheduled.fetch_sub (1);
    publishHead();

    const auto& bytes = message->message;
    const auto late = distance (bytes.time, now);

    if (late < lateLimitMs || isNoteOff (bytes.get(), bytes.size))
        deliverUnlessUnsounded (bytes.get(), bytes.size);
    else
        noteWithheld (bytes.get(), bytes.size);

    delivering.store (false, std::memory_order_release);

    message->message.release();
    message->next = spare;
    spare = message;
    return { Turn::tookMessage, 0 };
}

int ScheduledMidiSender::processDueMessages()
{
    int taken = 0;

    while (runOnce().kind == Turn::tookMessage)
        ++taken;

    return taken;
}

void ScheduledMidiSender::sleepUntilWoken (int timeoutMs)
{
    // A wake-up from now on changes the word, and a sleep on the old value then ends at once.
    const auto word = wakeWord.load();
    sleeping.store (true);

    if (inboxCount.load() == 0 && ! threadShouldExit())
        WakeWord::waitWhileEquals (wakeWord, word, timeoutMs);

    sleeping.store (false);
}

void ScheduledMidiSender::waitForCounter (juce::uint32 due)
{
    for (;;)
    {
        const auto left = distance (clock.getMillisecondCounter(), due);

        // A new message may be due sooner: the loop looks again.
        if (left <= 0 || threadShouldExit() || inboxCount.load() != 0)
            return;

        // Sleep while the wait is long; on the last milliseconds, short naps for the exact one. Never a spin:
        // at real-time priority it would take the processor from everything else.
        if (left > 2)
            sleepUntilWoken (left - 2);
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
            sleepUntilWoken (turn.waitMs);
        else if (turn.kind == Turn::waitUntilDue)
            waitForCounter (turn.dueTime);
    }

    // The note-offs still queued go before the port closes, so that no note is left sounding; nothing else does.
    sendQueuedNoteOffs();
}

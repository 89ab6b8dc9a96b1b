#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class Device;

/**
    Runs a handler of a device soon on the message thread, asked from any
    thread: one message, made once, posted again whenever it is not already
    waiting. Asks that arrive while it waits are merged, so the handler drains
    whatever the device queued for it.

    Posting makes nothing of its own. On Linux the framework's message queue
    frees its storage whenever it empties, so a post into an empty queue
    allocates that storage again; on Windows a post is a window message.

    The message reaches its device through a weak pointer: a device destroyed
    meanwhile is left alone, and one that is not owned by a shared pointer is
    never called.
*/
class AsyncDeviceCall
{
public:
    using Handler = void (*) (Device&);

    AsyncDeviceCall (Device& device, Handler handler);
    ~AsyncDeviceCall();

    /** Any thread; allocates only as the framework's queue does (see above). Returns false when no message loop takes
     * messages. */
    bool trigger() noexcept;

private:
    struct Message;

    Device& device;
    juce::ReferenceCountedObjectPtr<Message> message;

    JUCE_DECLARE_NON_COPYABLE (AsyncDeviceCall)
};

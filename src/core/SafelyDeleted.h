#pragma once

#include <atomic>

/**
    The part of an engine object that the device thread may still reach while
    the message thread removes it from the model. Such objects are handed to
    the SafeDeleter instead of being dropped.
*/
class SafelyDeleted
{
public:
    enum State
    {
        alive = 0,
        scheduled = 1,
        released = 2
    };

    virtual ~SafelyDeleted() = default;

    /** Message thread, when the object is handed to the deleter. */
    virtual void prepareForDeletion() { state.store (scheduled); }

    /** Device thread: detach from everything the engine reaches the object through. */
    virtual void releaseOnDeviceThread() = 0;

    int getDeletionState() const noexcept { return state.load(); }

protected:
    friend class SafeDeleter;

    std::atomic<int> state { alive };
};

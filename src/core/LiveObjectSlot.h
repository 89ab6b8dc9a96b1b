#pragma once

#include <atomic>
#include <memory>
#include <thread>

/**
    Owns an object that the live path uses while another thread may replace
    it, such as an output port reopened on the message thread. A user never
    waits: it counts itself in, reads the pointer and counts itself out. The
    replacing thread waits until no user can still hold the old object (one
    send at most), then gets it back to destroy where destroying may block.
*/
template <typename Type>
class LiveObjectSlot
{
public:
    LiveObjectSlot() = default;
    ~LiveObjectSlot() { replace (nullptr); }

    /** Calls fn (Type&) with the object, unless there is none; returns whether there was one. Any thread. */
    template <typename Fn>
    bool use (Fn&& fn) const
    {
        users.fetch_add (1);
        auto* current = object.load();

        if (current != nullptr)
            fn (*current);

        users.fetch_sub (1);
        return current != nullptr;
    }

    /** Puts the new object in place and hands back the old one once no user holds it. One replacing thread. */
    std::unique_ptr<Type> replace (std::unique_ptr<Type> newObject)
    {
        std::unique_ptr<Type> old (object.exchange (newObject.release()));

        // A user counted in before the exchange may still hold the old object; later ones find the new one.
        while (old != nullptr && users.load() != 0)
            std::this_thread::yield();

        return old;
    }

    /** The object, for the replacing thread, which alone may keep the pointer. */
    Type* getForReplacingThread() const noexcept { return object.load(); }

private:
    std::atomic<Type*> object { nullptr };
    mutable std::atomic<int> users { 0 };

    LiveObjectSlot (const LiveObjectSlot&) = delete;
    LiveObjectSlot& operator= (const LiveObjectSlot&) = delete;
};

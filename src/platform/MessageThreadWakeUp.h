#pragma once

/**
    Wakes the message thread from any thread without a lock, an allocation or
    a wait: the message loop listens to a counter in the kernel (Linux's
    eventfd; a window message on Windows) that a live thread adds to. After a
    wake-up every client is asked, on the message thread, to take what waits
    for it.
*/
namespace MessageThreadWakeUp
{
/** Something that waits on the message thread for what other threads leave it. */
class Client
{
public:
    virtual ~Client() = default;

    /** Message thread, after a wake-up: takes whatever waits. */
    virtual void wokenUp() = 0;
};

/** Message thread. The first client makes the message loop listen; after the last it no longer does. */
void addClient (Client& client);
void removeClient (Client& client);

/** Any thread; never waits. Nothing happens while no client listens. */
void wake() noexcept;
} // namespace MessageThreadWakeUp

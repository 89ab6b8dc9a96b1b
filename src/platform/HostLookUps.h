#pragma once

#include <functional>
#include <memory>
#include <thread>

/**
    The one thread on which an engine's host names are looked up, one after
    another, so that a name nobody answers for holds up nothing but the names
    after it. The thread starts with the first name to look up. When it goes it is joined,
    or, while a look-up is still waiting for the system, left to end on its
    own: it holds everything it touches.
*/
class HostLookUps final
{
public:
    HostLookUps();
    ~HostLookUps();

    HostLookUps (const HostLookUps&) = delete;
    HostLookUps& operator= (const HostLookUps&) = delete;

    /** Runs the job after those already waiting; nothing once the look-ups are going. Not for the device thread. */
    void add (std::function<void()> job);

private:
    struct Shared;

    static void run (std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared;
    std::thread thread;
};

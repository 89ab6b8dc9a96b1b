#include "platform/MessageThreadWakeUp.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iostream>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace MessageThreadWakeUp
{
namespace
{
// One counter for the process, opened with the first client and never closed: a thread
// still waking it as the last client goes must not write into a handle reused meanwhile.
std::atomic<int> counter { -1 }; // process-wide: the one message thread's

std::vector<Client*>& clients()
{
    static std::vector<Client*> list; // process-wide: the one message thread's
    return list;
}

void takeWakeUps (int fd)
{
    std::uint64_t count = 0;

    // Non-blocking: a read that finds nothing (woken twice, drained once) returns at once.
    if (read (fd, &count, sizeof (count)) < 0 && errno != EAGAIN)
        std::cerr << "Korvel: the message thread's wake-up could not be read (" << errno << ")." << std::endl;

    // A client may add or remove clients while it takes its share: each is asked only while still listed.
    const auto listed = clients();

    for (auto* client : listed)
    {
        auto& now = clients();

        if (std::find (now.begin(), now.end(), client) != now.end())
            client->wokenUp();
    }
}
} // namespace

void addClient (Client& client)
{
    auto& list = clients();

    if (std::find (list.begin(), list.end(), &client) != list.end())
        return;

    list.push_back (&client);

    if (list.size() > 1)
        return;

    auto fd = counter.load();

    if (fd < 0)
    {
        fd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

        if (fd < 0)
        {
            std::cerr << "Korvel: the message thread's wake-up could not be made (" << errno
                      << "); what the engine hands the windows waits for the next message." << std::endl;
            return;
        }

        counter.store (fd);
    }

    juce::LinuxEventLoop::registerFdCallback (fd, [] (int readable) { takeWakeUps (readable); });
}

void removeClient (Client& client)
{
    auto& list = clients();
    const auto found = std::find (list.begin(), list.end(), &client);

    if (found == list.end())
        return;

    list.erase (found);

    if (list.empty())
        if (const auto fd = counter.load(); fd >= 0)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
}

void wake() noexcept
{
    const auto fd = counter.load (std::memory_order_relaxed);

    if (fd < 0)
        return;

    const std::uint64_t one = 1;

    // Only a counter at its limit refuses, and then the message thread is woken already.
    [[maybe_unused]] const auto written = write (fd, &one, sizeof (one));
}
} // namespace MessageThreadWakeUp

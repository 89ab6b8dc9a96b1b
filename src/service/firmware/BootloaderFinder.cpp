/*
 * Runs a loop on its own thread that lists the serial ports, prunes what it remembers of them,
 * greets those still in question and reports the ports held. The members held, sensorPorts and
 * forgetSilentPorts are shared with other threads and used under the lock; firstSeen, unanswered
 * and reported belong to the loop. No greeting runs under the lock, so callers of take or keep
 * need not wait out a hello time-out.
 */
#include "service/firmware/BootloaderFinder.h"

#include "devices/sensormodule/SensorModuleScanning.h"

#include <algorithm>
#include <utility>

BootloaderFinder::BootloaderFinder (Callback callbackToUse)
    : juce::Thread ("FirmwareBootloaderFinder"),
      callback (std::move (callbackToUse))
{
    startThread();
}

BootloaderFinder::~BootloaderFinder()
{
    // A greeting under way ends at its hello time-out.
    signalThreadShouldExit();
    notify();
    // A negative time-out waits without limit, so the thread is not killed while it holds the lock
    // or an open port.
    stopThread (-1);
}

void BootloaderFinder::setSensorPorts (std::vector<std::string> ports)
{
    const std::lock_guard<std::mutex> l (lock);
    sensorPorts = std::set<std::string> (ports.begin(), ports.end());
}

std::shared_ptr<BootloaderConversation> BootloaderFinder::take (const std::string& portName)
{
    std::shared_ptr<BootloaderConversation> taken;

    {
        const std::lock_guard<std::mutex> l (lock);

        if (auto found = held.find (portName); found != held.end())
        {
            taken = std::move (found->second);
            // An emptied entry left behind would still count as held and be reported.
            held.erase (found);
        }
    }

    return taken;
}

void BootloaderFinder::keep (std::shared_ptr<BootloaderConversation> conversation)
{
    if (conversation == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> l (lock);
        // std::move is only a cast here: the port name is read before the assignment empties the
        // pointer.
        held[conversation->getPortName()] = std::move (conversation);
    }

    // Ends the wait in run early, so the port is reported without sitting out the interval.
    notify();
}

void BootloaderFinder::greetSilentPortsAgain()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        forgetSilentPorts = true;
    }

    notify();
}

void BootloaderFinder::run()
{
    while (! threadShouldExit())
    {
        lookOnce();
        wait (checkIntervalMs);
    }
}

void BootloaderFinder::lookOnce()
{
    const auto listed = sensorlink::PortScanner::getPortNames();
    const auto now = juce::Time::getMillisecondCounter();
    std::set<std::string> sensors;

    {
        const std::lock_guard<std::mutex> l (lock);
        sensors = sensorPorts;

        if (std::exchange (forgetSilentPorts, false))
            unanswered.clear();

        // A boot loader whose port has gone, or that now answers as a sensor module, is let go.
        for (auto it = held.begin(); it != held.end();)
        {
            const bool gone = std::find (listed.begin(), listed.end(), it->first) == listed.end();
            it = gone || sensors.count (it->first) != 0 ? held.erase (it) : std::next (it);
        }
    }

    // A port that goes and comes back is greeted again.
    for (auto it = firstSeen.begin(); it != firstSeen.end();)
    {
        if (std::find (listed.begin(), listed.end(), it->first) == listed.end())
        {
            unanswered.erase (it->first);
            it = firstSeen.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (const auto& port : listed)
    {
        // emplace leaves an existing entry alone, so this is the time of the first look that
        // listed the port.
        const auto seen = firstSeen.emplace (port, now).first->second;

        if (threadShouldExit())
            return;

        // A port first seen at 10000 ms is passed over until a look at 11500 ms or later. The
        // unsigned difference stays right when the millisecond counter wraps round.
        if (now - seen < (juce::uint32) settleMs || unanswered.count (port) != 0 || sensors.count (port) != 0 ||
            juce::String::fromUTF8 (port.c_str()).containsIgnoreCase ("bluetooth"))
            continue;

        {
            // keep may have added this port since the look began; greeting it would open a port
            // already in use.
            const std::lock_guard<std::mutex> l (lock);

            if (held.count (port) != 0)
                continue;
        }

        bool busy = false;

        if (auto conversation = BootloaderConversation::begin (port, helloTimeoutMs, &busy))
        {
            const std::lock_guard<std::mutex> l (lock);
            held[port] = std::move (conversation);
        }
        else if (! busy)
        {
            // Greeted once is enough: the next greeting of a port held by another program comes when it is free.
            unanswered.insert (port);
        }
    }

    report();
}

void BootloaderFinder::report()
{
    std::vector<std::string> ports;

    {
        const std::lock_guard<std::mutex> l (lock);

        for (auto& entry : held)
            ports.push_back (entry.first);
    }

    // The map yields its ports sorted, so the same set of ports compares equal.
    if (ports == reported)
        return;

    reported = ports;

    // The lock is released by now, so the callback may itself call take or keep.
    if (callback != nullptr)
        callback (std::move (ports));
}

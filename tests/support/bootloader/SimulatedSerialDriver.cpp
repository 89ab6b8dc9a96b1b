/*
 * Stands in for a serial port in memory, with time taken from a manual clock. A write hands its
 * bytes straight to the simulated boot loader and queues the answer with the time it falls due;
 * reading, counting and purging see the bytes due by the clock's present time. A host waiting for
 * an answer therefore gets it once the clock has moved far enough. Calls are recorded for the
 * tests to look at.
 */
#include "SimulatedSerialDriver.h"

#include <algorithm>

SimulatedSerialDriver::SimulatedSerialDriver (ManualBootloaderClock& c, SimulatedBootloader* b, std::string portName)
    : clock (c),
      bootloader (b),
      name (std::move (portName))
{
}

int SimulatedSerialDriver::open (const std::string& portName)
{
    // Recorded before the checks, so refused attempts show up too.
    opens.push_back (portName);

    if (refuseOpen || isOpen || portName != name)
        return -1;

    isOpen = true;
    return handle;
}

bool SimulatedSerialDriver::configure (int h, std::uint32_t baudRate)
{
    baudRates.push_back (baudRate);
    return h == handle && isOpen && ! refuseConfigure;
}

void SimulatedSerialDriver::purge (int)
{
    purgeTimes.push_back (clock.now);

    // Bytes due later survive a purge, as an answer still on its way would. The queue is in time
    // order, so the first later byte ends the loop.
    while (! arrivals.empty() && arrivals.front().timeMs <= clock.now)
        arrivals.pop_front();
}

void SimulatedSerialDriver::close (int)
{
    ++closes;
    isOpen = false;
}

int SimulatedSerialDriver::bytesWaiting (int h)
{
    if (h != handle || ! isOpen)
        return -1;

    return (int) std::count_if (arrivals.begin(), arrivals.end(),
                                [this] (const Arrival& a) { return a.timeMs <= clock.now; });
}

int SimulatedSerialDriver::read (int h, std::uint8_t* buffer, std::size_t size)
{
    if (h != handle || ! isOpen)
        return -1;

    std::size_t n = 0;

    // Doesn't wait: with nothing due it returns 0, while -1 means a wrong handle or a closed port.
    while (n < size && ! arrivals.empty() && arrivals.front().timeMs <= clock.now)
    {
        buffer[n++] = arrivals.front().byte;
        arrivals.pop_front();
    }

    return (int) n;
}

int SimulatedSerialDriver::write (int h, const std::uint8_t* data, std::size_t size)
{
    if (h != handle || ! isOpen)
        return -1;

    // A negative limit means none. With a limit of 4, a write of 6 bytes returns 4 and the boot
    // loader sees those 4 alone.
    const auto taken = writeLimit < 0 ? size : std::min (size, (std::size_t) writeLimit);
    written.insert (written.end(), data, data + taken);

    if (bootloader != nullptr)
        deliver (bootloader->receive (data, taken), clock.now + answerDelayMs);

    return (int) taken;
}

bool SimulatedSerialDriver::setLine (int, Line line, bool raised)
{
    if (refuseLines)
        return false;

    lineChanges.push_back ({ line, raised, clock.now });
    return true;
}

void SimulatedSerialDriver::deliver (const std::vector<std::uint8_t>& bytes, std::uint64_t atMs)
{
    // Arrivals stay in time order; bytes scheduled for the same time keep their order.
    auto position = std::upper_bound (arrivals.begin(), arrivals.end(), atMs,
                                      [] (std::uint64_t t, const Arrival& a) { return t < a.timeMs; });

    // Insertion can invalidate iterators, so each step goes on from the one returned, just past
    // the new byte. With arrivals at 5 and 10 ms, two bytes for 5 ms land between them in their
    // own order.
    for (auto b : bytes)
        position = std::next (arrivals.insert (position, { atMs, b }));
}

#include "platform/SerialPort.h"

#include "platform/LiveTally.h"
#include "platform/SerialDeviceList.h"
#include "platform/serial/SerialLine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// The I/O thread is a receiving thread: it counts what went wrong, and the message thread tells.
LiveTally readFailures { "serial ports were closed after a read failed (unplugged?)" };
LiveTally openFailures { "serial ports could not be opened" };
LiveTally writeFailures { "writes to a serial port failed, which closed the ports" };

bool writeAll (int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto n = ::write (fd, data, size);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            return false;

        data += n;
        size -= (std::size_t) n;
    }

    return true;
}
} // namespace

SerialPort::SerialPort (SerialDeviceList& devices, int openTimeout)
    : deviceList (devices),
      openTimeoutMs (std::max (0, openTimeout))
{
    ioThread = std::thread ([this] { run(); });
}

SerialPort::~SerialPort()
{
    close();
    exitRequested = true;

    if (ioThread.joinable())
        ioThread.join();
}

void SerialPort::setOpenTimeout (int milliseconds) noexcept { openTimeoutMs = std::max (0, milliseconds); }

std::vector<std::string> SerialPort::getAvailablePorts (SerialDeviceList& devices)
{
    std::vector<std::string> names;

    for (auto& device : devices.getDevices())
        names.push_back (device.name);

    return names;
}

bool SerialPort::isPortAvailable (SerialDeviceList& devices, const std::string& portName)
{
    const auto names = getAvailablePorts (devices);
    return std::find (names.begin(), names.end(), portName) != names.end();
}

void SerialPort::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> l (mutex);

    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void SerialPort::removeListener (Listener* listener)
{
    const std::lock_guard<std::mutex> l (mutex);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void SerialPort::notifyState (const SerialPortConfig& config, bool open, const std::string& message)
{
    for (auto* listener : listeners)
        listener->serialPortStateChanged (config, open, message);
}

bool SerialPort::open (const SerialPortConfig& config)
{
    if (! isPortAvailable (deviceList, config.portName))
    {
        const std::lock_guard<std::mutex> l (mutex);
        notifyState (config, false, "Serial port error: Port does not exist: " + config.portName);
        return false;
    }

    std::unique_lock<std::mutex> l (mutex);
    const auto id = nextRequestId++;
    pendingOpens.push_back ({config, id});

    // The I/O thread reports the outcome itself; this only waits for it.
    const auto timeout = std::chrono::milliseconds (openTimeoutMs.load());

    if (opensServiced.wait_for (l, timeout, [&] { return openResults.count (id) > 0; }))
    {
        const auto opened = openResults[id];
        openResults.erase (id);
        return opened;
    }

    std::cout << "Port open timeout - serial port open request not serviced within " << timeout.count()
              << " ms, there is a problem with the serial port thread" << std::endl;

    // Withdrawn, so that the port cannot turn up open after being reported as failed.
    pendingOpens.erase (
        std::remove_if (pendingOpens.begin(), pendingOpens.end(), [id] (const OpenRequest& r) { return r.id == id; }),
        pendingOpens.end());
    notifyState (config, false, "Serial port error: failed to open port: " + config.portName);
    return false;
}

void SerialPort::close()
{
    const std::lock_guard<std::mutex> l (mutex);

    for (auto& port : openPorts)
        pendingCloses.push_back (port.portName);
}

void SerialPort::write (const std::string& portName, const void* data, std::size_t size)
{
    const std::lock_guard<std::mutex> l (mutex);
    auto* bytes = static_cast<const char*> (data);
    pendingWrites.push_back ({portName, std::vector<char> (bytes, bytes + size)});
}

void SerialPort::run()
{
    running = true;

    // In the order callers ask: bytes written before a close still go out,
    // and a port closed and opened again at once opens again.
    while (!exitRequested)
    {
        readPorts();
        serviceWrites();
        serviceCloses();
        serviceOpens();
    }

    // What was written before the destructor ran still goes out; then every port closes.
    serviceWrites();
    serviceCloses();

    for (auto& port : openPorts)
        ::close (port.handle);

    openPorts.clear();
    running = false;
}

bool SerialPort::readPorts()
{
    // Waiting on the ports replaces the idle millisecond's sleep: data that
    // arrives meanwhile is read at once.
    pollfd fds[64];
    const auto count = std::min (openPorts.size(), std::size (fds));

    for (std::size_t i = 0; i < count; ++i)
        fds[i] = {openPorts[i].handle, POLLIN, 0};

    if (::poll (fds, (nfds_t) count, 1) <= 0)
        return false;

    bool delivered = false;

    for (std::size_t i = 0; i < count; ++i)
    {
        if (fds[i].revents == 0)
            continue;

        const auto& port = openPorts[i];
        const auto n = (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0
                           ? ::read (port.handle, readBuffer, sizeof (readBuffer))
                           : 0;

        if (n > 0)
        {
            const std::lock_guard<std::mutex> l (mutex);

            for (auto* listener : listeners)
                listener->serialDataRecieved (port.portName, readBuffer, (std::size_t) n);

            delivered = true;
        }
        else if ((n < 0 && errno != EAGAIN && errno != EINTR) ||
                 (n == 0 && (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0))
        {
            // The device has gone (unplugged, say): it would fail every read from now on.
            readFailures.add (port.portName);
            const std::lock_guard<std::mutex> l (mutex);
            pendingCloses.push_back (port.portName);
        }
    }

    return delivered;
}

void SerialPort::serviceOpens()
{
    const std::lock_guard<std::mutex> l (mutex);

    if (pendingOpens.empty())
        return;

    while (!pendingOpens.empty())
    {
        auto request = std::move (pendingOpens.back());
        pendingOpens.pop_back();
        const auto opened = openPort (request.config);

        if (opened)
        {
            openPorts.push_back (request.config);
            notifyState (request.config, true, {});
        }
        else
        {
            const auto message = "Serial error: failed to open port: " + request.config.portName;
            notifyState (request.config, false, message);
            openFailures.add (request.config.portName);
        }

        openResults[request.id] = opened;
    }

    opensServiced.notify_all();
}

bool SerialPort::openPort (SerialPortConfig& config)
{
    // Ports are not shared, within this object as with other programs.
    for (auto& port : openPorts)
        if (port.portName == config.portName)
            return false;

    const auto wantsRead = (config.desiredAccess & SerialPortConfig::readAccess) != 0;
    const auto wantsWrite = (config.desiredAccess & SerialPortConfig::writeAccess) != 0;

    if (!wantsRead && !wantsWrite)
        return false;

    const auto access = wantsRead && wantsWrite ? SerialLine::Access::readWrite
                        : wantsRead             ? SerialLine::Access::read
                                                : SerialLine::Access::write;
    const auto fd = SerialLine::open (config.portName, access);

    if (fd < 0)
        return false;

    // Writes block until done; reads still return at once (VMIN and VTIME 0).
    if (! SerialLine::configure (fd, { config.baudRate, config.byteSize, config.stopBits, config.parity }) ||
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        ::close (fd);
        return false;
    }

    config.handle = fd;
    return true;
}

void SerialPort::serviceCloses()
{
    std::vector<std::string> closes;

    {
        const std::lock_guard<std::mutex> l (mutex);
        std::swap (closes, pendingCloses);
    }

    if (closes.empty())
        return;

    // Writes queued before these closes were asked for may have come after this pass took the writes: they go
    // out first. Closes asked for from here on wait for the next pass, and so for the writes before them.
    serviceWrites();

    const std::lock_guard<std::mutex> l (mutex);

    while (!closes.empty())
    {
        const auto name = std::move (closes.back());
        closes.pop_back();

        auto port = std::find_if (openPorts.begin(), openPorts.end(),
                                  [&] (const SerialPortConfig& p) { return p.portName == name; });

        if (port == openPorts.end())
            continue;

        auto config = *port;
        ::close (config.handle);
        openPorts.erase (port);
        config.handle = -1;
        notifyState (config, false, {});
    }
}

void SerialPort::serviceWrites()
{
    {
        const std::lock_guard<std::mutex> l (mutex);
        std::swap (writesInProgress, pendingWrites);
    }

    // Writes block until the line has taken the bytes: done outside the lock, so that
    // writers never wait for the line. Only this thread changes openPorts.
    bool failed = false;

    for (const auto& entry : writesInProgress)
    {
        for (auto& port : openPorts)
        {
            if (port.portName == entry.portName && ! writeAll (port.handle, entry.bytes.data(), entry.bytes.size()))
            {
                writeFailures.add (port.portName);
                failed = true;
            }
        }
    }

    writesInProgress.clear();

    if (failed)
        close();
}

#pragma once

#include "SimulatedBootloader.h"

#include "service/bootloader/BootloaderSerialDriver.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/** A clock that moves only when the host pauses: time-outs pass at once and exactly. */
class ManualBootloaderClock final : public BootloaderClock
{
public:
    std::uint64_t nowMs() override { return now; }
    void sleepMs (std::uint32_t milliseconds) override
    {
        now += milliseconds + heldUpMs;
        heldUpMs = 0;
    }

    std::uint64_t now = 1000;

    /** Added to the next pause once, as a busy machine holds the host's thread up. */
    std::uint32_t heldUpMs = 0;
};

/**
    A serial port in memory for the boot-loader host: what the host writes goes
    to a simulated boot loader (when one is attached) whose answer arrives at
    once or after the answer delay; bytes can also be scheduled to arrive at a
    later time of the manual clock. It records what the host asked of the port (opens, bit rates,
    purges, closes, DTR and RTS changes with their times), which a
    pseudo-terminal cannot show.
*/
class SimulatedSerialDriver final : public BootloaderSerialDriver
{
public:
    static constexpr int handle = 7;

    SimulatedSerialDriver (ManualBootloaderClock& clock, SimulatedBootloader* bootloader = nullptr,
                           std::string portName = "ttySIM0");

    int open (const std::string& portName) override;
    bool configure (int handle, std::uint32_t baudRate) override;
    void purge (int handle) override;
    void close (int handle) override;
    int bytesWaiting (int handle) override;
    int read (int handle, std::uint8_t* buffer, std::size_t size) override;
    int write (int handle, const std::uint8_t* data, std::size_t size) override;
    bool setLine (int handle, Line line, bool raised) override;

    /** Bytes that arrive when the clock reaches `atMs`. */
    void deliver (const std::vector<std::uint8_t>& bytes, std::uint64_t atMs);

    // Faults.
    bool refuseOpen = false;
    bool refuseConfigure = false;
    bool refuseLines = false;
    int writeLimit = -1; // bytes a write takes at most; -1 for all

    std::uint32_t answerDelayMs = 0; // how long the boot loader's answer takes to arrive

    // What the host did.
    struct LineChange
    {
        Line line;
        bool raised;
        std::uint64_t timeMs;
    };

    std::vector<std::string> opens;
    std::vector<std::uint32_t> baudRates;
    std::vector<std::uint64_t> purgeTimes;
    int closes = 0;
    std::vector<LineChange> lineChanges;
    std::vector<std::uint8_t> written;

private:
    struct Arrival
    {
        std::uint64_t timeMs;
        std::uint8_t byte;
    };

    ManualBootloaderClock& clock;
    SimulatedBootloader* bootloader;
    std::string name;
    bool isOpen = false;
    std::deque<Arrival> arrivals;
};

/** Installs a serial driver and a clock for the boot-loader host while it lives. */
class ScopedBootloaderSystem
{
public:
    ScopedBootloaderSystem (BootloaderSerialDriver* driver, BootloaderClock* clock)
    {
        BootloaderSerialDriver::install (driver);
        BootloaderClock::install (clock);
    }

    ~ScopedBootloaderSystem()
    {
        BootloaderSerialDriver::install (nullptr);
        BootloaderClock::install (nullptr);
    }

    ScopedBootloaderSystem (const ScopedBootloaderSystem&) = delete;
    ScopedBootloaderSystem& operator= (const ScopedBootloaderSystem&) = delete;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/**
    What the boot-loader host's UART needs of the system's serial ports: open
    by name, line settings, non-blocking reads, writes, purging and the modem
    lines. The system's own (termios) is used unless a test installs another.
*/
class BootloaderSerialDriver
{
public:
    virtual ~BootloaderSerialDriver() = default;

    /** A handle (0 or more) for reading and writing, not shared with other programs; -1 on failure. */
    virtual int open (const std::string& portName) = 0;

    /** Bit rate, 8 data bits, no parity, one stop bit, no flow control, DTR and RTS low; false when refused. */
    virtual bool configure (int handle, std::uint32_t baudRate) = 0;

    /** Discards what was received and not read, and what was written and not sent. */
    virtual void purge (int handle) = 0;

    virtual void close (int handle) = 0;

    /** How many received bytes wait to be read; -1 on failure. */
    virtual int bytesWaiting (int handle) = 0;

    /** Reads what has arrived, at most `size` bytes, without waiting; -1 on failure. */
    virtual int read (int handle, std::uint8_t* buffer, std::size_t size) = 0;

    /** Writes the bytes, waiting at most 10 ms per byte and 50 ms more; returns how many were written. */
    virtual int write (int handle, const std::uint8_t* data, std::size_t size) = 0;

    enum Line
    {
        dtr = 0,
        rts = 1
    };

    /** Raises or lowers DTR or RTS; false when refused. */
    virtual bool setLine (int handle, Line line, bool raised) = 0;

    /** The driver in use: the system's, unless a test installed its own. */
    static BootloaderSerialDriver& get() noexcept;
    static void install (BootloaderSerialDriver* driverToUse) noexcept;
};

/** Milliseconds and pauses for the host's time-outs, through a seam that tests can drive. */
class BootloaderClock
{
public:
    virtual ~BootloaderClock() = default;

    virtual std::uint64_t nowMs() = 0;
    virtual void sleepMs (std::uint32_t milliseconds) = 0;

    /** The clock in use: the system's steady clock, unless a test installed its own. */
    static BootloaderClock& get() noexcept;
    static void install (BootloaderClock* clockToUse) noexcept;
};

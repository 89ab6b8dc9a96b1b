#pragma once

#include "service/bootloader/BootloaderRun.h"

#include <cstddef>
#include <cstdint>
#include <string>

/*
    The port operations of a boot-loader host run. Each dispatches on the run's
    communication type: 8 (UART) reaches the serial driver; 1 to 7 fail quietly;
    any other value fails with a log text. With echoCheck, every byte sent must
    come back before a reply byte is taken.
*/
namespace bootloader
{
constexpr std::uint32_t commTypeUart = 8;

/** A handle for the named port, or invalidBootloaderPort. */
int comm_open (BootloaderRun& run, const std::string& portName);

/** 0, or -1 when the line settings are refused. */
int comm_configure (BootloaderRun& run, int handle, std::uint32_t baudRate);

/** Discards both directions' buffered bytes and the outstanding echo. */
void comm_clear (BootloaderRun& run, int handle);

int comm_close (BootloaderRun& run, int handle);

/** True when received bytes wait to be read (and, with echoCheck, no echo is outstanding). */
bool comm_data_is_available (BootloaderRun& run, int handle);

/** Reads until `size` bytes came or nothing more came for the time-out; returns how many came. */
int comm_read (BootloaderRun& run, int handle, std::uint8_t* buffer, std::size_t size, std::uint32_t timeoutMs);

/** Returns how many bytes the driver wrote. */
int comm_send (BootloaderRun& run, int handle, const std::uint8_t* data, std::size_t size);

/** Sends a text up to its first zero byte. */
int comm_send_text (BootloaderRun& run, int handle, const std::string& text);

/** Raises or lowers DTR (line 0) or RTS (line 1): 0, or -1 on failure. */
int comm_set_line (BootloaderRun& run, int handle, int line, bool raised);

/** Opens (unless a port is open already) and configures the run's port at this bit rate: 0, or -1. */
int openRunPort (BootloaderRun& run, std::uint32_t baudRate);

/** Closes the run's port when the run opened it by name. */
void closeRunPort (BootloaderRun& run);
} // namespace bootloader

#pragma once

#include <cstdint>

#include <termios.h>

namespace sensorlib
{
/**
    The termios speed of a bit rate, or B0 for one the system's terminals do
    not take: one table for every serial user, the library's bare terminals
    and the program's own serial line alike.
*/
inline speed_t terminalSpeed (std::uint32_t baud) noexcept
{
    switch (baud)
    {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 500000: return B500000;
        case 921600: return B921600;
        case 1000000: return B1000000;
        case 2000000: return B2000000;
        case 3000000: return B3000000;
        default: return B0;
    }
}
} // namespace sensorlib

/*
 * Converts between the C records with their fixed text fields and the C++ types that own their
 * strings. Text coming in passes through fromTextField, which repairs invalid UTF-8; text going
 * out passes through toTextField, which cuts it to fit and ends it with a zero byte. Display texts
 * take the same way out into a buffer kept per thread, after a cut at a character boundary. The
 * fromRecord and toRecord overloads are built on these helpers.
 */
#include "sensorlink/ffi/helpers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sensorlib::ffi
{
std::string sanitiseUtf8 (std::string_view text)
{
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    // Only a first estimate: a single invalid byte grows to the three bytes of the replacement.
    out.reserve (text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (text.data());
    const auto n = text.size();
    std::size_t i = 0;

    while (i < n)
    {
        const auto b = bytes[i];

        if (b < 0x80)
        {
            out += static_cast<char> (b);
            ++i;
            continue;
        }

        // Expected continuation count and the allowed range of the second byte.
        std::size_t extra = 0;
        // The second byte has a narrower range after four lead bytes: E0 and F0 would otherwise
        // allow overlong forms, ED surrogates, and F4 values above U+10FFFF.
        std::uint8_t low = 0x80, high = 0xBF;

        // Lead bytes matched by no branch (80 to C1 and F5 to FF) keep extra at 0 and are replaced
        // one at a time.
        if (b >= 0xC2 && b <= 0xDF)
            extra = 1;
        else if (b == 0xE0)
            extra = 2, low = 0xA0;
        else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
            extra = 2;
        else if (b == 0xED)
            extra = 2, high = 0x9F;
        else if (b == 0xF0)
            extra = 3, low = 0x90;
        else if (b >= 0xF1 && b <= 0xF3)
            extra = 3;
        else if (b == 0xF4)
            extra = 3, high = 0x8F;

        // Counts the lead byte, so the outer loop moves on by at least one byte each time.
        std::size_t taken = 1;

        if (extra > 0)
        {
            while (taken <= extra && i + taken < n)
            {
                const auto c = bytes[i + taken];
                const bool fits = taken == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);

                if (! fits)
                    break;

                ++taken;
            }
        }

        // For E2 82 41, extra is 2 but taken stops at 2, since 41 is no continuation byte. One
        // replacement stands for E2 82, and 41 is then read afresh as the letter A. A sequence cut
        // off by the end of the text is replaced in the same way.
        if (extra > 0 && taken == extra + 1)
            out.append (text.substr (i, taken));
        else
            out += replacement;

        i += taken;
    }

    return out;
}

std::string fromTextField (const char (&field)[SENSORLINK_TEXT_FIELD_SIZE])
{
    // The bound matters for a field filled to its last byte, which has no terminating zero.
    const auto length = strnlen (field, SENSORLINK_TEXT_FIELD_SIZE);
    return sanitiseUtf8 (std::string_view (field, length));
}

void toTextField (std::string_view text, char (&field)[SENSORLINK_TEXT_FIELD_SIZE]) noexcept
{
    const auto n = std::min<std::size_t> (text.size(), SENSORLINK_TEXT_FIELD_SIZE - 1);
    // Clearing the whole field ends the text and removes what a longer earlier text left behind.
    // It happens before the copy, so the text must not point into the field itself.
    std::memset (field, 0, SENSORLINK_TEXT_FIELD_SIZE);
    std::memcpy (field, text.data(), n);
}

const char* toDisplayBuffer (std::string_view text) noexcept
{
    // Stays valid until the thread ends, but each call on the thread replaces its content.
    thread_local char buffer[SENSORLINK_TEXT_FIELD_SIZE];
    // With 300 bytes and a two-byte character at 254 and 255, n starts at 255, steps back to 254,
    // and the character is left out whole.
    auto n = std::min<std::size_t> (text.size(), SENSORLINK_TEXT_FIELD_SIZE - 1);

    // Cut before the character the limit falls within, never inside it: its continuation bytes start 10xxxxxx.
    if (n < text.size())
        while (n > 0 && (static_cast<std::uint8_t> (text[n]) & 0xC0) == 0x80)
            --n;

    toTextField (text.substr (0, n), buffer);
    return buffer;
}

UsbConfig fromRecord (const SENSORLINK_UsbConnectionConfig& r) { return { fromTextField (r.port_name) }; }

SerialConfig fromRecord (const SENSORLINK_SerialConnectionConfig& r)
{
    return { fromTextField (r.port_name), r.baud_rate, r.rts_cts_enabled };
}

TcpConfig fromRecord (const SENSORLINK_TcpConnectionConfig& r)
{
    // An address that does not parse becomes noAddress rather than an error, so the conversion
    // itself reports nothing.
    return { parseIpv4 (fromTextField (r.ip_address)).value_or (noAddress), r.port };
}

UdpConfig fromRecord (const SENSORLINK_UdpConnectionConfig& r)
{
    return { parseIpv4 (fromTextField (r.ip_address)).value_or (noAddress), r.send_port, r.receive_port };
}

BluetoothConfig fromRecord (const SENSORLINK_BluetoothConnectionConfig& r) { return { fromTextField (r.port_name) }; }
FileConfig fromRecord (const SENSORLINK_FileConnectionConfig& r) { return { fromTextField (r.file_path) }; }

SENSORLINK_UsbConnectionConfig toRecord (const UsbConfig& c) noexcept
{
    SENSORLINK_UsbConnectionConfig r {};
    toTextField (c.portName, r.port_name);
    return r;
}

SENSORLINK_SerialConnectionConfig toRecord (const SerialConfig& c) noexcept
{
    SENSORLINK_SerialConnectionConfig r;
    // Clears padding between the members too, which assigning them one by one would leave unset.
    std::memset (&r, 0, sizeof (r));
    toTextField (c.portName, r.port_name);
    r.baud_rate = c.baudRate;
    r.rts_cts_enabled = c.rtsCtsEnabled;
    return r;
}

SENSORLINK_TcpConnectionConfig toRecord (const TcpConfig& c) noexcept
{
    SENSORLINK_TcpConnectionConfig r;
    std::memset (&r, 0, sizeof (r));

    toTextField (formatIpv4 (c.address), r.ip_address);
    r.port = c.port;
    return r;
}

SENSORLINK_UdpConnectionConfig toRecord (const UdpConfig& c) noexcept
{
    SENSORLINK_UdpConnectionConfig r;
    std::memset (&r, 0, sizeof (r));

    toTextField (formatIpv4 (c.address), r.ip_address);
    r.send_port = c.sendPort;
    r.receive_port = c.receivePort;
    return r;
}

SENSORLINK_BluetoothConnectionConfig toRecord (const BluetoothConfig& c) noexcept
{
    SENSORLINK_BluetoothConnectionConfig r {};
    toTextField (c.portName, r.port_name);
    return r;
}

SENSORLINK_FileConnectionConfig toRecord (const FileConfig& c) noexcept
{
    SENSORLINK_FileConnectionConfig r {};
    toTextField (c.path, r.file_path);
    return r;
}

// Texts longer than 255 bytes are cut at the byte, possibly within a character. Without an error
// the error field stays empty.
SENSORLINK_CommandMessage toRecord (const CommandMessage& m) noexcept
{
    SENSORLINK_CommandMessage r {};
    toTextField (m.json, r.json);
    toTextField (m.key, r.key);
    toTextField (m.value, r.value);

    if (m.error)
        toTextField (*m.error, r.error);

    return r;
}
} // namespace sensorlib::ffi

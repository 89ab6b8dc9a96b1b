/*
 * Turns OSC messages into plain values and builds the messages sent to a glove, without keeping
 * any state. The readers check the argument count and, where it matters, the types before taking
 * anything, and those returning an optional give nothing when the shape is wrong. Both "/ahoy"
 * readers go through the same name parsing and serial number check, so Wi-Fi and USB accept the
 * same names. The builders with one argument share a single template.
 */
#include "devices/gloves/DuverMessages.h"

namespace DuverMessages
{
// The type tag picks the getter, so an argument is never read as a type it does not hold. Large
// integers are rounded: 16777217 becomes 16777216, since a float has 24 bits of precision.
float readFloat (const OscArgument& argument) noexcept
{
    switch (argument.getTypeTag())
    {
        case 'f': return argument.getFloat32();
        case 'd': return (float) argument.getDouble();
        case 'i': return (float) argument.getInt32();
        case 'h': return (float) argument.getInt64();
        default: return 0.0f;
    }
}

// 32-bit integers and floats convert exactly; 64-bit integers beyond 2^53 may be rounded.
double readDouble (const OscArgument& argument) noexcept
{
    switch (argument.getTypeTag())
    {
        case 'd': return argument.getDouble();
        case 'f': return (double) argument.getFloat32();
        case 'i': return (double) argument.getInt32();
        case 'h': return (double) argument.getInt64();
        default: return 0.0;
    }
}

Quaternion readQuaternion (const OscMessage& message) noexcept
{
    Quaternion q;
    // The scalar part comes first on the wire. A message with only 0.5 and 0.1 sets w and x and
    // leaves y and z at their defaults.
    float* parts[] = { &q.w, &q.x, &q.y, &q.z };

    for (int i = 0; i < 4 && i < message.getNumArguments(); ++i)
        *parts[i] = readFloat (message.getArgument (i));

    return q;
}

std::optional<Sensors> readSensors (const OscMessage& message) noexcept
{
    // Arguments beyond the ninth are ignored.
    if (message.getNumArguments() < 9)
        return std::nullopt;

    auto at = [&] (int i) { return readFloat (message.getArgument (i)); };
    return Sensors { at (0), at (1), at (2), at (3), at (4), at (5), at (6), at (7), at (8) };
}

std::optional<BatteryReading> readBattery (const OscMessage& message) noexcept
{
    if (message.getNumArguments() < 5)
        return std::nullopt;

    BatteryReading reading;

    for (int i = 0; i < 4; ++i)
        reading.values[(size_t) i] = readFloat (message.getArgument (i));

    const auto& state = message.getArgument (4);
    // The comparison is exact, including case. Another text, or an argument that is no string,
    // means not charging, and the four numbers are still returned.
    reading.charging = state.isString() && state.getString() == "Charging";
    return reading;
}

std::optional<double> readEcho (const OscMessage& message) noexcept
{
    if (message.getNumArguments() < 1)
        return std::nullopt;

    return readDouble (message.getArgument (0));
}

std::optional<std::array<float, 8>> readBendReversed (const OscMessage& message) noexcept
{
    // The count must be exact because the order is reversed from a fixed end: argument 7 goes to
    // values[0] and argument 0 to values[7].
    if (message.getNumArguments() != 8)
        return std::nullopt;

    std::array<float, 8> values {};

    for (int i = 0; i < 8; ++i)
        values[(size_t) i] = readFloat (message.getArgument (7 - i));

    return values;
}

std::optional<bool> readSingleBool (const OscMessage& message) noexcept
{
    if (message.getNumArguments() != 1 || ! message.getArgument (0).isBool())
        return std::nullopt;

    return message.getArgument (0).isTrue();
}

std::size_t countCharacters (const std::string& utf8) noexcept
{
    std::size_t count = 0;

    // UTF-8 continuation bytes have 10 as their top two bits and are skipped. "é" is the bytes C3
    // A9 and counts as one. The text is not checked for being valid UTF-8.
    for (auto c : utf8)
        if (((unsigned char) c & 0xc0) != 0x80)
            ++count;

    return count;
}

// Both spellings of the maker's name lead to one display name: "ON.DO Glove (Left) - AB12CD34"
// gives "Ondo Glove (Left)" and "AB12CD34". A text shorter than a prefix simply does not match,
// and the rest may be empty, since its length is not judged here.
std::optional<GloveName> parseGloveName (const std::string& text)
{
    static const struct
    {
        const char* prefix;
        const char* displayName;
    } prefixes[] = { { "Ondo Glove (Left) - ", "Ondo Glove (Left)" },
                     { "ON.DO Glove (Left) - ", "Ondo Glove (Left)" },
                     { "Ondo Glove (Right) - ", "Ondo Glove (Right)" },
                     { "ON.DO Glove (Right) - ", "Ondo Glove (Right)" } };

    for (auto& p : prefixes)
    {
        const std::string prefix (p.prefix);

        if (text.compare (0, prefix.size(), prefix) == 0)
            return GloveName { p.displayName, text.substr (prefix.size()) };
    }

    return std::nullopt;
}

namespace
{
// The caller must have made sure that the argument is a string. The length is counted in
// characters, not bytes.
std::optional<GloveName> gloveNameWithValidSerial (const OscArgument& argument)
{
    auto name = parseGloveName (argument.getString());

    if (! name || countCharacters (name->serialNumber) != (std::size_t) serialNumberLength)
        return std::nullopt;

    return name;
}
} // namespace

std::optional<WifiAnswer> readWifiAnswer (const OscMessage& message)
{
    if (message.getAddress() != "/ahoy" || message.getNumArguments() != 4)
        return std::nullopt;

    const auto& a = message.getArguments();

    // The types are settled before any getter runs, which also meets the name check's need for a
    // string in the last place.
    if (! (a[0].isString() && a[1].isInt32() && a[2].isInt32() && a[3].isString()))
        return std::nullopt;

    auto name = gloveNameWithValidSerial (a[3]);

    if (! name)
        return std::nullopt;

    return WifiAnswer { a[0].getString(), a[1].getInt32(), a[2].getInt32(), std::move (*name) };
}

std::optional<GloveName> readUsbAnswer (const OscMessage& message)
{
    // Exactly one argument is required, so no message can pass both as this answer and as the
    // Wi-Fi one.
    if (message.getAddress() != "/ahoy" || message.getNumArguments() != 1 || ! message.getArgument (0).isString())
        return std::nullopt;

    return gloveNameWithValidSerial (message.getArgument (0));
}

//==============================================================================
namespace
{
// Value is deduced from both the add method and the value, so a pair whose types differ does not
// compile instead of being converted silently.
template <typename Value>
OscMessage withOneArgument (const std::string& address, void (OscMessage::*add) (Value), Value value)
{
    OscMessage m (address);
    (m.*add) (std::move (value));
    return m;
}
} // namespace

OscMessage makeStringMessage (const std::string& address, const std::string& text)
{
    return withOneArgument<std::string> (address, &OscMessage::addString, text);
}

OscMessage makeBoolMessage (const std::string& address, bool value)
{
    return withOneArgument (address, &OscMessage::addBool, value);
}

OscMessage makeIntMessage (const std::string& address, std::int32_t value)
{
    return withOneArgument (address, &OscMessage::addInt32, value);
}

OscMessage makeFloatMessage (const std::string& address, float value)
{
    return withOneArgument (address, &OscMessage::addFloat32, value);
}

OscMessage makeEchoMessage (double counterMs) { return withOneArgument ("/echo", &OscMessage::addDouble, counterMs); }

// Each channel travels as a 32-bit integer from 0 to 255. The parameter, when given, is the fourth
// argument; without one the message has just three, not a zero in its place.
OscMessage makeLedMessage (const std::string& address, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                           std::optional<float> parameter)
{
    OscMessage m (address);
    m.addInt32 (red);
    m.addInt32 (green);
    m.addInt32 (blue);

    if (parameter)
        m.addFloat32 (*parameter);

    return m;
}
} // namespace DuverMessages

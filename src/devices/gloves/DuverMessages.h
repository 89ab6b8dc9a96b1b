#pragma once

#include "devices/orientation/Quaternion.h"
#include "outputs/OscMessage.h"

#include <array>
#include <optional>
#include <string>

/**
    The OSC messages of the 2019 glove's board, read and built without any
    connection: what the driver and the discovery take from the bytes a glove
    (or anything pretending to be one) sends. Kept free of the framework so
    that the fuzz target exercises exactly this code.
*/
namespace DuverMessages
{
/** Gyroscope x, y, z; accelerometer x, y, z; magnetometer x, y, z. */
struct Sensors
{
    float gyroscopeX = 0, gyroscopeY = 0, gyroscopeZ = 0;
    float accelerometerX = 0, accelerometerY = 0, accelerometerZ = 0;
    float magnetometerX = 0, magnetometerY = 0, magnetometerZ = 0;
};

/** The four numbers of "/battery" in order, and whether its state says "Charging". */
struct BatteryReading
{
    std::array<float, 4> values {};
    bool charging = false;
};

/** A glove's announced name taken apart. */
struct GloveName
{
    std::string displayName;  // "Ondo Glove (Left)" or "Ondo Glove (Right)"
    std::string serialNumber; // what follows the prefix
};

/** A Wi-Fi answer to "/ahoy": the glove's address text, its two ports in the order sent, and its name. */
struct WifiAnswer
{
    std::string ipAddress;
    int secondArgument = 0;
    int thirdArgument = 0;
    GloveName name;
};

/** Serial numbers of 2019 gloves have exactly this many characters. */
constexpr int serialNumberLength = 8;

//==============================================================================
/** An argument read as a 32-bit float, whatever numeric type it was sent as; 0 for the others. */
float readFloat (const OscArgument& argument) noexcept;

/** An argument read as a 64-bit float, whatever numeric type it was sent as; 0 for the others. */
double readDouble (const OscArgument& argument) noexcept;

/** "/quaternion": w 1, x 0, y 0, z 0, replaced by as many of the first four arguments as there are. */
Quaternion readQuaternion (const OscMessage& message) noexcept;

/** "/sensors": the first nine arguments; nothing when there are fewer. */
std::optional<Sensors> readSensors (const OscMessage& message) noexcept;

/** "/battery": four numbers and a state; nothing when there are fewer than five arguments. */
std::optional<BatteryReading> readBattery (const OscMessage& message) noexcept;

/** "/echo": the counter value sent back; nothing without arguments. */
std::optional<double> readEcho (const OscMessage& message) noexcept;

/** "/glove/bend": eight values, the last argument first; nothing for any other count. */
std::optional<std::array<float, 8>> readBendReversed (const OscMessage& message) noexcept;

/** A message of exactly one argument that is T or F. */
std::optional<bool> readSingleBool (const OscMessage& message) noexcept;

/** Takes a glove's name apart by its prefix (case-sensitive); nothing for a text without one of the prefixes. */
std::optional<GloveName> parseGloveName (const std::string& text);

/** The number of characters (code points) of UTF-8 text. */
std::size_t countCharacters (const std::string& utf8) noexcept;

/** "/ahoy" with s, i, i, s and a name whose serial number has eight characters; nothing otherwise. */
std::optional<WifiAnswer> readWifiAnswer (const OscMessage& message);

/** "/ahoy" with one string and a name whose serial number has eight characters; nothing otherwise. */
std::optional<GloveName> readUsbAnswer (const OscMessage& message);

//==============================================================================
/** An address with one string argument. */
OscMessage makeStringMessage (const std::string& address, const std::string& text);

/** An address with one boolean argument (T or F). */
OscMessage makeBoolMessage (const std::string& address, bool value);

/** An address with one 32-bit integer argument. */
OscMessage makeIntMessage (const std::string& address, std::int32_t value);

/** An address with one 32-bit float argument. */
OscMessage makeFloatMessage (const std::string& address, float value);

/** "/echo" with the counter value as a 64-bit float. */
OscMessage makeEchoMessage (double counterMs);

/** An LED address with the colour's 8-bit channels, and a parameter when one is given. */
OscMessage makeLedMessage (const std::string& address, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                           std::optional<float> parameter = std::nullopt);
} // namespace DuverMessages

/*
 * Turns a received OSC message into a control request, or into nothing when its address or
 * arguments do not fit. One table pairs each address with its kind and its help texts, and kindOf,
 * formOf and listAddresses all work from it. Reading finds the kind first, then checks the
 * arguments that kind needs, shifting scene and arrangement numbers to count from 0.
 */
#include "outputs/OscControlCommand.h"

#include <cmath>
#include <limits>

namespace
{
/** An int32, or a float32 truncated toward zero; nothing for any other argument or a float no int can hold. */
std::optional<int> readNumber (const OscMessage& message, int index)
{
    if (index >= message.getNumArguments())
        return std::nullopt;

    const auto& argument = message.getArgument (index);

    if (argument.isInt32())
        return argument.getInt32();

    if (argument.isFloat32())
    {
        const auto value = std::trunc (argument.getFloat32());

        // The upper bound is strict because the largest int, 2147483647, becomes 2147483648 as a
        // float, one more than an int holds; the lowest int converts exactly. Infinities and NaN
        // are refused before the cast, which would be undefined for them.
        if (std::isfinite (value) && value >= (float) std::numeric_limits<int>::min() &&
            value < (float) std::numeric_limits<int>::max())
            return (int) value;
    }

    return std::nullopt;
}

/** The number minus one, as an index from 0, for numbers counted from 1. */
std::optional<int> readIndex (const OscMessage& message, int argumentIndex)
{
    // The lowest int is refused since subtracting one would overflow. A sent 0 still passes and
    // gives -1, which OscControlRequests::add ignores.
    if (auto n = readNumber (message, argumentIndex); n.has_value() && *n > std::numeric_limits<int>::min())
        return *n - 1;

    return std::nullopt;
}

/** An address answered, the request it makes, what it takes in words, and the arguments of an example that works. */
struct Entry
{
    const char* address;
    OscControlCommand::Kind kind;
    const char* arguments;
    const char* exampleArguments; // as oscsend writes them after the address; empty for none
};

using Kind = OscControlCommand::Kind;

constexpr const char* oneScene = "one number, the scene counted from 1 (an int32, or a float32 cut to a whole number)";
constexpr const char* oneArrangement =
    "one number, the arrangement counted from 1 (an int32, or a float32 cut to a whole number)";
constexpr const char* numberAndFlag =
    "two numbers, the scene counted from 1 and then the flag (1 sets it, 0 clears it), "
    "each an int32 or a float32";

// Each kind needs a row here, or formOf falls back to an empty example. Addresses are compared
// whole, so "/scene" does not catch "/scene/next" although it comes first.
const Entry addresses[] = {
    { "/scene", Kind::scene, oneScene, "i 2" },
    { "/scene/next", Kind::sceneNext, "no arguments", "" },
    { "/scene/alwaysactive", Kind::sceneAlwaysActive, numberAndFlag, "ii 2 1" },
    { "/scene/exclusive", Kind::sceneExclusive, numberAndFlag, "ii 2 1" },
    { "/scene/previous", Kind::scenePrevious, "no arguments", "" },
    { "/scene/send/initialisers", Kind::sendInitialisers, "no arguments", "" },
    { "/scene/send/exitmessages", Kind::sendExitMessages, "no arguments", "" },
    { "/arrangement", Kind::arrangement, oneArrangement, "i 2" },
    { "/arrangement/next", Kind::arrangementNext, "no arguments", "" },
    { "/arrangement/previous", Kind::arrangementPrevious, "no arguments", "" },
    { "/global/mute", Kind::globalMute, "exactly one int32, 1 to mute and 0 to unmute", "i 1" },
};
} // namespace

std::optional<OscControlCommand::Kind> OscControlCommand::kindOf (const std::string& address)
{
    for (const auto& e : addresses)
        if (address == e.address)
            return e.kind;

    return std::nullopt;
}

OscControlCommand::Form OscControlCommand::formOf (Kind kind)
{
    for (const auto& e : addresses)
    {
        if (e.kind != kind)
            continue;

        const std::string example (e.exampleArguments);
        // The space is added only before arguments: "/scene" with "i 2" gives "/scene i 2", while
        // "/scene/next" stays as it is.
        return { e.arguments, e.address + (example.empty() ? "" : " " + example) };
    }

    return { "no arguments", "" };
}

std::string OscControlCommand::listAddresses()
{
    std::string list;

    for (const auto& e : addresses)
        list += (list.empty() ? "" : ", ") + std::string (e.address);

    return list;
}

std::optional<OscControlCommand> OscControlCommand::read (const OscMessage& message)
{
    const auto kind = kindOf (message.getAddress());

    // An unknown address and unfit arguments both end in nothing; kindOf tells a caller which it
    // was.
    if (! kind.has_value())
        return std::nullopt;

    OscControlCommand command;
    command.kind = *kind;

    switch (*kind)
    {
        case Kind::scene:
        case Kind::arrangement:
        {
            const auto index = readIndex (message, 0);

            if (! index.has_value())
                return std::nullopt;

            command.index = *index;
            return command;
        }

        case Kind::sceneAlwaysActive:
        case Kind::sceneExclusive:
        {
            const auto index = readIndex (message, 0);
            const auto flag = readNumber (message, 1);

            if (! index.has_value() || ! flag.has_value())
                return std::nullopt;

            command.index = *index;
            // The flag is kept as sent, not reduced to 0 or 1: a float 0.9 is cut to 0, and a 5
            // stays 5.
            command.value = *flag;
            return command;
        }

        case Kind::globalMute:
            // Stricter than the others: a float 1.0 or a second argument is refused. The count is
            // tested first, so argument 0 is read only when it exists.
            if (message.getNumArguments() != 1 || ! message.getArgument (0).isInt32())
                return std::nullopt;

            command.value = message.getArgument (0).getInt32();
            return command;

        // Arguments sent with these are ignored, and index and value stay 0.
        case Kind::sceneNext:
        case Kind::scenePrevious:
        case Kind::sendInitialisers:
        case Kind::sendExitMessages:
        case Kind::arrangementNext:
        case Kind::arrangementPrevious: return command;
    }

    return std::nullopt;
}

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

        if (std::isfinite (value) && value >= (float) std::numeric_limits<int>::min() &&
            value < (float) std::numeric_limits<int>::max())
            return (int) value;
    }

    return std::nullopt;
}

/** The number minus one, as an index from 0, for numbers counted from 1. */
std::optional<int> readIndex (const OscMessage& message, int argumentIndex)
{
    if (auto n = readNumber (message, argumentIndex); n.has_value() && *n > std::numeric_limits<int>::min())
        return *n - 1;

    return std::nullopt;
}

/** An address answered, and the request it makes. */
struct Entry
{
    const char* address;
    OscControlCommand::Kind kind;
};

using Kind = OscControlCommand::Kind;

const Entry addresses[] = {
    { "/scene", Kind::scene },
    { "/scene/next", Kind::sceneNext },
    { "/scene/alwaysactive", Kind::sceneAlwaysActive },
    { "/scene/exclusive", Kind::sceneExclusive },
    { "/scene/previous", Kind::scenePrevious },
    { "/scene/send/initialisers", Kind::sendInitialisers },
    { "/scene/send/exitmessages", Kind::sendExitMessages },
    { "/arrangement", Kind::arrangement },
    { "/arrangement/next", Kind::arrangementNext },
    { "/arrangement/previous", Kind::arrangementPrevious },
    { "/global/mute", Kind::globalMute },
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
    switch (kind)
    {
        case Kind::scene:
            return { "one number, the scene counted from 1 (an int32, or a float32 cut to a whole number)",
                     "/scene i 2" };
        case Kind::arrangement:
            return { "one number, the arrangement counted from 1 (an int32, or a float32 cut to a whole number)",
                     "/arrangement i 2" };
        case Kind::sceneAlwaysActive:
            return { "two numbers, the scene counted from 1 and then the flag (1 sets it, 0 clears it), each an "
                     "int32 or a float32",
                     "/scene/alwaysactive ii 2 1" };
        case Kind::sceneExclusive:
            return { "two numbers, the scene counted from 1 and then the flag (1 sets it, 0 clears it), each an "
                     "int32 or a float32",
                     "/scene/exclusive ii 2 1" };
        case Kind::globalMute: return { "exactly one int32, 1 to mute and 0 to unmute", "/global/mute i 1" };
        case Kind::sceneNext: return { "no arguments", "/scene/next" };
        case Kind::scenePrevious: return { "no arguments", "/scene/previous" };
        case Kind::sendInitialisers: return { "no arguments", "/scene/send/initialisers" };
        case Kind::sendExitMessages: return { "no arguments", "/scene/send/exitmessages" };
        case Kind::arrangementNext: return { "no arguments", "/arrangement/next" };
        case Kind::arrangementPrevious: return { "no arguments", "/arrangement/previous" };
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
            command.value = *flag;
            return command;
        }

        case Kind::globalMute:
            if (message.getNumArguments() != 1 || ! message.getArgument (0).isInt32())
                return std::nullopt;

            command.value = message.getArgument (0).getInt32();
            return command;

        case Kind::sceneNext:
        case Kind::scenePrevious:
        case Kind::sendInitialisers:
        case Kind::sendExitMessages:
        case Kind::arrangementNext:
        case Kind::arrangementPrevious: return command;
    }

    return std::nullopt;
}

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

std::optional<OscControlCommand> OscControlCommand::read (const OscMessage& message)
{
    const auto& address = message.getAddress();
    const Entry* entry = nullptr;

    for (const auto& e : addresses)
    {
        if (address == e.address)
        {
            entry = &e;
            break;
        }
    }

    if (entry == nullptr)
        return std::nullopt;

    OscControlCommand command;
    command.kind = entry->kind;

    switch (entry->kind)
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

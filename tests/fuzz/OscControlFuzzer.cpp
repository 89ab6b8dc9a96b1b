// Fuzz target for the OSC remote control's port: bytes as one datagram to it,
// through exactly what its receiving thread runs: the program's decoder, with
// bundles dropped, and each message read as a request. A request comes only
// from a message of the control's addresses with the arguments it takes.

#include "outputs/OscControlCommand.h"
#include "outputs/OscDatagram.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Kept from input to input, as the receiving thread keeps its message.
    static OscMessage scratch;
    int messages = 0;

    forEachDatagramMessage (
        data, size, scratch, false,
        [&] (const OscMessage& message)
        {
            ++messages;
            const auto command = OscControlCommand::read (message);

            if (! command.has_value())
                return;

            using Kind = OscControlCommand::Kind;
            const auto numArguments = message.getNumArguments();

            if (! message.isValid() ||
                (command->kind == Kind::globalMute && (numArguments != 1 || ! message.getArgument (0).isInt32())) ||
                ((command->kind == Kind::sceneAlwaysActive || command->kind == Kind::sceneExclusive) &&
                 numArguments < 2))
                std::abort();
        });

    // One message for a datagram that starts as one, none for a bundle or anything else.
    if (messages != (size > 0 && data[0] == '/' ? 1 : 0))
        std::abort();

    return 0;
}

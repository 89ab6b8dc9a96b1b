#pragma once

#include "outputs/OscMessage.h"

#include <optional>
#include <string>

/**
    One request to the OSC remote control, read from a message on the
    receiving thread so that only whole numbers travel on to the message
    thread. The address must be one of the control's exactly; numbers are
    int32s, or float32s truncated toward zero, unless the address takes an
    int32 only.
*/
struct OscControlCommand
{
    enum class Kind
    {
        scene, // index: the scene, from 0
        sceneNext,
        scenePrevious,
        sceneAlwaysActive, // index: the scene, from 0; value: the flag
        sceneExclusive,    // likewise
        sendInitialisers,
        sendExitMessages,
        arrangement, // index: the arrangement, from 0
        arrangementNext,
        arrangementPrevious,
        globalMute // value: the int sent
    };

    Kind kind = Kind::scene;
    int index = 0;
    int value = 0;

    /** The request a message makes; nothing for another address, or arguments missing or of another type. */
    static std::optional<OscControlCommand> read (const OscMessage& message);

    /** The kind of request an address makes, whatever its arguments; nothing for an address not answered. */
    static std::optional<Kind> kindOf (const std::string& address);

    /** What an address of this kind takes, in words, and a message that has it right, as oscsend writes one. */
    struct Form
    {
        std::string arguments;
        std::string example;
    };

    static Form formOf (Kind kind);

    /** Every address answered, in the order they are matched, separated by ", ". */
    static std::string listAddresses();
};

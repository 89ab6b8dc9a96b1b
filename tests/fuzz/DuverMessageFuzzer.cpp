// Fuzz target for what the 2019 glove driver and its discovery read from the
// messages a glove (or anything claiming to be one) sends: the datagram or
// SLIP frame is decoded as the transports do, and every message goes through
// every reader. Readers must never read past what is there, and what they
// accept must have the shape they promise.

#include "devices/gloves/DuverMessages.h"
#include "outputs/OscBundle.h"

#include <cmath>
#include <cstdlib>

namespace
{
void readAll (const OscMessage& m)
{
    using namespace DuverMessages;

    const auto q = readQuaternion (m);
    (void) (q.w + q.x + q.y + q.z);

    if (auto s = readSensors (m); s && m.getNumArguments() < 9)
        std::abort();

    if (auto b = readBattery (m); b && m.getNumArguments() < 5)
        std::abort();

    if (auto e = readEcho (m); e && m.getNumArguments() < 1)
        std::abort();

    if (auto bend = readBendReversed (m); bend && m.getNumArguments() != 8)
        std::abort();

    if (auto value = readSingleBool (m); value && (m.getNumArguments() != 1 || ! m.getArgument (0).isBool()))
        std::abort();

    if (auto wifi = readWifiAnswer (m); wifi && countCharacters (wifi->name.serialNumber) != serialNumberLength)
        std::abort();

    if (auto usb = readUsbAnswer (m); usb && countCharacters (usb->serialNumber) != serialNumberLength)
        std::abort();

    for (auto& argument : m.getArguments())
    {
        if (argument.isString())
            if (auto name = parseGloveName (argument.getString()))
                if (name->displayName != "Ondo Glove (Left)" && name->displayName != "Ondo Glove (Right)")
                    std::abort();

        (void) readFloat (argument);
        (void) readDouble (argument);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && data[0] == '#')
    {
        const OscBundle bundle (data, size);

        if (bundle.isValid())
            bundle.forEachMessage (readAll);
    }
    else
    {
        const OscMessage message (data, size);

        if (message.isValid())
            readAll (message);
    }

    return 0;
}

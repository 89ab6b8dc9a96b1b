#include "support/Oscdump.h"

#include "outputs/OscMessage.h"

namespace
{
int freeUdpPort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}
} // namespace

Oscdump::Oscdump() : port (freeUdpPort()), process ({"oscdump", "-L", std::to_string (port)})
{
    const OscMessage probe ("/probe");

    for (int attempt = 0; attempt < 100 && !ready; ++attempt)
    {
        sender.sendTo (probe, "127.0.0.1", port);
        ready = nextMessage (100).find ("/probe") != std::string::npos;
    }
}

std::string Oscdump::nextMessage (int timeoutMs)
{
    for (;;)
    {
        const auto line = process.readLine (timeoutMs);

        if (!line)
            return {};

        const auto space = line->find (' ');
        auto message = space == std::string::npos ? *line : line->substr (space + 1);

        // On a busy machine more than one probe went out before oscdump listened: the late ones are not the test's.
        if (ready && message.rfind ("/probe", 0) == 0)
            continue;

        return message;
    }
}

// suit-streamer: the suit's streaming software on 127.0.0.1, for trying the
// suit device without a suit, on one machine: a device whose handshake goes
// to 127.0.0.1 and the port given here (a free one by default) is answered;
// the product's own broadcast to 9999 needs the streaming software on
// another machine. Once the device asks, the streamer answers "reply" 1 and streams
// a figure waving its right arm at 200 packets a second. With --other-port it
// answers and streams from a second port of its own, as some streaming software does.

#include "support/SimulatedSuitStreamer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

int main (int argc, char** argv)
{
    int handshakePort = 0;
    bool otherPort = false;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--other-port") == 0)
            otherPort = true;
        else
            handshakePort = std::atoi (argv[i]);
    }

    SimulatedSuitStreamer streamer (handshakePort);

    if (otherPort)
        streamer.answerFromAnotherPort();

    std::cout << "Suit streamer waiting for the handshake on UDP 127.0.0.1:" << streamer.getHandshakePort()
              << " and answering from port " << streamer.getSendingPort()
              << ". Start Korvel with KORVEL_SUIT_HANDSHAKE_DOUBLE=127.0.0.1:" << streamer.getHandshakePort()
              << ":9100, add \"Xsens Suit\" and press its tile's connect button. Ctrl+C ends it." << std::endl;

    for (;;)
    {
        const auto port = streamer.waitForHandshake (60000);

        if (! port.has_value())
            continue;

        std::cout << "Korvel's handshake asks for port " << *port << ": replying, then streaming a figure waving its "
                  << "right arm to UDP port " << *port + 1 << " for a minute" << std::endl;
        streamer.sendReply (1);

        for (int frame = 0; frame < 200 * 60; ++frame)
        {
            auto records = SimulatedSuitStreamer::restingRecords();
            const auto wave = (float) std::sin (frame * 0.05);
            records[9].position = { 1.0f, 2.5f, 3.0f };  // neck
            records[17].position = { 0.6f, 2.0f, 3.0f }; // left hand
            records[18].position = { 1.4f + 0.2f * wave, 2.6f, 3.0f };
            records[5].position = { 0.8f, 1.0f, 3.0f }; // feet
            records[6].position = { 1.2f, 1.0f, 3.0f };
            streamer.sendTo (*port + 1, SimulatedSuitStreamer::makePacket (records));
            juce::Thread::sleep (5);
        }
    }
}

#include "outputs/KorvelOscControl.h"

#include "model/ModelIDs.h"
#include "model/Project.h"

#include <iostream>

KorvelOscControl::KorvelOscControl (int port)
{
    socket = std::make_unique<juce::DatagramSocket> (false);

    // The framework's sockets share their port by default: a second program
    // bound to it would silently take the datagrams meant for this one.
    socket->setEnablePortReuse (false);

    if (port >= 0 && port <= 65535 && socket->bindToPort (port))
    {
        receiver.addListener (this);
        receiver.connectToSocket (*socket);
    }
    else
    {
        socket = nullptr;
        std::cerr << "Korvel: OSC remote control is off: UDP port " << port
                  << " cannot be listened on (another program may be using it)." << std::endl;
    }
}

KorvelOscControl::~KorvelOscControl()
{
    if (socket != nullptr)
        socket->shutdown(); // so that the receiving thread ends at once

    receiver.disconnect();
    receiver.removeListener (this);
}

int KorvelOscControl::getBoundPort() const { return socket != nullptr ? socket->getBoundPort() : -1; }

void KorvelOscControl::oscMessageReceived (const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();

    if (address == "/global/mute")
    {
        if (message.size() == 1 && message[0].isInt32())
            if (auto* project = Project::getCurrent())
                project->getTree().setProperty (IDs::GlobalMute, message[0].getInt32() != 0, nullptr);
    }
}

void KorvelOscControl::handleMessage (const juce::Message&) {}

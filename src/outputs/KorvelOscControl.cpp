#include "outputs/KorvelOscControl.h"

#include "core/ModelIDs.h"
#include "core/OpenProject.h"
#include "outputs/ArrangementControl.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

namespace
{
/** An int32, or a float32 truncated toward zero; nothing for any other argument or a float no int can hold. */
std::optional<int> readNumber (const juce::OSCMessage& message, int index)
{
    if (index >= message.size())
        return std::nullopt;

    const auto& argument = message[index];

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

/** The number minus one, as a 0-based index; nothing when the argument is no number. */
std::optional<int> readIndex (const juce::OSCMessage& message, int argumentIndex)
{
    if (auto n = readNumber (message, argumentIndex); n.has_value() && *n > std::numeric_limits<int>::min())
        return *n - 1;

    return std::nullopt;
}

juce::ValueTree getArrangementTree()
{
    auto* control = ArrangementControl::get();
    return control != nullptr ? control->getCurrentArrangementTree() : juce::ValueTree();
}

int getCurrentSceneIndex() { return (int) getArrangementTree().getProperty (IDs::CurrentScene, 0); }

/** A switch posted to be carried out in a later turn of the message loop. */
struct KorvelOscControlMessage final : public juce::Message
{
    KorvelOscControlMessage (const juce::Identifier& k, int i) : kind (k), index (i) {}

    const juce::Identifier kind; // SCENE or ARRANGEMENT
    const int index;
};

/** From index, one step forward or back through count entries, wrapping round. */
int step (int index, int count, bool forward)
{
    if (forward)
        return (int) (((juce::int64) index + 1) % count);

    return (index < 1 ? count : index) - 1;
}
} // namespace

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
    auto* control = ArrangementControl::get();
    const auto address = message.getAddressPattern().toString();

    const auto postRequest = [this] (const juce::Identifier& kind, int index)
    { postMessage (new KorvelOscControlMessage (kind, index)); };

    const auto stepScene = [&] (bool forward)
    {
        if (const auto count = getArrangementTree().getNumChildren(); count > 0)
            postRequest (IDs::SCENE, step (getCurrentSceneIndex(), count, forward));
    };

    const auto stepArrangement = [&] (bool forward)
    {
        if (control == nullptr)
            return;

        if (const auto count = control->getNumArrangements(); count > 0)
            postRequest (IDs::ARRANGEMENT, step (control->getCurrentArrangementIndex(), count, forward));
    };

    // Sets one flag of a scene of the current arrangement and, when it is set, clears the other.
    const auto setSceneFlag = [&] (const juce::Identifier& flag, const juce::Identifier& exclusiveWith)
    {
        const auto index = readIndex (message, 0);
        const auto value = readNumber (message, 1);
        auto scene = getArrangementTree().getChild (index.value_or (-1));

        if (! scene.isValid() || ! value.has_value())
            return;

        scene.setProperty (flag, *value, nullptr);

        if (*value != 0)
            scene.setProperty (exclusiveWith, false, nullptr);
    };

    if (address == "/scene")
    {
        if (const auto index = readIndex (message, 0))
            postRequest (IDs::SCENE, *index);
    }
    else if (address == "/scene/next")
        stepScene (true);
    else if (address == "/scene/alwaysactive")
        setSceneFlag (IDs::IsGlobal, IDs::IgnoreGlobalScenes);
    else if (address == "/scene/exclusive")
        setSceneFlag (IDs::IgnoreGlobalScenes, IDs::IsGlobal);
    else if (address == "/scene/previous")
        stepScene (false);
    else if (address == "/scene/send/initialisers")
    {
        if (control != nullptr)
            control->sendInitialisersOfScene (getCurrentSceneIndex());
    }
    else if (address == "/scene/send/exitmessages")
    {
        if (control != nullptr)
            control->sendExitMessagesOfScene (getCurrentSceneIndex());
    }
    else if (address == "/arrangement")
    {
        if (const auto index = readIndex (message, 0))
            postRequest (IDs::ARRANGEMENT, *index);
    }
    else if (address == "/arrangement/next")
        stepArrangement (true);
    else if (address == "/arrangement/previous")
        stepArrangement (false);
    else if (address == "/global/mute")
    {
        if (message.size() == 1 && message[0].isInt32())
            if (auto* project = OpenProject::getCurrent())
                project->getTree().setProperty (IDs::GlobalMute, message[0].getInt32() != 0, nullptr);
    }
}

void KorvelOscControl::handleMessage (const juce::Message& message)
{
    const auto* request = dynamic_cast<const KorvelOscControlMessage*> (&message);

    auto* control = ArrangementControl::get();

    if (request == nullptr || request->index < 0 || control == nullptr)
        return;

    if (request->kind == IDs::SCENE)
    {
        if (request->index < getArrangementTree().getNumChildren())
            control->setCurrentActiveScene (request->index);
    }
    else if (request->kind == IDs::ARRANGEMENT)
    {
        auto managerTree = control->getArrangementManagerTree();

        if (request->index < managerTree.getNumChildren())
            managerTree.setProperty (IDs::CurrentArrangement, request->index, nullptr);
    }
}

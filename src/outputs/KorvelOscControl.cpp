#include "outputs/KorvelOscControl.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "outputs/ArrangementControl.h"
#include "outputs/GlobalMuteOutputDevice.h"

#include <iostream>

namespace
{
juce::ValueTree getArrangementTree (ArrangementControl* control)
{
    return control != nullptr ? control->getCurrentArrangementTree() : juce::ValueTree();
}

int getCurrentSceneIndex (ArrangementControl* control)
{
    return (int) getArrangementTree (control).getProperty (IDs::CurrentScene, 0);
}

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

KorvelOscControl::KorvelOscControl (Engine& engineToControl, int port) : engine (engineToControl)
{
    receiver.addListener (this);

    if (! receiver.connectToPort (port))
    {
        std::cerr << "Korvel: OSC remote control is off: UDP port " << port
                  << " cannot be listened on (another program may be using it)." << std::endl;

        AlertSpec spec;
        spec.title = "Remote Control Off";
        spec.message = "Korvel cannot listen for its remote control on UDP port " + juce::String (port) +
                       ": another program (or another copy of Korvel) may be using it. OSC messages sent to that "
                       "port do not reach Korvel in this run.";
        spec.icon = AlertSpec::Icon::warning;
        spec.buttons = { { "OK", 0 } };

        // Once the program's window is up: shown while it is being made, the alert would lie under it.
        engine.callAfterDelay (0, [&shownBy = engine, spec] { shownBy.getAlerts().show (spec, {}); });
    }
}

KorvelOscControl::~KorvelOscControl()
{
    receiver.disconnect();
    receiver.removeListener (this);
}

int KorvelOscControl::getBoundPort() const { return receiver.getBoundPort(); }

void KorvelOscControl::oscMessageReceived (const OscMessage& message)
{
    if (const auto command = OscControlCommand::read (message))
        requests.post (*command);
    else
        noteIgnored (message);
}

void KorvelOscControl::noteIgnored (const OscMessage& message)
{
    static_assert ((int) OscControlCommand::Kind::globalMute < unansweredAddress, "each kind has a bit of its own");

    const auto& address = message.getAddress();
    const auto kind = OscControlCommand::kindOf (address);
    const int reason = address.empty() ? unreadableMessage : kind.has_value() ? (int) *kind : unansweredAddress;
    const auto bit = 1u << reason;

    // Receiving thread: a reason told before costs one atomic operation and nothing more.
    if ((toldReasons.fetch_or (bit, std::memory_order_relaxed) & bit) != 0)
        return;

    IgnoredMessage ignored;
    ignored.reason = reason;

    // Only printable ASCII reaches the notice: the address is whatever the sender's bytes were.
    const auto copyPrintable = [] (auto& into, const auto& text, size_t length)
    {
        size_t n = 0;

        for (size_t i = 0; i < length && n + 1 < into.size(); ++i)
            into[n++] = text[i] >= 0x20 && text[i] < 0x7f ? (char) text[i] : '?';

        into[n] = 0;
    };

    copyPrintable (ignored.address, address, address.size());

    std::array<char, 16> tags {};
    const auto numTags = (size_t) juce::jmin (message.getNumArguments(), (int) tags.size());

    for (size_t i = 0; i < numTags; ++i)
        tags[i] = message.getArgument ((int) i).getTypeTag();

    copyPrintable (ignored.typeTags, tags, numTags);
    ignoredMessages.post (ignored);
}

void KorvelOscControl::tell (const IgnoredMessage& ignored)
{
    const juce::String port (getBoundPort());
    const juce::String address (ignored.address.data());
    const juce::String tags (ignored.typeTags.data());
    const auto where = "Korvel's remote control (OSC on UDP port " + port + ")";

    AlertSpec spec;
    spec.title = "Remote Control Message Ignored";
    spec.icon = AlertSpec::Icon::warning;
    spec.buttons = { { "OK", 0 } };

    if (ignored.reason == unreadableMessage)
    {
        spec.message = where + " ignored a datagram that is not an OSC message it can read.\n\nKorvel says this "
                               "once: later datagrams like it are ignored without a word.";
    }
    else if (ignored.reason == unansweredAddress)
    {
        spec.message = where + " ignored \"" + address + "\": it answers only these addresses, matched exactly: " +
                       juce::String (OscControlCommand::listAddresses()) +
                       ".\n\nKorvel says this once: later messages to addresses it does not answer are ignored "
                       "without a word.";
    }
    else
    {
        const auto form = OscControlCommand::formOf ((OscControlCommand::Kind) ignored.reason);
        spec.message = where + " ignored \"" + address + "\" with " +
                       (tags.isEmpty() ? juce::String ("no arguments") : "the arguments \"" + tags + "\"") +
                       ": it takes " + form.arguments + ", for example\n\noscsend localhost " + port + " " +
                       form.example + "\n\nKorvel says this once: later messages to \"" + address +
                       "\" that it cannot take are ignored without a word.";
    }

    engine.getAlerts().show (spec, {});
}

void KorvelOscControl::carryOut (const OscControlCommand& command)
{
    using Kind = OscControlCommand::Kind;
    auto* control = engine.findProvided<ArrangementControl>();

    const auto postRequest = [this] (const juce::Identifier& kind, int index)
    { postMessage (new KorvelOscControlMessage (kind, index)); };

    const auto stepScene = [&] (bool forward)
    {
        if (const auto count = getArrangementTree (control).getNumChildren(); count > 0)
            postRequest (IDs::SCENE, step (getCurrentSceneIndex (control), count, forward));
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
        auto scene = getArrangementTree (control).getChild (command.index);

        if (! scene.isValid())
            return;

        scene.setProperty (flag, command.value, nullptr);

        if (command.value != 0)
            scene.setProperty (exclusiveWith, false, nullptr);
    };

    switch (command.kind)
    {
        case Kind::scene: postRequest (IDs::SCENE, command.index); break;
        case Kind::sceneNext: stepScene (true); break;
        case Kind::scenePrevious: stepScene (false); break;
        case Kind::sceneAlwaysActive: setSceneFlag (IDs::IsGlobal, IDs::IgnoreGlobalScenes); break;
        case Kind::sceneExclusive: setSceneFlag (IDs::IgnoreGlobalScenes, IDs::IsGlobal); break;

        case Kind::sendInitialisers:
            if (control != nullptr)
                control->sendInitialisersOfScene (getCurrentSceneIndex (control));
            break;

        case Kind::sendExitMessages:
            if (control != nullptr)
                control->sendExitMessagesOfScene (getCurrentSceneIndex (control));
            break;

        case Kind::arrangement: postRequest (IDs::ARRANGEMENT, command.index); break;
        case Kind::arrangementNext: stepArrangement (true); break;
        case Kind::arrangementPrevious: stepArrangement (false); break;

        case Kind::globalMute: GlobalMuteOutputDevice::setGlobalMute (engine, command.value != 0); break;
    }
}

void KorvelOscControl::handleMessage (const juce::Message& message)
{
    const auto* request = dynamic_cast<const KorvelOscControlMessage*> (&message);

    auto* control = engine.findProvided<ArrangementControl>();

    if (request == nullptr || request->index < 0 || control == nullptr)
        return;

    if (request->kind == IDs::SCENE)
    {
        if (request->index < getArrangementTree (control).getNumChildren())
            control->setCurrentActiveScene (request->index);
    }
    else if (request->kind == IDs::ARRANGEMENT)
    {
        auto managerTree = control->getArrangementManagerTree();

        if (request->index < managerTree.getNumChildren())
            managerTree.setProperty (IDs::CurrentArrangement, request->index, nullptr);
    }
}

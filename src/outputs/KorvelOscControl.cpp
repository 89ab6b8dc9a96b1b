/*
 * Turns OSC messages into changes of the arrangement model. On the receiving thread a message
 * either reads as a command, which is queued and followed by a wake-up, or is noted as ignored and
 * posted at most once for its reason. On the message thread the queue is taken in steps, and
 * carryOut() applies each: scene flags, global mute, the current scene's messages, then the
 * switches. Its changes to the value trees are made without an undo manager.
 */
#include "outputs/KorvelOscControl.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "outputs/ArrangementControl.h"
#include "outputs/GlobalMuteOutputDevice.h"

#include <iostream>
#include <utility>

namespace
{
juce::ValueTree getArrangementTree (ArrangementControl* control)
{
    return control != nullptr ? control->getCurrentArrangementTree() : juce::ValueTree();
}

int getCurrentSceneIndex (ArrangementControl* control)
{
    // Without a control the tree is invalid, and the default 0 comes back.
    return (int) getArrangementTree (control).getProperty (IDs::CurrentScene, 0);
}

/** Makes the scene a switch asks for current in the arrangement current now, at once. */
void switchScene (ArrangementControl& control, const OscControlRequests::Switch& request)
{
    if (! request.isAsked())
        return;

    auto arrangement = control.getCurrentArrangementTree();
    const auto numScenes = arrangement.getNumChildren();
    const auto index = OscControlRequests::destination (request, getCurrentSceneIndex (&control), numScenes);

    // With no destination, or one out of range, the current scene stays. Of 4 scenes, 0 to 3 pass
    // and 4 does not; with no scenes nothing passes.
    if (index.has_value() && juce::isPositiveAndBelow (*index, numScenes))
        arrangement.setProperty (IDs::CurrentScene, *index, nullptr);
}
} // namespace

KorvelOscControl::KorvelOscControl (Engine& engineToControl, int port) : engine (engineToControl)
{
    // Registered before connecting, so that the first datagram already finds its listener.
    receiver.addListener (this);

    if (! receiver.connectToPort (port))
    {
        std::cerr << "Korvel: OSC remote control is off: UDP port " << port
                  << " cannot be listened on (another program may be using it)." << std::endl;

        // The delayed call below captures the engine and a copy of this spec, not the control, so
        // it does not depend on the control still existing when it runs.
        AlertSpec spec;
        spec.title = "Remote Control Off";
        spec.message = "Korvel cannot listen for its remote control on UDP port " + juce::String (port) +
                       ": another program (or another copy of Korvel) may be using it. OSC messages sent to that "
                       "port do not reach Korvel in this run.";
        spec.icon = AlertSpec::Icon::warning;
        spec.buttons = { { "OK", 0 } };

        // Once the program's window is up: shown while it is being made, the alert would lie under it.
        engine.callAfterDelay (0, [&shownBy = engine, spec] { shownBy.getAlerts().tell (spec); });
    }
}

KorvelOscControl::~KorvelOscControl()
{
    // Disconnected first, so that the listener is not taken away while messages still come in.
    receiver.disconnect();
    receiver.removeListener (this);
}

int KorvelOscControl::getBoundPort() const { return receiver.getBoundPort(); }

void KorvelOscControl::oscMessageReceived (const OscMessage& message)
{
    if (const auto command = OscControlCommand::read (message))
        handOver (*command);
    else
        noteIgnored (message);
}

void KorvelOscControl::handOver (const OscControlCommand& command)
{
    // One wake-up for however many requests come before the message thread takes them.
    waiting.add (command);
    wakeUp.wake();
}

void KorvelOscControl::noteIgnored (const OscMessage& message)
{
    // A kind's value doubles as its bit number, and bits 11 and 12 belong to the two reasons that
    // are not kinds. A kind added after globalMute would escape this check, so the check has to
    // name the highest one.
    static_assert ((int) OscControlCommand::Kind::globalMute < unansweredAddress, "each kind has a bit of its own");

    const auto& address = message.getAddress();
    const auto kind = OscControlCommand::kindOf (address);
    // An empty address stands for an unreadable message. A known address got this far because its
    // arguments were refused, so its kind is the reason: kind 3 uses the bit 1 << 3 = 8.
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
        // Room is kept for the terminator: the 64-character address buffer takes at most 63
        // characters and the 16-character tag buffer 15. Longer text is cut off.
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
    // The port really bound, which differs from the requested one when that was 0.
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
        // The remaining reasons are kinds that noteIgnored() stored as an int, so the cast back is
        // valid.
        const auto form = OscControlCommand::formOf ((OscControlCommand::Kind) ignored.reason);
        spec.message = where + " ignored \"" + address + "\" with " +
                       (tags.isEmpty() ? juce::String ("no arguments") : "the arguments \"" + tags + "\"") +
                       ": it takes " + juce::String (form.arguments) + ", for example\n\noscsend localhost " + port +
                       " " + juce::String (form.example) + "\n\nKorvel says this once: later messages to \"" + address +
                       "\" that it cannot take are ignored without a word.";
    }

    engine.getAlerts().tell (spec);
}

void KorvelOscControl::carryOut (const OscControlRequests::Step& step)
{
    // Flags name their scenes by index, so they are applied before this step can switch to another
    // arrangement.
    for (int i = 0; i < step.numFlags; ++i)
        setSceneFlags (step.flags[(size_t) i]);

    // Done before the control is looked up, so that the mute works with none provided. Any value
    // but 0 is passed on as true.
    if (step.mute.has_value())
        GlobalMuteOutputDevice::setGlobalMute (engine, *step.mute != 0);

    auto* control = engine.findProvided<ArrangementControl>();

    if (control == nullptr)
        return;

    // This and the exit messages use the scene that is current before the step's own switches.
    if (step.sendInitialisers)
        control->sendInitialisersOfScene (getCurrentSceneIndex (control));

    if (step.sendExitMessages)
        control->sendExitMessagesOfScene (getCurrentSceneIndex (control));

    // In the order they were asked for: a scene of the arrangement current now, an arrangement, then a scene of
    // the arrangement made current. The scenes switch here and now: a switch posted for later would land in
    // whichever arrangement is current by then, after what the next step asks.
    switchScene (*control, step.scene);

    if (step.arrangement.isAsked())
    {
        auto managerTree = control->getArrangementManagerTree();
        const auto index = OscControlRequests::destination (step.arrangement, control->getCurrentArrangementIndex(),
                                                            control->getNumArrangements());

        // The destination is worked out from the control's count, but it is checked against the
        // children of the tree that is written.
        if (index.has_value() && juce::isPositiveAndBelow (*index, managerTree.getNumChildren()))
            managerTree.setProperty (IDs::CurrentArrangement, *index, nullptr);
    }

    // switchScene() asks for the current arrangement's tree again, so this call does not reuse the
    // tree of the first switch.
    switchScene (*control, step.sceneAfterArrangement);
}

void KorvelOscControl::setSceneFlags (const OscControlRequests::SceneFlags& flags)
{
    // With no control, or an index out of range, the child is invalid and nothing is changed.
    auto scene = getArrangementTree (engine.findProvided<ArrangementControl>()).getChild (flags.scene);

    if (! scene.isValid())
        return;

    // Both flags go through the same cases: set writes the given value, cleared writes false, and
    // any other state leaves the property as it was.
    for (const auto& [flag, property] :
         { std::pair { flags.global, IDs::IsGlobal }, std::pair { flags.exclusive, IDs::IgnoreGlobalScenes } })
    {
        if (flag.change == OscControlRequests::Flag::Change::set)
            scene.setProperty (property, flag.value, nullptr);
        else if (flag.change == OscControlRequests::Flag::Change::cleared)
            scene.setProperty (property, false, nullptr);
    }
}

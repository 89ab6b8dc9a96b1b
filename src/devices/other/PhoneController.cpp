/*
 * Makes one chosen phone a device: its OSC messages set inputs, and the device's outputs go back
 * to it as commands. A discoverer shared between devices hands messages to phoneMessageReceived,
 * which keeps those bearing the bound phone's id, notes the time and picks the input by address.
 * In the other direction outputValueReceived queues commands and send passes them to the
 * discoverer. The link state is drawn from the bound id, the discoverer's list and the age of the
 * last data, and is judged again on a timer, on discovery changes and whenever the binding
 * changes.
 */
#include "devices/other/PhoneController.h"

#include "core/Clock.h"
#include "core/ModelIDs.h"
#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceUserInterface.h"
#include "devices/other/PhoneIDs.h"
#include "platform/LiveTally.h"

#include <cmath>

namespace
{
constexpr int phoneMovement = (int) DeviceInputType::Movement;
constexpr int phoneQualifier = (int) DeviceInputType::Qualifier;
constexpr int phoneEvent = (int) DeviceInputType::Event;

LiveTally droppedPhoneCommands { "commands to a phone were dropped: too many waited for the message thread" };

constexpr float halfPi = juce::MathConstants<float>::halfPi, pi = juce::MathConstants<float>::pi,
                twoPi = juce::MathConstants<float>::twoPi;

// Index 0 gets number 1: numberedIdentifiers<3> ("Pad") gives Pad1, Pad2 and Pad3.
template <int N>
std::array<juce::Identifier, N> numberedIdentifiers (const char* stem)
{
    std::array<juce::Identifier, N> ids;

    for (int i = 0; i < N; ++i)
        ids[(size_t) i] = juce::Identifier (stem + juce::String (i + 1));

    return ids;
}

// Built once, since making a juce::Identifier from text looks the name up in a global pool, work
// that would otherwise be repeated for each message.
const auto padInputs = numberedIdentifiers<PhoneController::numPads> ("Pad");
const auto postureInputs = numberedIdentifiers<PhoneController::numPostures> ("Posture");
const auto sliderInputs = numberedIdentifiers<PhoneController::numSliders> ("Slider");
const auto buttonInputs = numberedIdentifiers<PhoneController::numButtons> ("Button");

float hitStrength (float peak) noexcept { return 1.0f - std::exp (-0.003f * peak); }

/** How the phone's angles map onto 0 ... 1: a quarter turn either way from level. */
float quarterTurnToUnit (float radians) noexcept { return juce::jlimit (0.0f, 1.0f, (radians / halfPi + 1.0f) * 0.5f); }
} // namespace

// Runs checkLink at a fixed interval for as long as it exists. It holds a plain reference to the
// controller and so must be destroyed first.
class PhoneController::LinkTimer final : public ClockTimer
{
public:
    explicit LinkTimer (PhoneController& o) : ClockTimer (o.getClock()), owner (o) { startTimer (linkCheckIntervalMs); }
    // Stopped here, while the object is still whole, so that no callback arrives during its
    // destruction.
    ~LinkTimer() override { stopTimer(); }
    void timerCallback() override { owner.checkLink(); }

private:
    PhoneController& owner;
};

// These four take a zero-based index, so 0 names Pad1, and do not check it: the caller keeps it
// below the matching count.
const juce::Identifier& PhoneController::getPadInput (int index) { return padInputs[(size_t) index]; }
const juce::Identifier& PhoneController::getPostureInput (int index) { return postureInputs[(size_t) index]; }
const juce::Identifier& PhoneController::getSliderInput (int index) { return sliderInputs[(size_t) index]; }
const juce::Identifier& PhoneController::getButtonInput (int index) { return buttonInputs[(size_t) index]; }

DeviceKind PhoneController::kind() { return { IDs::SondiDevice, "Sondi", creator() }; }

PhoneController::PhoneController (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Device (manager, IDs::SondiDevice, "Sondi"),
      discoverer (manager.getEngine().service<PhoneDiscoverer>())
{
    // Listening first: the start's one word that the answer port is held must reach this device.
    discoverer.addListener (this);
    discoverer.addChangeListener (this);
    discoverer.start();

    declareProperty (IDs::ConnectedPhoneName, juce::String());
    declareProperty (IDs::ConnectedPhoneDeviceId, juce::String());

    // A discovery started by another device said it before this one listened.
    sendConnectionProblem (discoverer.getProblem());

    orientationStream = connectionAnalyser.addStream ("Orientation", 100.0f);
    gyroscopeStream = connectionAnalyser.addStream ("Gyroscope", 100.0f);
    connectionAnalyser.startTimer (ConnectionAnalyser::tickIntervalMs);

    addInputsAndOutputs();
    setTree (deviceTree);
    // Made last, so that checkLink first runs on a device with its inputs, tree and discoverer in
    // place.
    linkTimer = std::make_unique<LinkTimer> (*this);
}

PhoneController::~PhoneController()
{
    // Goes first, so that checkLink cannot run while the rest is taken down.
    linkTimer = nullptr;

    // Once this returns, the receive thread relays nothing more to the device.
    discoverer.removeChangeListener (this);
    discoverer.removeListener (this);

    // Only after the listener is removed, because phoneMessageReceived uses both streams without a
    // null check.
    orientationStream.reset();
    gyroscopeStream.reset();
    connectionAnalyser.stopTimer();

    // connect may have opened a discovery window for this device, and the window must not outlast
    // it.
    if (auto* ui = deviceManager.getUserInterface())
        ui->closeDiscoveryWindow (*this);
}

void PhoneController::addInputsAndOutputs()
{
    const auto orientation = addInputGroup ("Orientation");

    for (auto* id : { &IDs::Pitch, &IDs::Roll, &IDs::Yaw })
        addInputToGroup (orientation, *id, {}, phoneMovement);

    const auto drumHits = addInputGroup ("Drum Hits");
    addInputToGroup (drumHits, IDs::DrumHitLeft, "Drum Side (Left)", phoneEvent);
    addInputToGroup (drumHits, IDs::DrumHitRight, "Drum Side (Right)", phoneEvent);
    addInputToGroup (drumHits, IDs::WristFlickLeft, "Flick (Left)", phoneEvent);
    addInputToGroup (drumHits, IDs::WristFlickRight, "Flick (Right)", phoneEvent);
    addInputToGroup (drumHits, IDs::Slap, "Drum Flat", phoneEvent);

    const auto pads = addInputGroup ("Pads");

    for (int i = 0; i < numPads; ++i)
        addInputToGroup (pads, padInputs[(size_t) i], "Pad " + juce::String (i + 1), phoneQualifier);

    const auto postures = addInputGroup ("Postures");
    addInputToGroup (postures, IDs::SwipeX, "Swipe X", phoneMovement);
    addInputToGroup (postures, IDs::SwipeY, "Swipe Y", phoneMovement);

    for (int i = 0; i < numPostures; ++i)
        addInputToGroup (postures, postureInputs[(size_t) i], "Posture " + juce::String (i + 1), phoneQualifier);

    const auto sliders = addInputGroup ("Sliders");

    for (int i = 0; i < numSliders; ++i)
        addInputToGroup (sliders, sliderInputs[(size_t) i], "Slider " + juce::String (i + 1), phoneMovement);

    const auto buttons = addInputGroup ("Buttons");

    for (int i = 0; i < numButtons; ++i)
        addInputToGroup (buttons, buttonInputs[(size_t) i], "Button " + juce::String (i + 1), phoneQualifier);

    using Editor = DeviceUserInterface::FeedbackEditor;
    auto* ui = deviceManager.getUserInterface();

    // Without a user interface the outputs are still added, only without editors.
    const auto addOutputWithEditor =
        [&] (const juce::Identifier& id, const juce::String& name, const juce::var& value, const Editor& editor)
    {
        auto* output = addOutput (id, name, value);

        if (ui != nullptr)
            output->editor = ui->createFeedbackEditor (editor);
    };

    // The three choices stand for the values 0 to 2, which vibrationSummary turns back into the
    // same letters.
    addOutputWithEditor (IDs::Vibrate, "Vibration", 0, Editor::multipleChoice ({ "A", "B", "C" }, "Vibrate"));
    // Kept as hex text, which both outputValueReceived and the summary read with getHexValue32.
    addOutputWithEditor (IDs::FeedbackColour, "Colour", juce::String (defaultColour), Editor::colour());
    addOutputWithEditor (IDs::SetForwards, "Set Forwards", 0, Editor::empty());
}

//==============================================================================
void PhoneController::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    Device::valueTreePropertyChanged (changedTree, property);

    if (changedTree == tree && property == IDs::ConnectedPhoneDeviceId)
    {
        // The receive thread compares messages with this copy and does not touch the tree, so a
        // new id in the tree takes effect here.
        connectedPhoneId.set (tree[IDs::ConnectedPhoneDeviceId].toString().toStdString());
        updateConnectionState();
    }
}

void PhoneController::clearConnectionProperties (juce::ValueTree& deviceTree)
{
    // The null undo manager keeps the unbinding out of the undo history. On the tree of a live
    // device, clearing the id below also empties connectedPhoneId through
    // valueTreePropertyChanged.
    deviceTree.setProperty (IDs::ConnectedPhoneName, juce::String(), nullptr);
    deviceTree.setProperty (IDs::ConnectedPhoneDeviceId, juce::String(), nullptr);
}

void PhoneController::connect (bool openWindow)
{
    discoverer.start();

    // Opening the window leaves the present binding alone; a phone is bound by the path below,
    // which connectToDevice takes once it has stored the choice.
    if (openWindow)
    {
        if (auto* ui = deviceManager.getUserInterface())
        {
            DeviceUserInterface::DiscoveryWindow window { "Available Devices...", {}, "sondi", 0.6f };
            window.serialNumberLength = 12;
            ui->showDiscoveryWindow (deviceManager, *this, discoverer, window);
        }

        updateConnectionState();
        return;
    }

    const auto id = tree[IDs::ConnectedPhoneDeviceId].toString();
    // Needed although valueTreePropertyChanged copies the id too: after userDisconnect the tree
    // still holds the same id, so storing it again reports no change, and only this line replaces
    // the marker.
    connectedPhoneId.set (id.toStdString());

    if (id.isNotEmpty())
        discoverer.sendMeData (id);

    // Data of a phone bound before does not count.
    lastDataTime.store (0);
    updateConnectionState();
}

void PhoneController::connectToDevice (std::shared_ptr<DiscoveredDevice> device)
{
    if (device == nullptr)
        return;

    // Stored in the tree, outside the undo history, because connect (false) reads the id back from
    // there.
    setPropertyWithoutUndo (IDs::ConnectedPhoneDeviceId, device->serialNumber);
    setPropertyWithoutUndo (IDs::ConnectedPhoneName, device->name);
    connect (false);
}

void PhoneController::userDisconnect()
{
    // Only the working copy changes. The phone's messages no longer pass the id check, while the
    // tree keeps the phone, so a later connect (false) can bind it again.
    connectedPhoneId.set (userDisconnectedMarker);
    updateConnectionState();
}

// Either sign of life is enough: a phone the discovery has dropped still counts until
// silenceLimitMs has passed since its last message.
bool PhoneController::canHear (const std::string& id) const
{
    // Not while the answer port is held; and only a phone that answers, or whose data comes.
    return discoverer.isListening() && (discoverer.hasPhone (juce::String (id)) ||
                                        getClock().currentTimeMillis() - lastDataTime.load() <= silenceLimitMs);
}

void PhoneController::updateConnectionState()
{
    const auto& id = connectedPhoneId.get();
    // Sends no change message itself, unlike checkLink and changeListenerCallback.
    connectionState = (! id.empty() && id != userDisconnectedMarker && canHear (id)) ? 1 : 0;
}

void PhoneController::checkLink()
{
    const auto& id = connectedPhoneId.get();

    if (id.empty() || id == userDisconnectedMarker)
        return;

    const bool streaming = getClock().currentTimeMillis() - lastDataTime.load() <= silenceLimitMs;
    // The two directions are judged differently: a phone that is listed but silent is not raised
    // to 1 here, yet being listed is enough to keep one that is already at 1.
    const int state = connectionState.getValue();

    // A phone whose app was restarted is shown connected as soon as its data comes (the app streams once it answers
    // the next call-out); one is lost only once the discovery has dropped it and its data has stopped too.
    if (state == 0 && streaming)
    {
        connectionState = 1;
        sendChangeMessage();
    }
    else if (state == 1 && ! canHear (id))
    {
        connectionState = 0;
        sendChangeMessage();
    }
}

void PhoneController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto& id = connectedPhoneId.get();

    if (source != &discoverer)
        return;

    // Nothing is heard from any phone while the discovery's port is held elsewhere: said on the tile and in the log.
    sendConnectionProblem (discoverer.getProblem());

    if (id.empty() || id == userDisconnectedMarker)
        return;

    // With the port held elsewhere the link is down at once, however recent the last data; the
    // state is tested so that repeated calls do not announce the same loss.
    if (! discoverer.isListening())
    {
        if (getConnectionState() != 0)
        {
            connectionState = 0;
            sendChangeMessage();
        }

        return;
    }

    // A phone no longer listed is lost, unless its data still comes (the data decides, see checkLink).
    const bool streaming = getClock().currentTimeMillis() - lastDataTime.load() <= silenceLimitMs;

    if (! discoverer.hasPhone (juce::String (id)) && ! streaming)
    {
        connectionState = 0;
        sendChangeMessage();
    }
}

void PhoneController::setForwards()
{
    // The latest heading becomes the new centre: a phone that stays where it is then reads 0.5 on
    // Yaw. The phone is sent the same heading.
    forwardYaw.store (currentYaw.load());

    discoverer.sendSetForwards (juce::String (connectedPhoneId.get()), forwardYaw.load());
}

//==============================================================================
juce::String PhoneController::vibrationSummary (const juce::var& outputValue)
{
    // A void var converts to 0, so without this test an output with no value yet would read
    // "Vibration: A". With it, void and numbers outside 0 to 2 get the general text, and 1 gives
    // "Vibration: B".
    const auto pattern = outputValue.isVoid() ? -1 : (int) outputValue;
    return (pattern >= 0 && pattern <= 2)
               ? "Vibration: " + juce::String::charToString ((juce::juce_wchar) ('A' + pattern))
               : juce::String ("Sondi Vibration");
}

juce::Component* PhoneController::createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                                        juce::ValueTree& outputTree)
{
    auto* ui = deviceManager.getUserInterface();

    // Without a user interface there is nothing to build a summary with, so the caller has to
    // accept null.
    if (ui == nullptr)
        return nullptr;

    if (output == IDs::Vibrate)
        return ui->createTextSummary (vibrationSummary (outputTree[IDs::OutputValue]));

    if (output == IDs::FeedbackColour)
        return ui->createColourSummary (deviceManager, outputTree,
                                        [] (const juce::var& v)
                                        { return ArgbColour ((juce::uint32) v.toString().getHexValue32()); });

    if (output == IDs::SetForwards)
        return ui->createTextSummary ("Set Forwards");

    return nullptr;
}

void PhoneController::outputValueReceived (juce::Identifier& output, juce::var value, float)
{
    using Kind = Command::Kind;
    // A command is a kind and 32 bits, small enough to queue by value. A negative pattern survives
    // the trip: -1 is stored as 4294967295 and send casts it back to -1.
    Command command;

    if (output == IDs::Vibrate)
        command = { Kind::vibrate, (std::uint32_t) (int) value };
    else if (output == IDs::FeedbackColour)
        command = { Kind::colour, (std::uint32_t) value.toString().getHexValue32() };
    else if (output == IDs::SetForwards)
        command = { Kind::setForwards, 0 };
    else
        return;

    // Each value goes out in its turn, as sent; a full ring drops this one and counts it.
    if (! commands.post (command))
        droppedPhoneCommands.add();
}

// The phone's id is read now, not when the command was queued, so a command that waited across a
// change of phone goes to the newly bound one. The heading for setForwards is likewise the one at
// this moment.
void PhoneController::send (const Command& command)
{
    switch (command.kind)
    {
        case Command::Kind::vibrate:
            discoverer.sendVibrate (juce::String (connectedPhoneId.get()), (int) command.value);
            break;

        case Command::Kind::colour:
            discoverer.sendColour (juce::String (connectedPhoneId.get()), (juce::uint32) command.value);
            break;

        case Command::Kind::setForwards: setForwards(); break;
    }
}

void PhoneController::phoneMessageReceived (const OscMessage& message)
{
    const auto numArguments = message.getNumArguments();

    // Argument 0 is the phone's id, argument 1 may carry a time tag and the values start at 2. The
    // count is tested first, as it makes the fixed indices used below valid.
    if (numArguments < 3 || ! message.getArgument (0).isString() ||
        ! connectedPhoneId.equals (message.getArgument (0).getString()))
        return;

    // Noted before the values are checked: a message whose content is dropped still shows that the
    // phone is sending.
    lastDataTime.store (getClock().currentTimeMillis());

    // The time tag is handed on as a sequence number; a message without one is still used for its
    // values.
    if (message.getArgument (1).isTimeTag())
        connectionAnalyser.sequenceNumberReceived (message.getArgument (1).getTimeTag());

    const auto& address = message.getAddress();
    const auto& a2 = message.getArgument (2);

    // A value that is no number (NaN or infinite) would stick in the forwards heading and the hit
    // detectors, and reach the mappings: the message is dropped whole.
    for (int i = 2; i < numArguments; ++i)
        if (message.getArgument (i).isFloat32() && ! std::isfinite (message.getArgument (i).getFloat32()))
            return;

    // The values must have the types the app sends: a float where a float belongs, an int for an index.
    const auto floatAt2 = numArguments == 3 && a2.isFloat32();
    // The counts are exact, so a message with an argument too many or too few matches no branch
    // and sets nothing.
    const auto indexAndFloat = numArguments == 4 && a2.isInt32() && message.getArgument (3).isFloat32();

    if (address == "/pitch" && floatAt2)
    {
        // Of the three angles only pitch feeds the rate and the orientation stream; counting all
        // of them would triple both when they arrive together.
        rateIndicator.count (0);
        // Level gives 0.5 and an eighth of a turn (pi / 4) gives 0.75; past a quarter turn the
        // value stays at 0 or 1.
        setInputValueFloat (IDs::Pitch, quarterTurnToUnit (a2.getFloat32()));
        orientationStream->packetReceived();
    }
    else if (address == "/roll" && floatAt2)
    {
        setInputValueFloat (IDs::Roll, quarterTurnToUnit (a2.getFloat32()));
    }
    else if (address == "/yaw" && floatAt2)
    {
        const auto yaw = a2.getFloat32();
        currentYaw.store (yaw);
        // The remainder takes the short way round, so crossing the wrap causes no jump. A yaw of
        // 3.0 with forwards at -3.0 differs by 6.0, which becomes about -0.28 and gives 0.545 on
        // the input.
        auto d = std::remainder (yaw - forwardYaw.load(), twoPi); // -pi ... pi

        // Exactly half a turn can come out as -pi or pi. Folding the first into the second makes
        // both read 0; otherwise the same heading could read 1 or 0.
        if (d <= -pi)
            d += twoPi;

        setInputValueFloat (IDs::Yaw, 1.0f - juce::jlimit (0.0f, 1.0f, (d + pi) / twoPi));
    }
    else if (address == "/gyroX" && floatAt2)
    {
        // The detector's 0 means no hit on this sample, so the input is written only when there is
        // one.
        if (const auto peak = slap.processSample (-gyroScale * a2.getFloat32()); peak != 0.0f)
            setInputValueFloat (IDs::Slap, hitStrength (peak));

        gyroscopeStream->packetReceived();
    }
    else if (address == "/gyroY" && floatAt2)
    {
        // Both detectors get each sample, with opposite signs, so a turn one way is positive for
        // one and negative for the other. Both run before either result is tested, so neither
        // misses a sample.
        const auto left = flickLeft.processSample (-gyroScale * a2.getFloat32());
        const auto right = flickRight.processSample (gyroScale * a2.getFloat32());

        if (left != 0.0f)
            setInputValueFloat (IDs::WristFlickLeft, hitStrength (left));

        if (right != 0.0f)
            setInputValueFloat (IDs::WristFlickRight, hitStrength (right));
    }
    else if (address == "/gyroZ" && floatAt2)
    {
        // Paired like the flicks but with detectors of their own, so a movement about both axes
        // can give a flick and a drum hit.
        const auto left = drumLeft.processSample (-gyroScale * a2.getFloat32());
        const auto right = drumRight.processSample (gyroScale * a2.getFloat32());

        if (left != 0.0f)
            setInputValueFloat (IDs::DrumHitLeft, hitStrength (left));

        if (right != 0.0f)
            setInputValueFloat (IDs::DrumHitRight, hitStrength (right));
    }
    else if (address == "/pad" && indexAndFloat)
    {
        const auto pad = a2.getInt32();

        // The index comes from the network and the array access does not check it, so one outside
        // the range is ignored. Only exactly 1.0 counts as pressed; 0.99 sets 0.
        if (pad >= 0 && pad < numPads)
            setInputValueInt (padInputs[(size_t) pad], message.getArgument (3).getFloat32() == 1.0f ? 1 : 0);
    }
    else if (address == "/button" && indexAndFloat)
    {
        const auto button = a2.getInt32();

        // Indices start at 0 here too: index 0 sets Button1.
        if (button >= 0 && button < numButtons)
            setInputValueInt (buttonInputs[(size_t) button], message.getArgument (3).getFloat32() == 1.0f ? 1 : 0);
    }
    else if (address == "/slider" && indexAndFloat)
    {
        // Counted before the index is checked, so a slider number out of range still shows in the
        // rate.
        rateIndicator.count (1);
        const auto slider = a2.getInt32();

        if (slider >= 0 && slider < numSliders)
            setInputValueFloat (sliderInputs[(size_t) slider], message.getArgument (3).getFloat32());
    }
    else if (address == "/posture" && numArguments == 3 && a2.isInt32())
    {
        const auto posture = a2.getInt32();

        // All are cleared first, so at most one posture is left on. A repeat of the same posture
        // passes through 0 on its way back to 1, and an index outside the range, such as -1,
        // leaves them all off.
        for (auto& input : postureInputs)
            setInputValueInt (input, 0);

        if (posture >= 0 && posture < numPostures)
            setInputValueInt (postureInputs[(size_t) posture], 1);
    }
    else if (address == "/postureDisplacementX" && floatAt2)
    {
        setInputValueFloat (IDs::SwipeX, a2.getFloat32());
    }
    else if (address == "/postureDisplacementY" && floatAt2)
    {
        // Like SwipeX, passed on unscaled: the value is finite but not limited to 0 ... 1 here,
        // unlike the angles.
        setInputValueFloat (IDs::SwipeY, a2.getFloat32());
    }
}

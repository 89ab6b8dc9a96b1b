/*
 * Feeds the messages of one chosen MIDI port into a fixed table of device inputs. The constructor
 * builds the inputs; after that resolvePort, run by the timer and by changes of the stored name,
 * opens, switches or closes the port through openInput and closeInput. Messages arrive on the
 * driver's thread, where the open port's callback hands them to handleIncomingMidiMessage, which
 * computes an input's index from the message bytes. The two sides share the atomics openPort and
 * lastMessageTime, and openPort decides whether a message still counts.
 */
#include "devices/other/MidiInterface.h"

#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"

#include <array>

namespace
{
/** The inputs' identifiers, made once for the process: the driver's thread only reads them. */
struct MidiInputIdentifiers
{
    MidiInputIdentifiers()
    {
        for (int c = 0; c < MidiInterface::numChannels; ++c)
        {
            const auto channel = "CHANNEL_" + juce::String (c + 1) + "_";

            for (int n = 0; n < MidiInterface::numNumbers; ++n)
            {
                notes[(size_t) c][(size_t) n] = channel + "NOTE_" + juce::String (n);
                controllers[(size_t) c][(size_t) n] = channel + "CC_" + juce::String (n);
                programs[(size_t) c][(size_t) n] = channel + "PC_" + juce::String (n);
            }

            pitchBends[(size_t) c] = "MIDI_PITCH_BEND_" + juce::String (c + 1);
        }
    }

    using Table = std::array<std::array<juce::Identifier, MidiInterface::numNumbers>, MidiInterface::numChannels>;

    Table notes, controllers, programs;
    std::array<juce::Identifier, MidiInterface::numChannels> pitchBends;
};

const MidiInputIdentifiers& midiInputIdentifiers()
{
    // Built by the first call; the language makes other threads wait until it is complete, and the
    // references handed out stay valid while the process runs.
    static const MidiInputIdentifiers identifiers;
    return identifiers;
}

// The inputs are added in a fixed order, so the driver's thread finds one by
// its index without searching the 6160 identifiers.
constexpr int inputsPerKind = MidiInterface::numChannels * MidiInterface::numNumbers;
constexpr int firstNote = 0;
// The four kinds start at 0, 2048, 4096 and 6144. Note 60 of channel 2 is therefore input 0 + 1 *
// 128 + 60 = 188, and controller 7 of channel 1 is 2048 + 7 = 2055.
constexpr int firstController = firstNote + inputsPerKind;
constexpr int firstProgram = firstController + inputsPerKind;
constexpr int firstPitchBend = firstProgram + inputsPerKind;

// Pulls an argument outside the table to its nearest end: channel 0 arrives as -1 and gives entry
// 0, channel 17 arrives as 16 and gives entry 15.
size_t tableIndex (int channelOrNumber, int size) noexcept
{
    return (size_t) juce::jlimit (0, size - 1, channelOrNumber);
}
} // namespace

//==============================================================================
class MidiInterface::OpenPort final : public MidiInputPort::Callback
{
public:
    explicit OpenPort (MidiInterface& o) : owner (o) {}

    // The port goes first, so that no message arrives for a callback that is going.
    ~OpenPort() override { port.reset(); }

    void handleIncomingMidiMessage (const juce::String&, const juce::MidiMessage& message) override
    {
        owner.handleIncomingMidiMessage (port.get(), message);
    }

    MidiInterface& owner;
    std::unique_ptr<MidiInputPort> port;
};

//==============================================================================
MidiInterface::MidiInterface (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Device (manager, IDs::MidiInterfaceDevice, "MIDI Device"),
      ClockTimer (manager.getEngine().getClock())
{
    declareProperty (IDs::MidiDeviceName, juce::String());
    // The inputs must stand before a port can open, because messages address them by index.
    buildInputs();
    setTree (deviceTree);
    startTimer (resolveIntervalMs);
}

MidiInterface::~MidiInterface()
{
    // The port closes here, while the members that its callback reaches through owner still exist.
    closeInput();
    stopTimer();
}

DeviceKind MidiInterface::kind() { return { IDs::MidiInterfaceDevice, "MIDI Interface", creator() }; }

const juce::Identifier& MidiInterface::noteInput (int channel, int note)
{
    return midiInputIdentifiers().notes[tableIndex (channel - 1, numChannels)][tableIndex (note, numNumbers)];
}

const juce::Identifier& MidiInterface::controllerInput (int channel, int controller)
{
    return midiInputIdentifiers()
        .controllers[tableIndex (channel - 1, numChannels)][tableIndex (controller, numNumbers)];
}

const juce::Identifier& MidiInterface::programInput (int channel, int program)
{
    return midiInputIdentifiers().programs[tableIndex (channel - 1, numChannels)][tableIndex (program, numNumbers)];
}

const juce::Identifier& MidiInterface::pitchBendInput (int channel)
{
    return midiInputIdentifiers().pitchBends[tableIndex (channel - 1, numChannels)];
}

void MidiInterface::buildInputs()
{
    constexpr auto qualifier = (int) DeviceInputType::Qualifier;
    constexpr auto movement = (int) DeviceInputType::Movement;
    constexpr auto event = (int) DeviceInputType::Event;

    // Adds all 128 numbers of one channel before the next channel, which is the layout that
    // channelIndex * numNumbers relies on.
    const auto addKind = [this] (const juce::String& groupPrefix, const juce::String& namePart, int kind,
                                 const juce::Identifier& (*identifier) (int, int) )
    {
        for (int c = 1; c <= numChannels; ++c)
        {
            const auto group = addInputGroup (groupPrefix + juce::String (c));
            const auto channelName = "Ch " + juce::String (c) + " " + namePart + " ";

            for (int n = 0; n < numNumbers; ++n)
                addInputToGroup (group, identifier (c, n), channelName + juce::String (n), kind);
        }
    };

    // These calls must keep the order of firstNote, firstController, firstProgram and
    // firstPitchBend; swapping two would send messages to inputs of another kind.
    addKind ("Notes Ch ", "Note", qualifier, &noteInput);
    addKind ("Controller Ch ", "CC", movement, &controllerInput);
    addKind ("Program Ch ", "Program", event, &programInput);

    const auto pitchBend = addInputGroup ("Pitch Bend");

    for (int c = 1; c <= numChannels; ++c)
        addInputToGroup (pitchBend, pitchBendInput (c), "Pitch Bend Ch " + juce::String (c), movement);
}

//==============================================================================
void MidiInterface::openInput (const juce::String& portIdentifier)
{
    closeInput();

    // The callback has to exist before the port, since openDevice is given a reference to it.
    // Moving the pointer into open later leaves the callback at the same address.
    auto next = std::make_unique<OpenPort> (*this);
    next->port = deviceManager.getEngine().getPlatform<MidiInputPorts>().openDevice (portIdentifier, *next);

    // After a failure open stays null, so the next timer tick tries again as long as the stored
    // name is listed.
    if (next->port == nullptr)
        return;

    open = std::move (next);
    openPortName = open->port->getName();
    // Published before start(), so that the very first message already comes from the port that
    // counts as open.
    openPort.store (open->port.get());
    open->port->start();
}

void MidiInterface::closeInput()
{
    // Cleared before the port is destroyed, so a message checked from here on no longer matches
    // and is dropped.
    openPort.store (nullptr);
    open.reset();
    openPortName = {};
}

bool MidiInterface::isReceivingMidi() const
{
    // Closing the port does not reset lastMessageTime, so this can stay true for up to a second
    // after the port has gone.
    const auto elapsedMs = getClock().currentTimeMillis() - lastMessageTime.load();
    return elapsedMs < activityWindowMs;
}

void MidiInterface::resolvePort()
{
    const auto storedName = getTree()[IDs::MidiDeviceName].toString();
    juce::String identifier;

    // Of two ports with the same name, the one listed last is used.
    for (const auto& info : deviceManager.getEngine().getPlatform<MidiInputPorts>().getAvailableDevices())
        if (storedName.isNotEmpty() && info.name == storedName)
            identifier = info.identifier;

    // Either no name is stored or no listed port bears it, as when the port is unplugged; the
    // timer keeps looking.
    if (identifier.isEmpty())
    {
        if (open != nullptr)
            closeInput();

        return;
    }

    // Another port chosen while one is open switches at once.
    if (open == nullptr || openPortName != storedName)
        openInput (identifier);
}

void MidiInterface::timerCallback() { resolvePort(); }

void MidiInterface::refreshFromTree()
{
    // By name, as the timer does: the system's port identifiers are not the names.
    resolvePort();
}

void MidiInterface::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    Device::valueTreePropertyChanged (changedTree, property);

    if (changedTree == getTree() && property == IDs::MidiDeviceName)
        resolvePort();
}

//==============================================================================
void MidiInterface::handleIncomingMidiMessage (const MidiInputPort* source, const juce::MidiMessage& message) noexcept
{
    if (source == nullptr || source != openPort.load())
        return;

    // Noted before the filter below, so system messages such as the MIDI clock count as activity
    // although they set no input.
    lastMessageTime.store (getClock().currentTimeMillis());

    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < 1 || data[0] >= 0xf0)
        return;

    // A first byte of 0x93 splits into status 0x90 and channel index 3, which noteInput calls
    // channel 4; its numbers begin at 3 * 128 = 384 within their kind.
    const int status = data[0] & 0xf0;
    const int channelIndex = data[0] & 0x0f;
    const int byte1 = size > 1 ? data[1] : 0;
    const int byte2 = size > 2 ? data[2] : 0;
    const int channelBase = channelIndex * numNumbers;

    switch (status)
    {
        // A note on with velocity 0 means note off in MIDI, so it releases the input just as 0x80
        // does. Any other velocity gives 1.
        case 0x90:
        case 0x80:
            // A first data byte above 127 would run into the next channel's inputs, so it is
            // dropped; the controller and program cases check the same.
            if (byte1 < numNumbers)
                setInputValueFloat (firstNote + channelBase + byte1, status == 0x90 && byte2 != 0 ? 1.0f : 0.0f);
            break;

        case 0xb0:
            if (byte1 < numNumbers)
                setInputValueFloat (firstController + channelBase + byte1, (float) (byte2 / 127.0));
            break;

        // The input is set to 1 and not put back to 0 here, as MIDI has no message that ends a
        // program.
        case 0xc0:
            if (byte1 < numNumbers)
                setInputValueFloat (firstProgram + channelBase + byte1, 1.0f);
            break;

        // The two data bytes form a 14-bit number, low seven bits first. The centre, bytes 0 and
        // 64, is 64 * 128 = 8192 and gives just over 0.5; 127 and 127 make 16383 and give 1.
        case 0xe0: setInputValueFloat (firstPitchBend + channelIndex, (float) ((byte2 * 128 + byte1) / 16383.0)); break;

        default:
            // Aftertouch sets no input.
            break;
    }
}

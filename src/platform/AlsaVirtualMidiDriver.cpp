/*
 * Provides the virtual port as a pair of JUCE devices of one name, one sending and one receiving.
 * createPort first probes the sequencer, then opens an AlsaPort, which hands each incoming message
 * to the callback with itself as the port to answer through. When no port can be made, createPort
 * returns null and leaves a positive errno value in lastError.
 */
#include "platform/AlsaVirtualMidiDriver.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <alsa/asoundlib.h>

#include <cerrno>

namespace
{
class AlsaPort final : public VirtualMidiDriver::Port,
                       private juce::MidiInputCallback
{
public:
    explicit AlsaPort (VirtualMidiDriver::ReceiveCallback callback) : onReceive (std::move (callback)) {}

    ~AlsaPort() override
    {
        // Callbacks stop before the output they echo through goes.
        input.reset();
        output.reset();
    }

    bool open (const juce::String& name)
    {
        // The output comes first because a message can arrive, and be echoed through it, as soon
        // as the input is started. After a failure the destructor frees whichever half was made.
        output = juce::MidiOutput::createNewDevice (name);

        if (output == nullptr)
            return false;

        input = juce::MidiInput::createNewDevice (name, this);

        if (input == nullptr)
            return false;

        input->start();
        return true;
    }

    bool sendData (const juce::uint8* data, int size) override
    {
        if (output == nullptr || data == nullptr || size <= 0)
            return false;

        output->sendMessageNow (juce::MidiMessage (data, size));
        return true;
    }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        if (onReceive)
            onReceive (*this, message.getRawData(), message.getRawDataSize());
    }

    VirtualMidiDriver::ReceiveCallback onReceive;
    std::unique_ptr<juce::MidiOutput> output;
    std::unique_ptr<juce::MidiInput> input;
};
} // namespace

juce::String AlsaVirtualMidiDriver::getVersion() { return juce::String ("ALSA library ") + snd_asoundlib_version(); }

juce::String AlsaVirtualMidiDriver::getDriverVersion()
{
    const juce::File version ("/proc/asound/version");

    if (! version.existsAsFile())
        return "no ALSA driver";

    return version.loadFileAsString().upToFirstOccurrenceOf ("\n", false, false).trim();
}

std::unique_ptr<VirtualMidiDriver::Port> AlsaVirtualMidiDriver::createPort (const juce::String& name,
                                                                            ReceiveCallback onReceive,
                                                                            int /*maxSysexLength*/,
                                                                            bool /*parseIntoMessages*/)
{
    // The framework reports no reason when the sequencer cannot be opened (and
    // keeps a half-made port), so ask the sequencer first: whether it is there
    // and may be used, then whether it opens.
    if (const auto status = sequencer.getStatus(); status.state != MidiSequencer::State::available)
    {
        // A status without an error code must still yield a non-zero one, since WindowsMidiPort
        // reports 0 as no error.
        lastError = status.error != 0 ? status.error : ENODEV;
        return nullptr;
    }

    snd_seq_t* sequencer = nullptr;
    const auto openResult = snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0);

    if (openResult < 0)
    {
        // ALSA returns failures as negative errno values: -2 is stored as 2, which strerror can
        // name.
        lastError = -openResult;
        return nullptr;
    }

    // Opened just to learn whether it works; the port uses JUCE's own connection.
    snd_seq_close (sequencer);

    // The framework always delivers whole messages, SysEx of any length included.
    auto port = std::make_unique<AlsaPort> (std::move (onReceive));
    // Cleared so that an earlier call's errno is not taken for this failure; if it is still 0
    // afterwards, EIO is reported.
    errno = 0;

    if (! port->open (name))
    {
        lastError = errno != 0 ? errno : EIO;
        return nullptr;
    }

    return port;
}

/*
 * Mirrors a node's Mute and Solo in atomics and decides from them whether a value is sent or
 * withheld. Binding fills the atomics, and valueChanged keeps them current. The silencing test
 * then reads them instead of the tree.
 */
#include "outputs/OutputDevice.h"

#include "devices/DeviceIDs.h"

OutputDevice::OutputDevice (const EngineFlags& flags) : engineFlags (flags)
{
    leaveSoloCounterOutOfConforming (flags);
    declareProperty (IDs::Mute, false);
    declareProperty (IDs::Solo, false);
}

OutputDevice::~OutputDevice()
{
    // Listeners go first, because referTo calls those still attached.
    muteValue.removeListener (this);
    soloValue.removeListener (this);
    muteValue.referTo (juce::Value());
    soloValue.referTo (juce::Value());
}

void OutputDevice::bindMuteAndSolo()
{
    muteValue.referTo (tree.getPropertyAsValue (IDs::Mute, nullptr, false));
    soloValue.referTo (tree.getPropertyAsValue (IDs::Solo, nullptr, false));
    muteValue.addListener (this);
    soloValue.addListener (this);

    // Read directly, since adding a listener does not report the value already there.
    muteFlag.exchange ((bool) tree.getProperty (IDs::Mute, false));
    soloFlag.exchange ((bool) tree.getProperty (IDs::Solo, false));
}

void OutputDevice::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (muteValue))
        muteFlag.exchange ((bool) value.getValue());
    else if (value.refersToSameSourceAs (soloValue))
        soloFlag.exchange ((bool) value.getValue());
}

bool OutputDevice::isSilenced (bool ownerSoloed) const noexcept
{
    if (engineFlags.globalMute.load() && ! ignoresGlobalMute())
        return true;

    if (muteFlag.load())
        return true;

    // With soloCount at 1, a device sounds only if it or its owner is soloed; at 0, solo silences
    // nothing.
    return ! (soloFlag.load() || engineFlags.soloCount.load() == 0 || ownerSoloed);
}

void OutputDevice::sendIfNotSilenced (float value, bool ownerSoloed)
{
    if (! isSilenced (ownerSoloed))
        sendValueToOutput (value);
    else
        valueWithheld (value);
}

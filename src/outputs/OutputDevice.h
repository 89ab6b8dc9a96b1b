#pragma once

#include "core/EngineFlags.h"
#include "core/PropertyOwner.h"
#include "outputs/OutputIDs.h"

#include <atomic>
#include <memory>

class NoteOrigin;

/**
    Base of every output device: the last stage of a mapping, bound to one child
    node of a MAPPINGOUTPUT, turning a float value into an effect outside the
    engine. It mirrors the node's Mute and Solo into atomics that the device
    thread reads, and applies the silencing rule of mute, solo and global mute.

    Kinds derive from it, construct the PropertyOwner virtual base with their
    node type, pass on the engine's flags, and call bindMuteAndSolo first in
    their refreshFromTree. Each kind is described once, in OutputKinds.
*/
class OutputDevice : public juce::Value::Listener,
                     public std::enable_shared_from_this<OutputDevice>,
                     public virtual PropertyOwner
{
public:
    ~OutputDevice() override;

    void valueChanged (juce::Value& value) override;

    /** The kind's effect. Called on the device thread; must return quickly. */
    virtual void sendValueToOutput (float value) = 0;

    virtual bool ignoresGlobalMute() const { return false; }

    /** Lets go of registrations outside the mapping output before the device is deleted. */
    virtual void releaseDeviceReference() {}

    /**
        A value that mute, solo or the global mute kept from the device. A kind
        that starts notes still ends them here when the value would have.
        Device thread.
    */
    virtual void valueWithheld (float /*value*/) {}

    /** Ends whatever the device left sounding; called when it leaves its mapping output. Device thread. */
    virtual void endNotes() {}

    /**
        Ends the notes the origin started here, each where it was started,
        and leaves those of every other origin sounding. Device thread.
    */
    virtual void endNotesOf (const NoteOrigin& /*origin*/) {}

    bool isMuted() const noexcept { return muteFlag.load(); }
    bool isSoloed() const noexcept { return soloFlag.load(); }

    /** Whether the device may sound now, given whether its mapping output is soloed. Device thread. */
    bool isSilenced (bool ownerSoloed) const noexcept;

    /** Sends the value unless mute, solo or the global mute silence this device; else withholds it. Device thread. */
    void sendIfNotSilenced (float value, bool ownerSoloed);

protected:
    /** The engine's flags decide, with the device's own mute and solo, whether it sounds. */
    explicit OutputDevice (const EngineFlags& engineFlags);

    /** First step of every kind's refreshFromTree: follows the bound node's Mute and Solo. */
    void bindMuteAndSolo();

private:
    const EngineFlags& engineFlags;
    std::atomic<bool> muteFlag { false };
    std::atomic<bool> soloFlag { false };
    juce::Value muteValue;
    juce::Value soloValue;

    JUCE_DECLARE_NON_COPYABLE (OutputDevice)
};

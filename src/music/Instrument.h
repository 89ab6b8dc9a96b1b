#pragma once

#include "core/DeviceThread.h"
#include "core/EngineFlags.h"
#include "model/SceneInstrument.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class DeviceManager;
class Engine;
class InstrumentParameter;
class Scene;
class SceneFlags;
class SignalMonitor;

/**
    Base of the music tools that play MIDI themselves: the INSTRUMENT node's
    common properties (label colour, mute, solo, name, type, MIDI port and
    channel), the parameters a performer can drive from movement inputs, and
    the rule that decides whether the tool may play.

    A kind declares its own properties and parameters in its constructor and
    then binds its node. Everything a kind reads on the device thread is kept
    as atomic copies of the node's properties.
*/
class Instrument : public SceneInstrument
{
public:
    /** Declares the common properties; Type is the kind's identifier text, Name defaults to displayName.
        The scene making the tool hands it its engine's devices, whose inputs the tool's combinations hear. */
    Instrument (const juce::Identifier& type, const juce::String& displayName, Scene* scene);
    ~Instrument() override;

    /** Creates a parameter with the output range, appends it to the list and returns it. Before binding. */
    std::shared_ptr<InstrumentParameter> addParameter (const juce::Identifier& parameterId,
                                                       const juce::String& displayName, float outputMin,
                                                       float outputMax);

    const std::vector<std::shared_ptr<InstrumentParameter>>& getParameters() const noexcept { return parameters; }

    /**
        Whether the tool's scene lets it play now: the scene is the active
        one, or it is global and the current scene does not ignore global
        scenes. Any thread; takes no lock. False for a tool without a scene.
    */
    bool canPlay() const noexcept;

    /**
        The part of the play rule that mute and solo decide: not muted, no
        global mute, and soloed or nothing soloed anywhere. Any thread.
    */
    bool muteAndSoloAllow (bool muted, bool soloed) const noexcept;

    /** A parameter's value as a whole number: towards zero, within the limits; NaN counts as the low limit. */
    static int wholeValueOf (float value, int low, int high) noexcept;

    /**
        How work posted to the device thread (previews, endings, sequences)
        finds its tool: the tool's release on the device thread clears it, so
        that work still queued then does nothing, and the device thread never
        holds (and so never destroys) the tool itself.
    */
    struct DeviceThreadHandle
    {
        explicit DeviceThreadHandle (Instrument* i) noexcept : instrument (i) {}
        std::atomic<Instrument*> instrument;
    };

protected:
    /**
        Runs the call on the device thread, where the tool plays, unless the
        tool has been released there by then: MIDI the message thread asks for
        goes this way, in order with what the inputs play. Any thread.
    */
    void callOnDeviceThread (std::function<void()> call,
                             DeviceThread::Delivery delivery = DeviceThread::Delivery::neverLost);

    /** Device thread, first thing on release: calls and sequences still queued do nothing. */
    void stopDeviceThreadCalls() noexcept { deviceThreadHandle->instrument.store (nullptr); }

    const std::shared_ptr<DeviceThreadHandle>& getDeviceThreadHandle() const noexcept { return deviceThreadHandle; }

    /** The device manager of the scene's engine, which outlives the tool. */
    DeviceManager& getDeviceManager() const noexcept { return devices; }

    /** The engine's signal monitor, which the tool's parameters and melodies feed; nullptr without a scene. */
    SignalMonitor* getSignalMonitor() const noexcept { return signalMonitor; }

    /** Binds each parameter to the first INSTRUMENTPARAMETER node of its identifier; kinds call it when refreshing. */
    void bindParameterTrees();

    /** Adds an INSTRUMENTPARAMETER node, without undo, for each parameter that has none; kinds call it when
     * initialising. */
    void createMissingParameterTrees();

    /** Message thread, when the tool is scheduled for deletion: the parameters' combinations stop rebuilding. */
    void shutDownParameters();

    /** Device thread, on release: the parameters stop hearing their combinations, which leave their device inputs. */
    void detachParameters();

private:
    // The scene's flags outlive the scene until its retired tools are released; the engine's flags and
    // signal monitor outlive them all.
    SceneFlags* const sceneFlags;
    const EngineFlags* const engineFlags;
    SignalMonitor* const signalMonitor;
    DeviceManager& devices;
    Engine& engine; // its device thread runs the tool's calls
    const std::shared_ptr<DeviceThreadHandle> deviceThreadHandle;
    std::vector<std::shared_ptr<InstrumentParameter>> parameters;

    JUCE_DECLARE_NON_COPYABLE (Instrument)
};

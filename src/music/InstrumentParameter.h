#pragma once

#include "core/PropertyOwner.h"
#include "core/ValueMapper.h"
#include "model/InputCombination.h"
#include "model/SignalSource.h"

#include <atomic>
#include <functional>
#include <memory>

class SignalMonitor;

/**
    A setting of a music tool (a chord machine's velocity or note spread) that
    a performer can drive live from a movement input: the movement values of
    its own input combination are mapped from its input range to its output
    range on a warp curve and kept as its current value, which the tool reads
    when it plays. Events of the combination leave it alone.

    Bound to an INSTRUMENTPARAMETER node by its tool. Mapping runs on the
    device thread without allocating or locking; the ranges follow the node on
    the message thread.
*/
class InstrumentParameter : public PropertyOwner,
                            public InputCombination::Listener,
                            public SignalSource
{
public:
    using ValueCallback = std::function<void (float)>;

    /** The signal monitor (the engine's, which outlives the parameter) may be null: nothing then shows it.
        The combination hears inputs of the devices given, which outlive the parameter. */
    InstrumentParameter (const juce::Identifier& parameterId, const juce::String& displayName, float outputMin,
                         float outputMax, SignalMonitor* signalMonitor, DeviceManager& devices);
    ~InstrumentParameter() override;

    const juce::Identifier& getParameterId() const noexcept { return parameterId; }

    /** The latest mapped value; 0 until the first movement value. Any thread. */
    float getCurrentValue() const noexcept { return currentValue.load (std::memory_order_relaxed); }

    /** Whether the combination names any input; device thread. */
    bool hasInputs() const noexcept { return ! combination->isEmpty(); }

    const std::shared_ptr<InputCombination>& getCombination() const noexcept { return combination; }
    const ValueMapper& getValueMapper() const noexcept { return valueMapper; }

    /** Called on the device thread with every new mapped value. Set it once, before the parameter is bound. */
    void setValueCallback (ValueCallback callback) { valueCallback = std::move (callback); }

    //==============================================================================
    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    void movementInputReceived (const std::shared_ptr<InputCombination>& source, float value) override;
    void movementEnded (const std::shared_ptr<InputCombination>&) override {}
    void eventReceived (const std::shared_ptr<InputCombination>&, float) override {}
    void eventEnded (const std::shared_ptr<InputCombination>&) override {}

private:
    juce::Identifier parameterId;
    SignalMonitor* const signalMonitor;
    ValueMapper valueMapper;
    std::shared_ptr<InputCombination> combination;
    std::atomic<float> currentValue { 0.0f };
    ValueCallback valueCallback;

    JUCE_DECLARE_NON_COPYABLE (InstrumentParameter)
};

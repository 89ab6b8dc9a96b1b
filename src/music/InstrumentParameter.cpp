/*
 * Maps the movement values of one input combination to a tool setting and publishes the result.
 * The node supplies the combination's tree and the mapping ranges; each movement value then passes
 * through the mapper into an atomic, on to the signal monitor if this parameter is its selected
 * source, and last to the optional callback.
 */
#include "music/InstrumentParameter.h"

#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "model/MusicIDs.h"
#include "model/ValueMapperProperties.h"

InstrumentParameter::InstrumentParameter (const juce::Identifier& id, const juce::String& displayName, float outputMin,
                                          float outputMax, SignalMonitor* monitor, DeviceManager& devices)
    : PropertyOwner (IDs::INSTRUMENTPARAMETER),
      parameterId (id),
      signalMonitor (monitor),
      combination (std::make_shared<InputCombination> (devices))
{
    declareProperty (IDs::parameterName, displayName);
    declareProperty (IDs::parameterId, id.toString());
    declareProperty (IDs::InputMin, 0.0);
    declareProperty (IDs::InputMax, 1.0);
    declareProperty (IDs::OutputMin, (double) outputMin);
    declareProperty (IDs::OutputMax, (double) outputMax);
    declareProperty (IDs::WarpFactor, 0.0);

    addRequiredChildType (IDs::INPUTCOMBINATION);

    // The combination is given a plain pointer to this object; Instrument::detachParameters takes
    // it out again when the tool is released.
    combination->addListener (this);
}

InstrumentParameter::~InstrumentParameter()
{
    // The monitor may hold this object's address as its current source, so it has to drop it
    // before the object is gone.
    if (signalMonitor != nullptr)
        signalMonitor->forgetSource (this);
    combination.reset();
}

void InstrumentParameter::refreshFromTree()
{
    if (! tree.isValid())
        return;

    // An empty identifier is no name at all: the parameter keeps the one it was made with.
    if (const auto id = tree[IDs::parameterId].toString(); id.isNotEmpty())
        parameterId = id;

    combination->setTree (tree.getChildWithName (IDs::INPUTCOMBINATION));
    ValueMapperProperties::readAll (valueMapper, tree);
}

void InstrumentParameter::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // A ValueTree listener also hears changes in child nodes, such as the INPUTCOMBINATION; those
    // are not this parameter's own settings.
    if (node != tree)
        return;

    if (ValueMapperProperties::apply (valueMapper, node, property))
        return;

    if (property == IDs::SelectedAsCurrentMovementSignalSource && signalMonitor != nullptr)
        signalMonitor->currentMovementSignalSource.store (this);
}

void InstrumentParameter::movementInputReceived (const std::shared_ptr<InputCombination>& source, float value)
{
    if (source != combination)
        return;

    const auto mapped = valueMapper.map (value);
    // Stored ahead of the callback, so a callback that calls getCurrentValue already gets the new
    // value.
    currentValue.store (mapped, std::memory_order_relaxed);

    if (signalMonitor != nullptr && signalMonitor->currentMovementSignalSource.load (std::memory_order_relaxed) == this)
    {
        // The monitor's current value is the raw input, while its history receives the mapped
        // output.
        signalMonitor->currentMovementSignalValue.store (value, std::memory_order_relaxed);
        signalMonitor->addToHistory (mapped);
    }

    if (valueCallback)
        valueCallback (mapped);
}

#include "music/InstrumentParameter.h"

#include "core/ModelIDs.h"
#include "model/MusicIDs.h"
#include "model/SignalMonitor.h"
#include "model/ValueMapperProperties.h"

InstrumentParameter::InstrumentParameter (const juce::Identifier& id, const juce::String& displayName, float outputMin,
                                          float outputMax)
    : PropertyOwner (IDs::INSTRUMENTPARAMETER),
      parameterId (id),
      combination (std::make_shared<InputCombination>())
{
    declareProperty (IDs::parameterName, displayName);
    declareProperty (IDs::parameterId, id.toString());
    declareProperty (IDs::InputMin, 0.0);
    declareProperty (IDs::InputMax, 1.0);
    declareProperty (IDs::OutputMin, (double) outputMin);
    declareProperty (IDs::OutputMax, (double) outputMax);
    declareProperty (IDs::WarpFactor, 0.0);

    addRequiredChildType (IDs::INPUTCOMBINATION);

    combination->addListener (this);
}

InstrumentParameter::~InstrumentParameter()
{
    SignalMonitor::get().forgetSource (this);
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
    if (node != tree)
        return;

    if (ValueMapperProperties::apply (valueMapper, node, property))
        return;

    if (property == IDs::SelectedAsCurrentMovementSignalSource)
        SignalMonitor::get().currentMovementSignalSource.store (this);
}

void InstrumentParameter::movementInputReceived (const std::shared_ptr<InputCombination>& source, float value)
{
    if (source != combination)
        return;

    const auto mapped = valueMapper.map (value);
    currentValue.store (mapped, std::memory_order_relaxed);

    auto& monitor = SignalMonitor::get();

    if (monitor.currentMovementSignalSource.load (std::memory_order_relaxed) == this)
    {
        monitor.currentMovementSignalValue.store (value, std::memory_order_relaxed);
        monitor.addToHistory (mapped);
    }

    if (valueCallback)
        valueCallback (mapped);
}

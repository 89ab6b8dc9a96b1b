/*
 * Connects a stored scene node to a live processor, in both directions. The constructor creates
 * the processor, gives the node matching ports and writes what it found into the tree, then binds
 * the tree. From there a value goes from a receive port through processInputValue into the
 * processor, and comes back through outputCallback to sendOutputValue and the cords.
 * refreshFromTree ties the stored parameters to the processor's own, and releaseOnDeviceThread
 * undoes the wiring before the processor is dropped.
 */
#include "model/SignalProcessor.h"

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "model/ProcessorFactory.h"

SignalProcessor::SignalProcessor (const juce::ValueTree& node, Engine& engine) : PropertyOwner (IDs::SIGNALPROCESSOR)
{
    declareProperty (IDs::UniqueId, engine.getUniqueIds().next());
    declareProperty (IDs::LabelColour, "ffffffff");
    declareProperty (IDs::YPosition, 0);
    declareProperty (IDs::ProcessorId, juce::String());
    declareProperty (IDs::Description, juce::String());
    declareProperty (IDs::Active, false);
    declareProperty (IDs::NumReceivePorts, 0);
    declareProperty (IDs::NumSendPorts, 0);
    addRequiredChildType (IDs::PARAMETERS);

    // A copied ValueTree refers to the same underlying node, so the properties set below land in
    // the caller's tree.
    auto nodeToBind = node;

    // None for an identifier no plug-in has: the node then keeps its place without ports.
    processor = engine.service<ProcessorFactory>().create (nodeToBind.getProperty (IDs::ProcessorId).toString());

    if (processor != nullptr)
    {
        const int numInputs = processor->getNumInputs();
        const int numOutputs = processor->getNumOutputs();

        createPorts (engine.getClock(), numInputs, numOutputs);
        // Must come before the tree is bound: refreshFromTree walks processor->parameters to make
        // its bindings.
        processor->createParameters();

        nodeToBind.setProperty (IDs::Description, juce::String::fromUTF8 (processor->getDescription().c_str()),
                                nullptr);
        nodeToBind.setProperty (IDs::Active, true, nullptr);
        nodeToBind.setProperty (IDs::NumReceivePorts, numInputs, nullptr);
        nodeToBind.setProperty (IDs::NumSendPorts, numOutputs, nullptr);

        // Cleared on the device thread before the processor is let go, so the
        // raw pointer never outlives this node while the engine can call it.
        processor->outputCallback = [this] (int outputIndex, float value) { sendOutputValue (outputIndex, value); };
    }
    else
    {
        // The port counts of 1 are only stored in the tree; createPorts is not called on this
        // branch.
        nodeToBind.setProperty (IDs::Active, false, nullptr);
        nodeToBind.setProperty (IDs::NumReceivePorts, 1, nullptr);
        nodeToBind.setProperty (IDs::NumSendPorts, 1, nullptr);
    }

    setTree (nodeToBind);
}

SignalProcessor::~SignalProcessor()
{
    // Only reached with a processor when the node never went through the
    // deferred deleter, and so was never reachable by the device thread.
    if (processor != nullptr)
        processor->outputCallback = nullptr;

    parameterBindings.clear();
}

void SignalProcessor::refreshFromTree()
{
    parameterBindings.clear();
    // Kept in an atomic so that getUniqueId need not read the tree.
    uniqueId = (juce::int64) tree.getProperty (IDs::UniqueId);

    if (processor == nullptr || ! tree.isValid())
        return;

    auto parametersNode = tree.getChildWithName (IDs::PARAMETERS);

    if (storedParametersMatchProcessor (parametersNode))
    {
        for (auto& [id, parameter] : processor->parameters)
            parameterBindings.add (new ProcessorParameterBinding (
                parametersNode.getChildWithProperty (IDs::ParameterID, juce::String::fromUTF8 (id.c_str())), processor,
                parameter));
        return;
    }

    // One mismatch discards the whole stored set: with two stored parameters and three in the
    // processor, both stored nodes go and three new ones are made. The null undo manager keeps
    // this out of the undo history.
    parametersNode.removeAllChildren (nullptr);

    for (auto& [id, parameter] : processor->parameters)
    {
        juce::ValueTree parameterNode (IDs::SIGNALPROCESSORPARAMETER);
        parameterBindings.add (new ProcessorParameterBinding (parameterNode, processor, parameter));
        parametersNode.appendChild (parameterNode, nullptr);
    }
}

// Compares the count and then looks up each id, so order does not matter. A missing PARAMETERS
// node has no children and matches a processor without parameters.
bool SignalProcessor::storedParametersMatchProcessor (const juce::ValueTree& parametersNode) const
{
    if (parametersNode.getNumChildren() != (int) processor->parameters.size())
        return false;

    for (auto& entry : processor->parameters)
        if (! parametersNode.getChildWithProperty (IDs::ParameterID, juce::String::fromUTF8 (entry.first.c_str()))
                  .isValid())
            return false;

    return true;
}

void SignalProcessor::processInputValue (int inputIndex, float value)
{
    if (getDeletionState() != SafelyDeleted::alive || processor == nullptr)
        return;

    processor->process (inputIndex, value);
}

// Cords and ports go first, so no value can arrive while the processor is taken away. The callback
// is cleared before the reset because the reset gives up only this node's share: a processor still
// held elsewhere must not call into this node.
void SignalProcessor::releaseOnDeviceThread()
{
    disconnectAllSendPorts();
    detachReceivePorts();

    if (processor != nullptr)
        processor->outputCallback = nullptr;

    processor.reset();
}

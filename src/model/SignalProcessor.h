#pragma once

#include "core/PropertyOwner.h"
#include "core/SafelyDeleted.h"
#include "model/Processor.h"
#include "model/ProcessorParameterBinding.h"
#include "model/SceneNode.h"

#include <atomic>
#include <memory>

class Engine;

/**
    A node of a scene that hands the values arriving on its receive ports to a
    processor, created by name through the processor factory, and sends what
    the processor puts out along the cords of its send ports. The processor's
    parameters are stored under the node and kept bound to the live ones.

    A node whose processor is not available here (a plug-in missing on this
    computer) stays in the scene without ports, passing nothing, and keeps its
    stored parameters untouched so that saving the project loses nothing.
*/
class SignalProcessor : public PropertyOwner,
                        public SceneNode,
                        public SafelyDeleted
{
public:
    /** Builds the node's processor with the engine's processor factory, makes its ports and binds to the node.
        Message thread. */
    SignalProcessor (const juce::ValueTree& node, Engine& engine);
    ~SignalProcessor() override;

    /** Rebuilds the parameter bindings. */
    void refreshFromTree() override;

    juce::int64 getUniqueId() const override { return uniqueId.load(); }

    /** Device thread: passes the value to the processor, unless the node is retired or has none. */
    void processInputValue (int inputIndex, float value) override;

    /** Device thread, from the deferred deleter: cuts the node out of the engine and drops the processor. */
    void releaseOnDeviceThread() override;

    /** The processor, or nullptr when none of the stored name is registered. Message thread. */
    Processor* getProcessor() const noexcept { return processor.get(); }

    int getNumParameterBindings() const noexcept { return parameterBindings.size(); }

private:
    bool storedParametersMatchProcessor (const juce::ValueTree& parametersNode) const;

    std::shared_ptr<Processor> processor;
    juce::OwnedArray<ProcessorParameterBinding> parameterBindings;
    std::atomic<juce::int64> uniqueId { 0 };

    JUCE_DECLARE_NON_COPYABLE (SignalProcessor)
};

#pragma once

#include "core/PropertyOwner.h"
#include "model/Processor.h"

#include <memory>
#include <string>

/**
    Keeps one stored SIGNALPROCESSORPARAMETER node and the live parameter of a
    processor together: the node's `Value` is written into the parameter when
    bound and whenever it changes. Message thread.
*/
class ProcessorParameterBinding : public PropertyOwner
{
public:
    enum Type
    {
        unknownType = 0,
        floatType = 1,
        intType = 2,
        boolType = 3
    };

    ProcessorParameterBinding (const juce::ValueTree& node, std::shared_ptr<Processor> processorToUse,
                               std::shared_ptr<ProcessorParameter> parameter);

    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void refreshFromTree() override { applyValueToParameter(); }

    /** Writes the node's `Value` into the live parameter, in the parameter's own kind. */
    void applyValueToParameter();

    const std::string& getParameterId() const noexcept { return parameterId; }
    int getType() const noexcept { return type; }

private:
    std::shared_ptr<Processor> processor;
    std::string parameterId;
    int type = unknownType;

    JUCE_DECLARE_NON_COPYABLE (ProcessorParameterBinding)
};

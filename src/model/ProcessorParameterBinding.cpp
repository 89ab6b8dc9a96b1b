/*
 * Works out a parameter's kind once, at construction, then converts the stored value to that kind
 * and stores it atomically in the live parameter. The id and kind found at construction steer each
 * later write, which a change of the node's value sets off. Without a processor or a known kind,
 * writes are skipped.
 */
#include "model/ProcessorParameterBinding.h"

#include "core/ModelIDs.h"

ProcessorParameterBinding::ProcessorParameterBinding (const juce::ValueTree& node,
                                                      std::shared_ptr<Processor> processorToUse,
                                                      std::shared_ptr<ProcessorParameter> parameter)
    : PropertyOwner (IDs::SIGNALPROCESSORPARAMETER),
      processor (std::move (processorToUse))
{
    // With either one missing, nothing is declared and the kind stays unknown, yet the node is
    // still bound below.
    if (processor != nullptr && parameter != nullptr)
    {
        juce::var defaultValue = 0.0;

        if (auto* floatParameter = dynamic_cast<FloatProcessorParameter*> (parameter.get()))
        {
            type = floatType;
            defaultValue = (double) floatParameter->defaultValue;
        }
        else if (auto* intParameter = dynamic_cast<IntProcessorParameter*> (parameter.get()))
        {
            type = intType;
            defaultValue = intParameter->defaultValue;
        }
        else if (auto* boolParameter = dynamic_cast<BoolProcessorParameter*> (parameter.get()))
        {
            type = boolType;
            defaultValue = boolParameter->defaultValue;
        }

        parameterId = parameter->id;
        declareProperty (IDs::ParameterID, juce::String::fromUTF8 (parameter->id.c_str()));
        declareProperty (IDs::Value, defaultValue);
        declareProperty (IDs::Name, juce::String::fromUTF8 (parameter->name.c_str()));
        declareProperty (IDs::Type, type);
    }

    // Comes last because binding writes the value into the parameter, which needs the id and kind
    // set above.
    setTree (node);
}

void ProcessorParameterBinding::valueTreePropertyChanged (juce::ValueTree& changedTree,
                                                          const juce::Identifier& property)
{
    // The node itself is compared, since a tree listener also hears changes in nodes below its
    // own.
    if (changedTree == tree && property == IDs::Value)
        applyValueToParameter();
}

void ProcessorParameterBinding::applyValueToParameter()
{
    if (processor == nullptr || type == unknownType)
        return;

    // Looked up by id for each write; an id that is not in the map is passed over.
    auto found = processor->parameters.find (parameterId);

    if (found == processor->parameters.end())
        return;

    const auto value = getProperty (IDs::Value);
    auto* parameter = found->second.get();

    switch (type)
    {
        case floatType:
            if (auto* p = dynamic_cast<FloatProcessorParameter*> (parameter))
                p->value.store ((float) (double) value);
            break;

        case intType:
            // The conversion drops a fraction: a stored 2.7 becomes 2.
            if (auto* p = dynamic_cast<IntProcessorParameter*> (parameter))
                p->value.store ((int) value);
            break;

        case boolType:
            if (auto* p = dynamic_cast<BoolProcessorParameter*> (parameter))
                p->value.store ((bool) value);
            break;

        default: break;
    }
}

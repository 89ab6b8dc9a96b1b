#pragma once

#include <atomic>
#include <string>

/**
    A setting that a processor exposes to the host. The host writes `value` on
    the message thread and the processor reads it on the device thread, both
    atomically. Plug-ins build these classes from this header, so they must
    stay free of anything the host alone defines.
*/
class ProcessorParameter
{
public:
    ProcessorParameter (std::string parameterId, std::string parameterName)
        : id (std::move (parameterId)),
          name (std::move (parameterName))
    {
    }

    virtual ~ProcessorParameter() = default;

    std::string id;
    std::string name;
};

/** What the three kinds share: a default and the live value. */
template <typename ValueType>
class ProcessorParameterWithValue : public ProcessorParameter
{
public:
    ProcessorParameterWithValue (std::string parameterId, std::string parameterName, ValueType defaultValueToUse)
        : ProcessorParameter (std::move (parameterId), std::move (parameterName)),
          defaultValue (defaultValueToUse),
          value (defaultValueToUse)
    {
    }

    ValueType defaultValue;
    std::atomic<ValueType> value;
};

/** A parameter with a float value; stored with `Type` 1. */
class FloatProcessorParameter : public ProcessorParameterWithValue<float>
{
public:
    using ProcessorParameterWithValue::ProcessorParameterWithValue;
};

/** A parameter with an int value; stored with `Type` 2. */
class IntProcessorParameter : public ProcessorParameterWithValue<int>
{
public:
    using ProcessorParameterWithValue::ProcessorParameterWithValue;
};

/** A parameter with a bool value; stored with `Type` 3. */
class BoolProcessorParameter : public ProcessorParameterWithValue<bool>
{
public:
    using ProcessorParameterWithValue::ProcessorParameterWithValue;
};

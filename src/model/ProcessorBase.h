#pragma once

#include "model/ProcessorParameter.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

/**
    What the host reaches of every processor without calling it: the callback
    through which the processor sends values out, and its parameters.
*/
class ProcessorBase
{
public:
    virtual ~ProcessorBase() = default;

    /** Sends a value out of output outputIndex (from 0); installed by the host, empty until then. */
    std::function<void (int outputIndex, float value)> outputCallback;

    /** The processor's parameters by id; filled by createParameters. */
    std::unordered_map<std::string, std::shared_ptr<ProcessorParameter>> parameters;
};

#pragma once

#include "model/ProcessorBase.h"

#include <string>

/**
    The code of a signal processor, built in or loaded from a plug-in.

    A plug-in is a shared library that exports, unmangled, the function
    "createProcessor" (see CreateProcessorFunction), which returns a new object
    of a class derived from this one; the host owns it and deletes it through
    the virtual destructor. The host calls the object directly, so a plug-in is
    built from these headers with the host's compiler and standard library.
*/
class Processor : public ProcessorBase
{
public:
    /** Unique name: the key of the registry and the `ProcessorId` stored in projects. */
    virtual std::string getName() const = 0;

    /** One line shown in the processor menu. */
    virtual std::string getDescription() const = 0;

    virtual int getNumInputs() const = 0;
    virtual int getNumOutputs() const = 0;

    /** Fills `parameters`; called once by the host after the ports are made. */
    virtual void createParameters() = 0;

    /** A value arrived on input inputIndex (from 0). Runs on the device thread: no allocation, no locks. */
    virtual void process (int inputIndex, float value) = 0;
};

extern "C"
{
    /** The plug-in's entry point, exported as "createProcessor"; null means it offers no processor. */
    using CreateProcessorFunction = Processor* (*) ();
}

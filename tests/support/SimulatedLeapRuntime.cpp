/*
 * Reaches one shared library by two routes: LeapRuntime opens it for the engine under test, and
 * dlopen gives the handle for the functions that script it. Because both routes lead to the same
 * loaded library, events pushed through control act on the runtime the engine talks to.
 * Construction throws unless both loads and every lookup succeed.
 */
#include "support/SimulatedLeapRuntime.h"

#include <dlfcn.h>

#include <stdexcept>

SimulatedLeapRuntime::SimulatedLeapRuntime()
{
    const juce::File library (KORVEL_SIMULATED_LEAPC);
    runtime = LeapRuntime::openLibrary (library);

    // The same library again, for its own calls: the loader hands back the one already loaded.
    controlHandle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (runtime == nullptr || controlHandle == nullptr)
        throw std::runtime_error ("The simulated hand-tracking runtime could not be loaded");

    const auto bind = [this] (auto& function, const char* name)
    {
        // dlsym returns an untyped pointer. The cast takes its type from the Control field, so
        // each signature follows the simulation's own header.
        function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (controlHandle, name));

        if (function == nullptr)
            throw std::runtime_error (std::string ("The simulated runtime lacks ") + name);
    };

    bind (control.reset, "KorvelLeapSim_reset");
    bind (control.pushConnection, "KorvelLeapSim_pushConnection");
    bind (control.pushDevice, "KorvelLeapSim_pushDevice");
    bind (control.pushDeviceLost, "KorvelLeapSim_pushDeviceLost");
    bind (control.pushDeviceFailure, "KorvelLeapSim_pushDeviceFailure");
    bind (control.pushTracking, "KorvelLeapSim_pushTracking");
    bind (control.pushImage, "KorvelLeapSim_pushImage");
    bind (control.pushLog, "KorvelLeapSim_pushLog");
    bind (control.pushLogEvents, "KorvelLeapSim_pushLogEvents");
    bind (control.pushPolicy, "KorvelLeapSim_pushPolicy");
    bind (control.pushConfigChange, "KorvelLeapSim_pushConfigChange");
    bind (control.pushConfigResponse, "KorvelLeapSim_pushConfigResponse");
    bind (control.pushBare, "KorvelLeapSim_pushBare");
    bind (control.setDeviceFailures, "KorvelLeapSim_setDeviceFailures");
    bind (control.waitIdle, "KorvelLeapSim_waitIdle");
    bind (control.callLog, "KorvelLeapSim_callLog");
    bind (control.serial, "KorvelLeapSim_serial");

    // Comes last because it calls through a pointer bound above.
    control.reset (1);
}

SimulatedLeapRuntime::~SimulatedLeapRuntime()
{
    // The runtime goes first, while controlHandle still keeps the library loaded.
    runtime.reset();

    if (controlHandle != nullptr)
        dlclose (controlHandle);
}

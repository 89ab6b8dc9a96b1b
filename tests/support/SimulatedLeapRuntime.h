#pragma once

#include "platform/LeapRuntime.h"
#include "support/leapsim/SimulatedLeapControl.h"
#include "support/leapsim/SyntheticHands.h"

#include <memory>
#include <string>
#include <vector>

/**
    The simulated hand-tracking runtime, loaded from its libLeapC.so through
    the program's own loader, for the test to hand to its engine as the
    runtime the engine's connection uses; its events are scripted. Make it
    before that engine and destroy it after.
*/
class SimulatedLeapRuntime
{
public:
    SimulatedLeapRuntime();
    ~SimulatedLeapRuntime();

    bool isLoaded() const noexcept { return runtime != nullptr; }

    LeapRuntime* getRuntime() const noexcept { return runtime.get(); }

    void connect (bool connected = true) { control.pushConnection (connected ? 1 : 0); }
    void sendHands (const std::vector<leapsim::HandPose>& hands)
    {
        control.pushTracking (hands.data(), (std::uint32_t) hands.size());
    }
    void sendHand (const leapsim::HandPose& hand) { sendHands ({ hand }); }

    /** Returns once the connection's thread has handled every event sent. */
    bool settle (int timeoutMs = 5000) { return control.waitIdle (timeoutMs) != 0; }

    /** The runtime calls received since the start, one a line. */
    std::string getCalls() const { return control.callLog(); }

    /** The simulation's own calls, for what the shortcuts above do not cover. */
    struct Control
    {
        decltype (&KorvelLeapSim_reset) reset = nullptr;
        decltype (&KorvelLeapSim_pushConnection) pushConnection = nullptr;
        decltype (&KorvelLeapSim_pushDevice) pushDevice = nullptr;
        decltype (&KorvelLeapSim_pushDeviceLost) pushDeviceLost = nullptr;
        decltype (&KorvelLeapSim_pushDeviceFailure) pushDeviceFailure = nullptr;
        decltype (&KorvelLeapSim_pushTracking) pushTracking = nullptr;
        decltype (&KorvelLeapSim_pushImage) pushImage = nullptr;
        decltype (&KorvelLeapSim_pushLog) pushLog = nullptr;
        decltype (&KorvelLeapSim_pushLogEvents) pushLogEvents = nullptr;
        decltype (&KorvelLeapSim_pushPolicy) pushPolicy = nullptr;
        decltype (&KorvelLeapSim_pushConfigChange) pushConfigChange = nullptr;
        decltype (&KorvelLeapSim_pushConfigResponse) pushConfigResponse = nullptr;
        decltype (&KorvelLeapSim_pushBare) pushBare = nullptr;
        decltype (&KorvelLeapSim_setDeviceFailures) setDeviceFailures = nullptr;
        decltype (&KorvelLeapSim_waitIdle) waitIdle = nullptr;
        decltype (&KorvelLeapSim_callLog) callLog = nullptr;
        decltype (&KorvelLeapSim_serial) serial = nullptr;
    };

    Control control;

private:
    std::unique_ptr<LeapRuntime> runtime;
    void* controlHandle = nullptr;
};

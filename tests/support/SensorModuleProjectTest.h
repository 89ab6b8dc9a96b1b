#pragma once

#include "devices/gloves/GloveKinds.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"
#include "outputs/MidiOutputManager.h"
#include "support/ArrangementManagerTest.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/MessageLoop.h"
#include "support/MidiOutputTest.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/sensorlink/SimulatedModule.h"
#include "support/sensorlink/Waiting.h"

#include "sensorlink/timing.h"

/**
    A loaded project driven by the real sensor connection library and a
    simulated module: the module announces itself on a loopback port of the
    test's own (standing in for 10000, which other programs on the machine may
    hold); notes go to the program's virtual port. The program's timers run on
    the test clock; the library and the simulator in real time, which the test
    waits for.
*/
class SensorModuleProjectTest : public ArrangementManagerTest
{
protected:
    SensorModuleProjectTest() { platformSeams.set<VirtualMidiDriver> (&driver).set<MidiOutputPorts> (&hardware); }

    using Simulator = sensorlink_test::SimulatedModule;
    using Bytes = std::vector<juce::uint8>;

    void SetUp() override
    {
        timing.announcementPort = sensorlink_test::freeUdpPort();
        timing.announcementExpiry = std::chrono::milliseconds (300);
        scopedTiming = std::make_unique<sensorlib::ScopedTiming> (timing);

        ArrangementManagerTest::SetUp();
        testing_support::openSteppedVirtualPort (*engine);
        registerGloveKinds (engine->devices());
    }

    void TearDown() override
    {
        retireNow();
        testing_support::closeSteppedMidiOutput();
        releaseDevices();
        simulator.reset();
        ArrangementManagerTest::TearDown(); // the engine goes, with the discovery
        scopedTiming.reset();
    }

    /** Lets go of the test's references to the project's devices. */
    virtual void releaseDevices() {}

    /** Lets the program's time pass in steps until the condition holds, waiting for the real threads. */
    bool advanceUntil (const std::function<bool()>& condition, int stepMs = 50)
    {
        return testing_support::runMessageLoopUntil (
            [&]
            {
                advance (stepMs);
                settle();
                return condition();
            },
            10000);
    }

    bool listedOnTheNetwork (const juce::String& serialNumber)
    {
        return engine->service<SensorModuleDeviceManager>().getDevice (serialNumber, DiscoveredDevice::udp) != nullptr;
    }

    bool midiSent (const Bytes& message)
    {
        engine->midiOutputs().processDueMessages();

        for (auto& sent : driver.getSentBytes())
            if (sent == message)
                return true;

        return false;
    }

    sensorlib::Timing timing;
    std::unique_ptr<sensorlib::ScopedTiming> scopedTiming;
    std::uint16_t hostPort = sensorlink_test::freeUdpPort();
    std::unique_ptr<Simulator> simulator;
    RecordingVirtualMidiDriver driver { clock };
    FakeMidiOutputPorts hardware { clock };

    // The serial ports of the machine are left alone: the scanner is played, and lists nothing.
    FakeSensorLinkLibrary library { { false, true, false } };
};

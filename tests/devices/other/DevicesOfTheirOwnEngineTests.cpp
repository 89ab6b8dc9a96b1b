#include "core/Engine.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/other/LeapMotion.h"
#include "devices/other/LeapMotionAPI.h"
#include "devices/other/Microbit.h"
#include "devices/other/MicrobitManager.h"
#include "devices/other/MidiInterface.h"
#include "devices/other/PhoneController.h"
#include "devices/ring/HaloRing.h"
#include "devices/ring/HaloRingDiscoverer.h"
#include "engine/KorvelEngine.h"
#include "support/FakeMidiInputPorts.h"
#include "support/InstalledRing.h"
#include "support/MessageLoop.h"
#include "support/RecordingDeviceUserInterface.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** An engine with the doubles of the program's windows, MIDI inputs and Bluetooth stack that it was handed. */
struct EngineWithDoubles
{
    explicit EngineWithDoubles (int phonePort)
    {
        Engine::Options options { .runsDeviceThread = false, .startsMidiSenderThreads = false };
        options.phones = { 0x7f000001, { phonePort, 0, -1 } }; // no call-out leaves the machine
        inputs = std::make_unique<FakeMidiInputPorts>();
        inputs->plug ("Keys");
        ring = std::make_unique<InstalledRing>();
        engine = std::make_unique<KorvelEngine> (
            options, PlatformSeams().set<MidiInputPorts> (inputs.get()).set<BleStack> (&ring->stack));

        windows = std::make_unique<RecordingDeviceUserInterface>();
        windowsProvided = engine->provide<DeviceUserInterface> (*windows);
    }

    // The engine goes first (once the windows have left it): its ring discovery still uses the stack's double.
    ~EngineWithDoubles()
    {
        windowsProvided.release();
        engine = nullptr;
    }

    DeviceManager& devices() { return engine->devices(); }

    std::unique_ptr<KorvelEngine> engine;
    std::unique_ptr<RecordingDeviceUserInterface> windows;
    EngineRegistration windowsProvided;
    std::unique_ptr<FakeMidiInputPorts> inputs;
    std::unique_ptr<InstalledRing> ring;
};

juce::ValueTree deviceNode (const juce::Identifier& type)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, type.toString(), nullptr);
    return node;
}
} // namespace

// A device made by an engine that is not the one running (the running one made later, as a test of the whole
// program does inside its own) uses its own engine's services and doubles, never those of the running engine.
TEST (DevicesOfTheirOwnEngine, UseTheServicesWindowsAndPortsOfTheEngineWhoseManagerMadeThem)
{
    EngineWithDoubles own (24986);
    EngineWithDoubles running (24987); // the running engine from here on

    auto& devices = own.devices();
    auto midiNode = deviceNode (IDs::MidiInterfaceDevice);
    midiNode.setProperty (IDs::MidiDeviceName, "Keys", nullptr);

    auto phone = PhoneController::create (devices, deviceNode (IDs::SondiDevice));
    auto microbit = Microbit::create (devices, deviceNode (IDs::MicrobitDevice));
    auto handTracker = LeapMotion::create (devices, deviceNode (IDs::LeapMotionDevice));
    auto haloRing = HaloRing::create (devices, deviceNode (IDs::HaloRingDevice));
    auto midi = MidiInterface::create (devices, midiNode);

    // Only the finders of the devices' own engine were started by them.
    EXPECT_TRUE (own.engine->service<PhoneDiscoverer>().isStarted());
    EXPECT_TRUE (own.engine->service<LeapMotionAPI>().isStarted());
    EXPECT_TRUE (own.engine->service<HaloRingDiscoverer>().isStarted());
    EXPECT_FALSE (running.engine->service<PhoneDiscoverer>().isStarted());
    EXPECT_FALSE (running.engine->service<LeapMotionAPI>().isStarted());
    EXPECT_FALSE (running.engine->service<HaloRingDiscoverer>().isStarted());
    EXPECT_NE (own.engine->find<MicrobitManager>(), running.engine->find<MicrobitManager>());

    // The phone's three feedback editors, the micro:bit's and the ring's "Set Forwards" and the ring's LEDs.
    EXPECT_EQ (own.windows->editors.size(), 6u);
    EXPECT_TRUE (running.windows->editors.empty());

    EXPECT_EQ (own.inputs->getNumOpens ("Keys"), 1);
    EXPECT_EQ (running.inputs->getNumOpens ("Keys"), 0);

    phone = nullptr;
    microbit = nullptr;
    handTracker = nullptr;
    haloRing = nullptr;
    midi = nullptr;
    testing_support::pumpMessages();
}

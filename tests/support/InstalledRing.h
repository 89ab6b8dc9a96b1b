#pragma once

#include "devices/ring/HaloRing.h"
#include "support/HandedToEngine.h"
#include "support/MessageLoop.h"
#include "support/SimulatedRing.h"

/**
    A simulated ring on the Bluetooth LE stack's double, installed as the
    stack the program's adapter uses, for tests of the ring device. The ring
    discoverer made meanwhile goes with its engine, which the test ends first.
*/
class InstalledRing
{
public:
    explicit InstalledRing (SimulatedRing::Setup setup = {}) : ring (stack, std::move (setup))
    {
        testing_support::handToEngine<BleStack> (&stack);
    }

    ~InstalledRing()
    {
        settle();
        testing_support::takeFromEngines<BleStack> (&stack);
    }

    /** Lets the stack's threads and the message loop run until neither has anything left. */
    void settle()
    {
        do
            stack.waitUntilIdle();
        while (testing_support::pumpMessages() > 0);
    }

    /** The ring advertises, and the device connects to it from the discoverer's list, as the window would. */
    void connect (HaloRing& device)
    {
        settle();
        ring.advertise();
        settle();

        if (auto* discoverer = device.getDeviceManager().getEngine().find<HaloRingDiscoverer>())
            device.connectToDevice (discoverer->getDevice (ring.getAddressText(), DiscoveredDevice::bluetooth));

        settle();
    }

    FakeBleStack stack;
    SimulatedRing ring;
};

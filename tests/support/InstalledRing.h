#pragma once

#include "devices/ring/HaloRing.h"
#include "support/MessageLoop.h"
#include "support/SimulatedRing.h"

/**
    A simulated ring on the Bluetooth LE stack's double, for tests of the ring
    device: the test hands the stack to its engine's seams, as the stack the
    engine's adapter uses. The ring discoverer made meanwhile goes with its
    engine, which the test ends first.
*/
class InstalledRing
{
public:
    explicit InstalledRing (SimulatedRing::Setup setup = {}) : ring (stack, std::move (setup)) {}

    ~InstalledRing() { settle(); }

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

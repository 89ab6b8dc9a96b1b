#pragma once

#include "devices/gloves/DuverGlove.h"
#include "devices/gloves/DuverGloveDeviceManager.h"
#include "support/FakeNetworkInterfaces.h"
#include "support/GloveTest.h"
#include "support/PseudoTerminal.h"
#include "support/SimulatedDuverGlove.h"
#include "support/TemporaryFolder.h"

/**
    GloveTest for the 2019 glove: the machine has the adapters 127.0.0.1 and
    127.0.0.2 (so that broadcasts stay on loopback), discovery and the glove's
    stream use free ports, and simulated gloves are made to match.
*/
class DuverGloveTest : public GloveTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<DuverGlove> addDuverGlove (int hand = 0);

    /** Options for a simulated glove that speaks to this fixture's ports. */
    SimulatedDuverGlove::Options gloveOptions (bool usb = false) const;

    /** Options for the k-th board plugged in on USB: a left glove when k is even, serial number SN00000k, named so its
     * messages tell. */
    SimulatedDuverGlove::Options numberedBoardOptions (std::size_t k) const;

    /** Makes the engine see exactly these serial devices from now on. */
    void presentSerialDevices (std::vector<std::string> names);

    /** A name the serial-port filter takes (ttyUSB0, ...) in a temporary folder, leading to the pseudo-terminal. */
    std::string linkSerialPort (const std::string& linkName, const std::string& target);

    /** Runs the discovery's broadcast rounds and waits until it lists the serial number. */
    std::shared_ptr<DiscoveredDevice> discover (const juce::String& serial, int kind);

    /** A loaded machine may answer later than a glove does: every attempt waits 5 s, for tests that count what was
     * sent and so expect each message to go once. */
    void answerPatiently() { engine->getOptions().duverAttemptTimeoutMs = 5000; }

    /** Runs the message loop until the glove's connection state is the given one. */
    bool waitForState (DuverGlove& glove, int state, int timeoutMs = 20000);

    /** The engine's finder of 2019 gloves, started. */
    DuverGloveDeviceManager& discovery()
    {
        auto& made = engine->service<DuverGloveDeviceManager>();
        made.start();
        return made;
    }

    FakeNetworkInterfaces machine;
    std::unique_ptr<ScopedSerialDevices> serialDevices; // the system's own until the test presents some
    int streamPort = 0; // where the glove at 127.0.0.1 sends (the one at 127.0.0.2: the next)
    DuverGloveDeviceManager::Ports ports;
    testing_support::TemporaryFolder links;
};

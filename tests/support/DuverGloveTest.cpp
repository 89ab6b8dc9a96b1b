#include "support/DuverGloveTest.h"

#include "support/DuverBoardPeer.h"
#include "support/MessageLoop.h"

#include <unistd.h>

void DuverGloveTest::SetUp()
{
    platformSeams.set<NetworkInterfaceList> (&machine);
    GloveTest::SetUp();
    DuverGlove::registerKind (engine->devices());
    engine->getOptions().serialOpenTimeoutMs = 5000; // a busy machine may not run the port's thread within 100 ms

    machine.add ("lo", "127.0.0.1");
    machine.add ("sim0", "127.0.0.2");

    ports.ahoy = findFreeUdpPort();
    ports.answers = findFreeUdpPort();
    streamPort = findFreeUdpPort (1); // and the next, for a left glove at 127.0.0.2
    engine->getOptions().duverGloves.ports = { ports.ahoy, ports.answers, streamPort - 1 };
}

void DuverGloveTest::TearDown()
{
    if (engine != nullptr) // a test may have ended it, for its serial devices to go after the probes
        settle();

    GloveTest::TearDown(); // the engine goes, with the discovery, and its options
}

std::shared_ptr<DuverGlove> DuverGloveTest::addDuverGlove (int hand)
{
    return std::dynamic_pointer_cast<DuverGlove> (
        manager().createDevice (TestGlove::makeNode (IDs::DuverGloveDevice, hand)));
}

SimulatedDuverGlove::Options DuverGloveTest::gloveOptions (bool usb) const
{
    SimulatedDuverGlove::Options options;
    options.usb = usb;
    options.ahoyPort = ports.ahoy;
    options.answerPort = ports.answers;
    options.receivePortBase = streamPort - 1;
    return options;
}

SimulatedDuverGlove::Options DuverGloveTest::numberedBoardOptions (std::size_t k) const
{
    const std::string serial = "SN00000" + std::to_string (k);
    auto options = gloveOptions (true);
    options.left = k % 2 == 0;
    options.name = std::string (options.left ? "Ondo Glove (Left)" : "Ondo Glove (Right)") + " - " + serial;
    options.identity["/serialnumber"] = serial;
    options.accessPointSsid = "Ondo Glove " + serial;
    return options;
}

void DuverGloveTest::presentSerialDevices (std::vector<std::string> names)
{
    // The new list is in the engine's seams before the old one goes: a probe meanwhile reads one or the other.
    auto next = std::make_unique<ScopedSerialDevices> (std::move (names));
    platformSeams.set<SerialDeviceList> (next.get());
    engine->changePlatformSeams().set<SerialDeviceList> (next.get());
    serialDevices = std::move (next);
}

std::string DuverGloveTest::linkSerialPort (const std::string& linkName, const std::string& target)
{
    const auto link = links.getChildFile (linkName).getFullPathName().toStdString();
    EXPECT_EQ (::symlink (target.c_str(), link.c_str()), 0);
    return link;
}

std::shared_ptr<DiscoveredDevice> DuverGloveTest::discover (const juce::String& serial, int kind)
{
    auto& d = discovery();
    std::shared_ptr<DiscoveredDevice> found;

    testing_support::runMessageLoopUntil (
        [&]
        {
            // Each step lets the next broadcast round or probe fall due.
            advance (DuverGloveDeviceManager::probeSpacingMs);
            found = d.getDevice (serial, kind);
            return found != nullptr;
        },
        20000);

    return found;
}

bool DuverGloveTest::waitForState (DuverGlove& glove, int state, int timeoutMs)
{
    return testing_support::runMessageLoopUntil (
        [&]
        {
            settle();
            return (int) glove.getConnectionStateValue().getValue() == state && ! glove.isConnectInProgress();
        },
        timeoutMs);
}

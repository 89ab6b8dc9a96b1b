// Devices that cannot be reached, in the built program: a port another program
// holds and a peer that goes away and comes back. The program must say why on
// screen, not only on its error stream, and connect by itself once it can.

#include "OwnXServer.h"
#include "PerformerSession.h"
#include "support/HeldUdpPort.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace
{
class LostDevice : public PerformerSession
{
protected:
    LostDevice() : PerformerSession (true, { "EnableSensorModuleDevice", "EnableXsensSuitDevice" }) {}

    juce::String screenshotFolder() const override
    {
        return juce::String ("lost-devices/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    /** The project with one IMU Module connected before over the network, under this serial number. */
    juce::File writeModuleProject (const juce::String& serial)
    {
        const auto stored = juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects/SensorModule.korvel");
        const auto project = user.home.getChildFile ("Module.korvel");
        project.replaceWithText (stored.loadFileAsString().replace ("IMU-0001", serial));
        return project;
    }
};
} // namespace

TEST_F (LostDevice, TheProjectsModuleConnectsByItselfOnceTheHeldAnnouncementPortIsFreeAndTheTileSaysWhyMeanwhile)
{
    // Another program holds the port the modules announce themselves on (this user's own in place of 10000).
    auto holder = std::make_unique<HeldUdpPort> (user.announcementPort);
    ASSERT_TRUE (holder->isHeld()) << "the test could not hold the announcement port";

    const auto serial = "IMU-" + std::to_string (getpid());
    PeerProcess module ({ KORVEL_SENSORLINK_SIM, "--udp", "0", "--announce", std::to_string (user.announcementPort),
                          "--rate", "50", "--name", "IMU Module " + std::to_string (getpid()), "--sn", serial });
    ASSERT_TRUE (module.readLine (10000).has_value()) << "the simulated module did not start";

    programArguments = { writeModuleProject (serial).getFullPathName().toStdString() };
    startProgram();
    findMainWindow();

    // The project's own attempt to connect ends without the module; it is tried again, but not connected.
    ASSERT_GE (waitForTile (Link::disconnected, 15000), 0) << "the module's tile never showed it disconnected";
    EXPECT_LT (waitForTile (Link::connected, 4000), 0) << "connected with the announcement port held";
    shoot ("port-held");

    // The connect button says why, pointing at itself, rather than doing nothing.
    const auto reason = opens ([&] { x->click (at (connectButton.x, connectButton.y)); }, "the reason");
    ASSERT_NE (reason.id, 0u) << "the connect button showed no reason";
    EXPECT_GT (reason.bounds.getWidth(), 100) << "too narrow for a sentence";
    shoot ("reason");
    x->pressKey ("Escape");
    x->waitForWindowToClose (reason, 3000);

    // Not connected while the port stays held, past the program's tries.
    EXPECT_LT (waitForTile (Link::connected, 5000), 0) << "connected with the announcement port held";

    // The port freed: connected with no click.
    holder.reset();
    const auto greenAfter = waitForTile (Link::connected, 20000);
    shoot ("port-freed");
    ASSERT_GE (greenAfter, 0) << "the module was not connected by itself once the port was free";
    std::cout << "Announcement port freed: the module connected after " << greenAfter << " ms" << std::endl;
}

TEST_F (LostDevice, TheSuitComesBackWhenItsStreamingSoftwareRestartsAndIsNotShownConnectedMeanwhile)
{
    // The streaming software on 127.0.0.1, on a handshake port of this test's own that it keeps when restarted.
    const auto handshakePort = std::to_string (unusedLoopbackUdpPort());
    const auto basePort = unusedLoopbackUdpPort();
    extraEnvironment.push_back ("KORVEL_SUIT_HANDSHAKE_DOUBLE=127.0.0.1:" + handshakePort + ":" +
                                std::to_string (basePort));

    auto streamer = std::make_unique<PeerProcess> (std::vector<std::string> { KORVEL_SUIT_STREAMER, handshakePort });
    ASSERT_TRUE (streamer->readLine (10000).has_value()) << "the streamer did not start";

    startOnNewProject();
    addDevice (MenuEntry::xsensSuit);
    ASSERT_TRUE (connectFromTile ([&] { return waitForTileConnected (5000); })) << "the suit did not connect";
    shoot ("streaming");

    // The streaming software ends: the tile no longer shows the suit connected.
    streamer.reset();
    const auto notGreenAfter = waitForTile (Link::connected, 10000, true);
    shoot ("streamer-ended");
    ASSERT_GE (notGreenAfter, 0) << "the tile stayed green with nothing arriving";

    // Started again on its port: the suit asks again and is back with no click.
    streamer = std::make_unique<PeerProcess> (std::vector<std::string> { KORVEL_SUIT_STREAMER, handshakePort });
    ASSERT_TRUE (streamer->readLine (10000).has_value()) << "the streamer did not start again";
    const auto greenAfter = waitForTile (Link::connected, 15000);
    shoot ("streamer-restarted");
    ASSERT_GE (greenAfter, 0) << "the suit was not connected again by itself";
    std::cout << "Streamer ended: not green after " << notGreenAfter << " ms; started again: green after " << greenAfter
              << " ms" << std::endl;
}

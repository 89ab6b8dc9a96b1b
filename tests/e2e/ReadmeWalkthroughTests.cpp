// The README's device walkthroughs, followed step by step as they stand, on the
// built program: each simulator started by its script, the settings file
// changed as the README says, the device added, connected and mapped with the
// mouse and the keyboard. Then each simulator is ended and started again, and
// the tile's link state must agree with what comes through within ten seconds.

#include "PerformerSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
class ReadmeWalkthrough : public PerformerSession
{
protected:
    juce::String screenshotFolder() const override
    {
        return juce::String ("walkthrough/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    static juce::File sourceRoot()
    {
        return juce::File (KORVEL_TEST_DATA_DIR).getParentDirectory().getParentDirectory();
    }

    /** Runs one of the README's scripts with the test's additions to its arguments, from this build. */
    static std::unique_ptr<PeerProcess> runScript (const std::string& name, const std::vector<std::string>& extra)
    {
        std::vector<std::string> command {
            sourceRoot().getChildFile ("scripts").getChildFile (name).getFullPathName().toStdString()
        };
        command.insert (command.end(), extra.begin(), extra.end());
        const auto build = juce::File (KORVEL_TEST_BINARY_DIR).getParentDirectory().getFullPathName().toStdString();
        return std::make_unique<PeerProcess> (command, std::vector<std::string> { "KORVEL_BUILD_DIR=" + build });
    }

    /**
        The kinds switched on as the README says: after an earlier start the
        settings file holds their lines with val="0"; with the program closed,
        each 0 becomes 1.
    */
    void switchOnTheThreeKinds()
    {
        startOnNewProject();
        x->pressKey ("ctrl+q");
        ASSERT_TRUE (korvel->waitForExit (15000)) << "the program did not quit";

        const auto file = user.home.getChildFile (".config/Korvel/Korvel.settings");
        auto text = file.loadFileAsString();

        for (auto* key : { "EnableSensorModuleDevice", "EnableIMUMocapDevice", "EnableXsensSuitDevice" })
        {
            const auto line = juce::String ("<VALUE name=\"") + key + "\" val=\"0\"/>";
            ASSERT_TRUE (text.contains (line)) << "the settings file holds " << line << ":\n" << text;
            text = text.replace (line, line.replace ("val=\"0\"", "val=\"1\""));
        }

        ASSERT_TRUE (file.replaceWithText (text));
    }

    /** Maps one input by hand: its set's row and its row in the input browser, a MIDI output, the patch cord. */
    void mapInput (int setRow, int inputRow, MidiKind kind, int channel, int number)
    {
        showInputGroup (setRow);
        dragInputOntoCanvas (inputRow);
        addMidiOutput (kind, channel, number);
        drawCord();
    }

    /** Whether a controller of this channel and number came within the time. */
    bool controllerArrives (std::uint8_t status, std::uint8_t number, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
            if (auto m = midi.read (100); m && m->bytes.size() == 3 && m->bytes[0] == status && m->bytes[1] == number)
                return true;

        return false;
    }

    /** The values of the controllers that come within the time. */
    std::vector<int> controllerValues (std::uint8_t status, std::uint8_t number, int timeoutMs)
    {
        std::vector<int> values;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
            if (auto m = midi.read (100); m && m->bytes.size() == 3 && m->bytes[0] == status && m->bytes[1] == number)
                values.push_back (m->bytes[2]);

        return values;
    }

    static constexpr int agreeWithinMs = 10000;

    /** The connect buttons of the first two tiles, and of the third with the devices panel scrolled down. */
    const Point rightTile = connectButton, leftTile { 322, 149 }, thirdTile { 158, 168 };
};
} // namespace

TEST_F (ReadmeWalkthrough, AnImuModule)
{
    // 1. Switch the IMU Module on.
    ASSERT_NO_FATAL_FAILURE (switchOnTheThreeKinds());

    // 2. The simulator, by its script; a serial number of its own, so that no other module on the machine is taken
    // for it. It stamps its presses, so that the test knows when one went out. It announces itself to this user's
    // own port instead of 10000, where the program listens in these tests, so that runs side by side keep apart.
    const auto serial = "IMU-" + std::to_string (getpid());
    const auto port = std::to_string (user.announcementPort);
    const std::vector<std::string> simulatorArguments { "--sn", serial, "--stamp", "--announce", port };
    auto module = runScript ("run-simulated-module", simulatorArguments);
    const auto said = module->readLine (60000);
    ASSERT_TRUE (said.has_value()) << "the simulated module did not start";
    EXPECT_NE (said->find ("announces itself to UDP port " + port), std::string::npos) << *said;

    // 3. Korvel; "+" > "IMU Module".
    startOnNewProject();
    addDevice (MenuEntry::imuModule);

    // 4. The tile's connect button, the module in the connection window, "Connect": green.
    ASSERT_TRUE (connectThroughWindow ([&] { return waitForTileConnected (8000); }))
        << "the module was not connected from its tile";

    // 5. "Buttons" > "Button A Down" onto the canvas, a MIDI output of "Note On", channel 1, note 65, the cord.
    mapInput (3, 1, MidiKind::note, 1, 65);

    // 6. Enter presses button A (or, pressed, releases it): note 65 on channel 1.
    const std::vector<std::uint8_t> note65 { 0x90, 65, 127 };
    const auto pressUntilTheNote = [&] (int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            if (! module->writeLine (""))
                return false;

            module->readLine (5000); // "sent ...": the press went out

            if (midi.waitFor (note65, 1000, false))
                return true;
        }

        return false;
    };

    ASSERT_TRUE (pressUntilTheNote (30000)) << "no note from the module's button A";
    shoot ("played");

    // 7. The simulator ended: red within ten seconds. Started again: green within ten seconds, and Enter plays.
    module.reset();
    const auto redAfter = waitForTile (Link::disconnected, agreeWithinMs);
    shoot ("simulator-ended");
    ASSERT_GE (redAfter, 0) << "the tile stayed green with the module gone";

    module = runScript ("run-simulated-module", simulatorArguments);
    ASSERT_TRUE (module->readLine (60000).has_value()) << "the simulated module did not start again";
    const auto greenAfter = waitForTile (Link::connected, agreeWithinMs);
    shoot ("simulator-restarted");
    ASSERT_GE (greenAfter, 0) << "the module was not connected again by itself";
    midi.drain();
    EXPECT_TRUE (pressUntilTheNote (agreeWithinMs)) << "the module reconnected, but its button plays nothing";
    std::cout << "Module ended: red after " << redAfter << " ms; started again: green after " << greenAfter << " ms"
              << std::endl;
}

TEST_F (ReadmeWalkthrough, TheSondiPhoneApp)
{
    // 1. The simulator, by its script; an id of its own, so that no other simulated phone on the machine is taken
    // for it.
    const std::vector<std::string> simulatorArguments { "--id", "sim-phone-" + std::to_string (getpid()) };
    auto phone = runScript ("run-simulated-phone", simulatorArguments);
    ASSERT_TRUE (phone->readLine (60000).has_value()) << "the simulated phone app did not start";

    // 2. Korvel; "+" > "Sondi". Its call-out goes to the app's port on 127.0.0.1 instead of to the broadcast address
    // of each network, as in every test: nothing leaves the machine.
    extraEnvironment.push_back ("KORVEL_PHONE_DISCOVERY_DOUBLE=127.0.0.1:24990:24991");
    startOnNewProject();
    addDevice (MenuEntry::sondi);

    // 3. The tile's connect button, "Simulated Phone", "Connect": green.
    ASSERT_TRUE (connectThroughWindow ([&] { return waitForTileConnected (8000); }))
        << "the phone was not connected from its tile";

    // 4. "Orientation" > "Pitch" onto the canvas, a MIDI output (a controller) on channel 1, number 1, the cord: the
    // controller follows the tilt.
    mapInput (0, 0, MidiKind::controller, 1, 1);
    midi.drain();
    auto values = controllerValues (0xb0, 1, 5000);
    ASSERT_GE (values.size(), 20u) << "no controller from the phone's tilt";
    EXPECT_NE (*std::min_element (values.begin(), values.end()), *std::max_element (values.begin(), values.end()));
    shoot ("tilting");

    // 5. The simulator ended: red once the discovery drops the phone, 10 to 13 s after its last answer (it answered
    // every second), and no controller; on a heavily loaded machine it comes later (16.6 s seen), so the wait is
    // longer than the 13 s. Started again: green, and the controller following the tilt, within ten seconds.
    phone.reset();
    const auto redAfter = waitForTile (Link::disconnected, 25000);
    shoot ("simulator-ended");
    ASSERT_GE (redAfter, 0) << "the tile stayed green with the phone gone";
    EXPECT_GE (redAfter, 8000) << "shown lost before the discovery dropped the phone";
    midi.drain();
    EXPECT_FALSE (controllerArrives (0xb0, 1, 1000)) << "red, but the phone still plays";

    phone = runScript ("run-simulated-phone", simulatorArguments);
    ASSERT_TRUE (phone->readLine (60000).has_value()) << "the simulated phone app did not start again";
    const auto greenAfter = waitForTile (Link::connected, agreeWithinMs);
    shoot ("simulator-restarted");
    ASSERT_GE (greenAfter, 0) << "the tile stayed red with the phone streaming again";
    values = controllerValues (0xb0, 1, 5000);
    EXPECT_GE (values.size(), 20u) << "green, but the phone plays nothing";
    std::cout << "Phone app ended: red after " << redAfter << " ms; started again: green after " << greenAfter << " ms"
              << std::endl;
}

TEST_F (ReadmeWalkthrough, TwoSimulated2019GlovesInTheReadmesOrder)
{
    // 1. The right glove, then the left, by the script, as the README starts them; on ports of this test's own (the
    // README's are 24936, 28537 and 8000), both gloves on the same ones.
    const auto ahoyPort = std::to_string (unusedLoopbackUdpPort());
    const auto answerPort = std::to_string (unusedLoopbackUdpPort());
    const auto portBase = std::to_string (unusedLoopbackUdpPort() - 1); // the glove at 127.0.0.1 streams to base + 1
    const std::vector<std::string> ports {
        "--ahoy-port", ahoyPort, "--answer-port", answerPort, "--port-base", portBase
    };
    auto right = runScript ("run-simulated-2019-glove", ports);
    const auto rightSays = right->readLine (60000);
    ASSERT_TRUE (rightSays.has_value()) << "the simulated right glove did not start";
    auto leftArguments = ports;
    leftArguments.push_back ("--left");
    auto left = runScript ("run-simulated-2019-glove", leftArguments);
    const auto leftSays = left->readLine (60000);
    ASSERT_TRUE (leftSays.has_value()) << "the simulated left glove did not start beside the right one";

    // Each names its hand, serial number and address first, so that the two terminals are told apart.
    for (const auto& [line, words] :
         { std::pair (*rightSays, std::vector<std::string> { "right", "AB12CD34", "127.0.0.1" }),
           std::pair (*leftSays, std::vector<std::string> { "left", "AB12CD35", "127.0.0.2" }) })
        for (const auto& word : words)
            EXPECT_NE (line.find (word), std::string::npos) << line;

    // 2. Korvel started as the script says; "+" > "Ondo Glove (Right)" > "Ondo Glove (2019+)", connect, pick it.
    extraEnvironment.push_back ("KORVEL_DUVER_DISCOVERY_DOUBLE=127.0.0.1:" + ahoyPort + ":" + answerPort + ":" +
                                portBase);
    startOnNewProject();
    addGlove (MenuEntry::gloveRight, glove2019Button);
    ASSERT_TRUE (connectThroughWindow (rightTile, [&] { return waitForTile (rightTile, Link::connected, 15000) >= 0; }))
        << "the right glove was not connected from its tile";
    shoot ("right-connected");

    // 3. A left tile, given the left glove in its connection window: green too, and the right tile stays green.
    addGlove (MenuEntry::gloveLeft, glove2019Button);
    shoot ("left-added");
    ASSERT_TRUE (connectThroughWindow (leftTile, [&] { return waitForTile (leftTile, Link::connected, 15000) >= 0; }))
        << "the left glove was not connected from its tile";
    shoot ("both-connected");

    // 4. Both stay green for longer than the program takes to forget a glove and to give up on a silent one, and
    // each tile keeps its glove and its hand, as the saved project tells.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (15);
    bool stayed = true;

    while (stayed && std::chrono::steady_clock::now() < end)
    {
        stayed = tileLink (rightTile) == Link::connected && tileLink (leftTile) == Link::connected;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    shoot ("still-connected");
    EXPECT_TRUE (stayed) << "a tile lost its glove";
    auto saveDialog = opens ([&] { x->pressKey ("ctrl+s"); }, "the save dialog");
    ASSERT_NE (saveDialog.id, 0u);
    x->click (saveDialog.bounds.getPosition() + fileNameBox);
    x->type ("Two Gloves");
    x->pressKey ("Return");
    ASSERT_TRUE (x->waitForWindowToClose (saveDialog));
    const auto saved = juce::parseXML (user.home.getChildFile ("Two Gloves.korvel"));
    ASSERT_NE (saved, nullptr) << "the project was not saved";
    std::map<int, juce::String> serialOfHand;

    for (auto* devices : saved->getChildIterator())
        for (auto* device : devices->getChildIterator())
            if (device->getStringAttribute ("DeviceType") == "DuverGloveDevice")
                serialOfHand[device->getIntAttribute ("Hand", -1)] = device->getStringAttribute ("SerialNumber");

    EXPECT_EQ (serialOfHand.size(), 2u) << "a right tile and a left tile";
    EXPECT_EQ (serialOfHand[1], "AB12CD34") << "the right tile with the right glove";
    EXPECT_EQ (serialOfHand[0], "AB12CD35") << "the left tile with the left glove";

    // 5. A second right tile (the first of the second row, shown once the devices panel is scrolled down), given the
    // right glove, which the first one has: it says why on screen, by its connect button, and the first tile keeps
    // the glove.
    addGlove (MenuEntry::gloveRight, glove2019Button);
    x->scroll (at (190, 200), 30);
    x->settle (500);
    shoot ("second-right-added");
    const auto before = x->getWindows();
    std::optional<XSession::Window> reason;
    const auto reasonShown = [&]
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (std::chrono::steady_clock::now() < end)
        {
            for (const auto& w : x->getWindows())
            {
                const bool old = std::any_of (before.begin(), before.end(), [&] (auto& b) { return b.id == w.id; });

                if (! old && w.title.rfind ("Available", 0) != 0 && w.bounds.getWidth() > 100)
                {
                    reason = w;
                    return true;
                }
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return false;
    };

    EXPECT_TRUE (connectThroughWindow (thirdTile, reasonShown)) << "the refused connect showed no reason";
    shoot ("reason");
    EXPECT_NE (tileLink (thirdTile), Link::connected);

    // The reason takes no key from the performer; a click takes it away.
    if (reason.has_value())
    {
        x->click (reason->bounds.getCentre());
        EXPECT_TRUE (x->waitForWindowToClose (*reason)) << "the reason stayed after a click";
    }

    x->settle (500);
    x->scroll (at (190, 200), -30);
    x->settle (500);
    shoot ("first-row");
    EXPECT_EQ (tileLink (rightTile), Link::connected) << "the first right tile lost its glove";
    EXPECT_EQ (tileLink (leftTile), Link::connected);
}

TEST_F (ReadmeWalkthrough, TheXsensSuit)
{
    // 1. Switch the Xsens Suit on.
    ASSERT_NO_FATAL_FAILURE (switchOnTheThreeKinds());

    // 2. The streaming software, by its script, on a handshake port of the test's own (the README's is 9998).
    const auto handshakePort = unusedLoopbackUdpPort();
    auto streamer = runScript ("run-simulated-suit", { std::to_string (handshakePort) });
    ASSERT_TRUE (streamer->readLine (60000).has_value()) << "the simulated streaming software did not start";

    // 3. Korvel pointed at it, with a base port of the test's own (the README's is 9100); "+" > "Xsens Suit".
    const auto basePort = unusedLoopbackUdpPort();
    extraEnvironment.push_back ("KORVEL_SUIT_HANDSHAKE_DOUBLE=127.0.0.1:" + std::to_string (handshakePort) + ":" +
                                std::to_string (basePort));
    startOnNewProject();
    addDevice (MenuEntry::xsensSuit);

    // 4. The tile's connect button: the handshake reaches the streamer, which answers and streams.
    ASSERT_TRUE (connectFromTile (
        [&]
        {
            const auto line = streamer->readLine (3000);
            return line.has_value() && line->find ("handshake") != std::string::npos;
        }))
        << "no handshake from the suit's tile";

    // 5. "Body Features" > "Hands Distance" onto the canvas, a controller on channel 2, number 7, the cord: it moves
    // as the arm waves.
    mapInput (3, 0, MidiKind::controller, 2, 7);
    midi.drain();
    const auto values = controllerValues (0xb1, 7, 5000);
    ASSERT_GE (values.size(), 20u) << "no controller from the suit";
    EXPECT_NE (*std::min_element (values.begin(), values.end()), *std::max_element (values.begin(), values.end()))
        << "the controller moves as the arm waves";
    shoot ("waving");
}

// A performer's first session, played on the built program itself: a virtual X
// server of the test's own, real mouse and key events, the simulated 2025 glove
// on loopback and the program's MIDI port replaced by its datagram double.
// Each step leaves a screenshot in first-session/ beside this test program.

#include "OwnXServer.h"
#include "PortDouble.h"
#include "support/PeerProcess.h"
#include "support/TemporaryFolder.h"
#include "support/UdpPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Point = juce::Point<int>;

class FirstSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::signal (SIGPIPE, SIG_IGN);

        // One folder of screenshots per session played: "first-session" for the first, and so on.
        const juce::String testName (::testing::UnitTest::GetInstance()->current_test_info()->name());
        shots = juce::File (KORVEL_TEST_BINARY_DIR)
                    .getChildFile ("e2e")
                    .getChildFile (testName.startsWith ("AGlove")   ? "first-session"
                                   : testName.startsWith ("AChord") ? "chord-machine"
                                                                    : "note-matrix");
        shots.deleteRecursively();
        shots.createDirectory();

        const auto failure = xServer.start();
        ASSERT_TRUE (failure.empty()) << failure;
        display = xServer.display;
        x = xServer.session.get();

        home.get().getChildFile ("bin").createDirectory();

        // A runtime folder of its own: the program's lock there keeps it apart from any other copy on the machine.
        runtime = home.get().getChildFile ("run");
        ASSERT_EQ (::mkdir (runtime.getFullPathName().toRawUTF8(), 0700), 0);
        // A serial number of its own, so that no other simulated glove on the machine is taken for it.
        glove = std::make_unique<PeerProcess> (
            std::vector<std::string> { KORVEL_SENSORLINK_SIM, "--udp", "0", "--glove", "--announce", "--name",
                                       "Ondo Glove Left", "--sn", "OG-" + std::to_string (getpid()) });
        ASSERT_TRUE (glove->readLine (10000).has_value()) << "the simulated glove did not start";
    }

    void TearDown() override
    {
        korvel.reset();
        glove.reset();
        x = nullptr;
        xServer.stop();
    }

    void startKorvel()
    {
        korvel = std::make_unique<PeerProcess> (
            std::vector<std::string> { KORVEL_PROGRAM },
            std::vector<std::string> {
                "DISPLAY=" + display, "HOME=" + home.get().getFullPathName().toStdString(),
                "XDG_RUNTIME_DIR=" + runtime.getFullPathName().toStdString(),
                "KORVEL_VIRTUAL_MIDI_DOUBLE=" + std::to_string (midi.port()),
                // No zenity or kdialog: the framework's own file chooser, the same on every machine.
                "PATH=" + home.get().getChildFile ("bin").getFullPathName().toStdString() });
        ASSERT_TRUE (korvel->isRunning());
    }

    /**
        Waits for the program's main window, a window other than the one it
        replaces, that stays a moment, and gives it the focus.
    */
    void findMainWindow()
    {
        const auto previous = mainWindow.id;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        unsigned long candidate = 0;
        int seenTimes = 0;

        while (std::chrono::steady_clock::now() < end)
        {
            const auto windows = x->getWindows();
            XSession::Window found;

            for (auto it = windows.rbegin(); it != windows.rend() && found.id == 0; ++it)
                if (it->bounds.getWidth() >= 1000 && it->id != previous)
                    found = *it;

            seenTimes = (found.id != 0 && found.id == candidate) ? seenTimes + 1 : 0;
            candidate = found.id;

            if (seenTimes >= 5)
            {
                mainWindow = found;

                // There is no window manager to do it: a program that is not focused closes its menus at once.
                x->focus (mainWindow);
                return;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        FAIL() << "the main window did not appear";
    }

    /** A point of the main window, from its top left corner. */
    Point at (int dx, int dy) const { return mainWindow.bounds.getPosition() + Point (dx, dy); }

    /**
        Does something that opens a window and returns that window. A program
        that has just started may miss the first click, so the action is tried
        up to three times.
    */
    XSession::Window opens (const std::function<void()>& action, const char* what)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (attempt > 0)
                x->focus (mainWindow);

            const auto before = x->getWindows();
            action();

            if (auto window = x->waitForNewWindow (before, 4000))
                return *window;
        }

        std::string shown;

        for (auto& w : x->getWindows())
            shown += " [" + w.title + " " + w.bounds.toString().toStdString() + "]";

        ADD_FAILURE() << what << " did not open; windows:" << shown;
        shoot (juce::String ("failed-") + what);
        return {};
    }

    void shoot (const juce::String& name)
    {
        x->exposeAll();
        x->settle (300);
        const auto file = shots.getChildFile (juce::String (++shotNumber).paddedLeft ('0', 2) + "-" + name + ".png");
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (x->takeScreenshot(), out);
    }

    /** Starts the program on a new project, agrees, declines crash reports and connects the simulated glove. */
    void startWithConnectedGlove()
    {
        startKorvel();

        // The licence, then the crash-report question.
        auto licence = opens ([] {}, "the licence agreement");
        ASSERT_NE (licence.id, 0u);
        shoot ("licence");
        x->click (licence.bounds.getPosition() + Point (597, 458)); // "Agree"
        findMainWindow();
        auto question = x->waitForNewWindow ({ mainWindow, licence });

        if (question && question->bounds.getWidth() < 1000)
            // "No Thanks": the buttons sit centred at the bottom, whatever height the message (which names a folder)
            // gives.
            x->click (question->bounds.getPosition() +
                      Point (question->bounds.getWidth() / 2 + 40, question->bounds.getHeight() - 23));

        shoot ("empty-project");

        // A 2025 glove from the devices panel, connected through its connection window.
        auto menu = opens ([&] { x->click (at (322, 73)); }, "the add-device menu");
        auto gloveType =
            opens ([&] { x->click (menu.bounds.getPosition() + Point (78, 36)); }, "the glove-type choice");
        shoot ("glove-type");
        x->click (gloveType.bounds.getPosition() + Point (221, 164)); // "Ondo Glove (2025+)"
        ASSERT_TRUE (x->waitForWindowToClose (gloveType));
        bool connected = false;

        // The glove shows up in the window once its announcement has been heard: until then there is no row to pick.
        for (int attempt = 0; attempt < 3 && ! connected; ++attempt)
        {
            auto discovery = opens ([&] { x->click (at (connectButton.x, connectButton.y)); }, "the connection window");
            x->settle (1000);
            // The simulated glove's row; the first click of a freshly started program may only focus the window.
            x->click (discovery.bounds.getPosition() + Point (211, 72));
            x->settle (300);
            x->click (discovery.bounds.getPosition() + Point (211, 72));
            shoot ("connection-window");
            x->click (discovery.bounds.getPosition() + Point (447, 304)); // "Connect"
            connected = waitForGloveConnected (8000);

            if (! connected && x->waitForWindowToClose (discovery, 100) == false)
                x->click (discovery.bounds.getPosition() + Point (358, 304)); // "Cancel"
        }

        ASSERT_TRUE (connected) << "the glove did not connect";
    }

    /** Waits until the glove tile's connect button turns green. */
    bool waitForGloveConnected (int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            const auto c = x->getPixel (at (connectButton.x, connectButton.y + 6));

            if (c.getGreen() > 150 && c.getRed() < 150)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return false;
    }

    /** Bends every finger of the simulated glove; returns when the line went out. */
    std::int64_t bend (float value)
    {
        glove->writeLine ("flex " + std::to_string (value));

        for (int i = 0; i < 10; ++i)
            if (auto line = glove->readLine (2000); line && line->rfind ("sent ", 0) == 0)
                return std::stoll (line->substr (5));

        return 0;
    }

    static int controllerValueFor (float flex) { return juce::roundToInt (flex * 127.0f); }

    const Point connectButton { 158, 149 };

    juce::File shots;
    int shotNumber = 0;
    OwnXServer xServer;
    std::unique_ptr<PeerProcess> glove, korvel;
    std::string display;
    XSession* x = nullptr;
    testing_support::TemporaryFolder home;
    juce::File runtime;
    PortDouble midi;
    XSession::Window mainWindow;
};

TEST_F (FirstSession, AGloveIsAddedMappedPlayedSavedAndPlayedAgainAfterARestart)
{
    startWithConnectedGlove();
    if (HasFatalFailure())
        return;

    // Its index finger's flex onto the canvas, then a new (empty) mapping output.
    x->click (at (109, 490));               // the glove in the device inputs
    x->scroll (at (160, 570), 30);          // to the end of its input groups: "Flex" is last but one
    x->click (at (202, 578));               // "Flex"
    x->drag (at (269, 600), at (680, 220)); // "Index (Distal)" onto the canvas
    x->settle (500);
    shoot ("input-on-canvas");
    x->click (at (1080, 370));
    x->pressKey ("shift+O");
    x->settle (500);
    shoot ("new-output");

    // In its inspector: a MIDI output, Control Change 74 on channel 2 of the program's port.
    x->doubleClick (at (374, 554)); // "MIDI" in the output types
    x->settle (500);
    shoot ("midi-output");
    x->doubleClick (at (991, 664)); // the channel
    x->pressKey ("ctrl+a");
    x->type ("2");
    x->pressKey ("Return");
    x->doubleClick (at (991, 694)); // the controller number
    x->pressKey ("ctrl+a");
    x->type ("74");
    x->pressKey ("Return");
    x->settle (500);
    shoot ("output-set");

    // A patch cord from the input's send port to the output's receive port.
    x->drag (at (680, 100), at (902, 100));
    shoot ("mapped");

    // Bending the finger plays: its value reaches the MIDI port as that controller on that channel.
    midi.drain();
    bend (0.1f); // whatever the finger held before, the next bend changes it
    bend (0.5f);
    const auto half = midi.waitForController (controllerValueFor (0.5f));
    ASSERT_TRUE (half) << "no MIDI at the port after a bend";
    EXPECT_EQ (half->bytes, (std::vector<std::uint8_t> { 0xb1, 0x4a, (std::uint8_t) controllerValueFor (0.5f) }));
    bend (0.8f);
    ASSERT_TRUE (midi.waitForController (controllerValueFor (0.8f))) << "no MIDI at the port after a bend";

    // How long from the glove's line to the bytes at the port, over a few hundred bends.
    std::vector<double> latenciesUs;

    for (int i = 0; i < 300; ++i)
    {
        const float value = (i % 2 == 0) ? 0.25f : 0.75f;
        const auto sent = bend (value);
        ASSERT_NE (sent, 0);

        if (auto arrived = midi.waitForController (controllerValueFor (value), 2000))
            latenciesUs.push_back ((double) (arrived->arrivedNs - sent) / 1000.0);

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    ASSERT_GE (latenciesUs.size(), 290u) << "bends lost on the way to the port";
    std::sort (latenciesUs.begin(), latenciesUs.end());
    const auto median = latenciesUs[latenciesUs.size() / 2];
    const auto p99 = latenciesUs[latenciesUs.size() * 99 / 100];
    std::ofstream (shots.getChildFile ("latency.txt").getFullPathName().toStdString())
        << "bends " << latenciesUs.size() << "\nmedian_us " << median << "\np99_us " << p99 << "\n";
    std::cout << "Flex change to MIDI bytes at the port: median " << median << " us, 99th percentile " << p99
              << " us over " << latenciesUs.size() << " bends" << std::endl;

    // Saved under a name typed without extension, then quit.
    auto saveDialog = opens ([&] { x->pressKey ("ctrl+s"); }, "the save dialog");
    x->click (saveDialog.bounds.getPosition() + Point (324, 438)); // the file name box
    x->type ("First Session");
    shoot ("save");
    x->pressKey ("Return");
    ASSERT_TRUE (x->waitForWindowToClose (saveDialog));
    const auto saved = home.get().getChildFile ("First Session.korvel");
    EXPECT_TRUE (saved.existsAsFile());
    x->pressKey ("ctrl+q");
    ASSERT_TRUE (korvel->waitForExit (15000)) << "the program did not quit";

    // Started again: the project comes back from "Open Recent", the glove reconnects and plays.
    startKorvel();
    findMainWindow();
    opens ([&] { x->click (at (20, 10)); }, "the File menu");
    auto recent = opens ([&] { x->click (at (48, 94)); }, "the recent projects");
    shoot ("open-recent");
    x->click (recent.bounds.getPosition() + Point (40, 12));
    findMainWindow(); // opening a project makes the main window anew
    ASSERT_TRUE (waitForGloveConnected (20000)) << "the glove did not reconnect after opening the project";
    shoot ("reopened");

    midi.drain();
    bend (0.5f);
    EXPECT_TRUE (midi.waitForController (controllerValueFor (0.5f))) << "no MIDI at the port after reopening";
    bend (0.9f);
    EXPECT_TRUE (midi.waitForController (controllerValueFor (0.9f)));
    shoot ("played-again");

    // Nothing was edited since the project was opened: it quits without a question.
    x->pressKey ("ctrl+q");
    const bool quit = korvel->waitForExit (15000);

    if (! quit)
        shoot ("failed-quit");

    EXPECT_TRUE (quit) << "the program asked something before quitting";
}
} // namespace

namespace
{
TEST_F (FirstSession, AChordMachineFromTheToolbarPlaysItsChordFromTheGlovesButton)
{
    startWithConnectedGlove();

    if (HasFatalFailure())
        return;

    // The toolbar's add-instrument button opens the chooser; its second option is the chord machine.
    auto chooser = opens ([&] { x->click (at (760, 41)); }, "the add-instrument chooser");
    ASSERT_NE (chooser.id, 0u);
    shoot ("instrument-chooser");
    x->click (chooser.bounds.getPosition() + Point (139, 60)); // "Chord Machine"
    EXPECT_TRUE (x->waitForWindowToClose (chooser)) << "choosing closes the chooser";
    x->settle (500);
    shoot ("chord-machine");

    // Chord 1 is the current one: C, E and G on the chord editor's keyboard.
    for (int key : { 921, 953, 985 }) // the keys from the one marked "C3": notes 60, 64 and 67
    {
        x->click (at (key, 610));
        x->settle (200);
    }

    x->click (at (109, 490)); // the glove in the device inputs
    x->settle (500);
    shoot ("chord-c-e-g");
    x->click (at (160, 600)); // its "Button" inputs
    x->settle (500);
    shoot ("button-inputs");

    // "Button Down" onto the current chord's "Inputs" panel.
    x->drag (at (267, 512), at (480, 610));
    x->settle (500);
    shoot ("button-on-chord-1");

    // Pressing the glove's button plays the chord: C, E and G on channel 1 of the program's port.
    midi.drain();
    glove->writeLine ("");
    std::vector<int> notes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (notes.size() < 3 && std::chrono::steady_clock::now() < end)
    {
        if (auto m = midi.read (100); m && m->bytes.size() == 3 && (m->bytes[0] & 0xf0) == 0x90 && m->bytes[2] > 0)
        {
            EXPECT_EQ (m->bytes[0], 0x90) << "channel 1";
            EXPECT_EQ (m->bytes[2], 100) << "the chord's velocity";
            notes.push_back (m->bytes[1]);
        }
    }

    shoot ("played");
    ASSERT_EQ (notes.size(), 3u) << "the button played no chord";
    std::sort (notes.begin(), notes.end());
    EXPECT_EQ (notes, (std::vector<int> { 60, 64, 67 }));

    // Released, the chord ends (the mode is "Gate"): a note-off for each note.
    glove->writeLine ("");
    std::vector<int> ended;
    const auto releaseEnd = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (ended.size() < 3 && std::chrono::steady_clock::now() < releaseEnd)
        if (auto m = midi.read (100);
            m && m->bytes.size() == 3 &&
            ((m->bytes[0] & 0xf0) == 0x80 || ((m->bytes[0] & 0xf0) == 0x90 && m->bytes[2] == 0)))
            ended.push_back (m->bytes[1]);

    std::sort (ended.begin(), ended.end());
    EXPECT_EQ (ended, (std::vector<int> { 60, 64, 67 }));
}
} // namespace

namespace
{
TEST_F (FirstSession, ANoteMatrixFromTheToolbarPlaysItsMelodyAsTheFingerBends)
{
    startWithConnectedGlove();

    if (HasFatalFailure())
        return;

    auto chooser = opens ([&] { x->click (at (760, 41)); }, "the add-instrument chooser");
    ASSERT_NE (chooser.id, 0u);
    x->click (chooser.bounds.getPosition() + Point (59, 60)); // "Note Matrix"
    EXPECT_TRUE (x->waitForWindowToClose (chooser)) << "choosing closes the chooser";
    x->settle (500);
    shoot ("note-matrix");

    // Melody 1 is the current one: C, E and G on the editor's keyboard (each added note is heard once).
    for (int key : { 929, 961, 993 }) // the keys from the one marked "C3": notes 60, 64 and 67
    {
        x->click (at (key, 610));
        x->settle (200);
    }

    // The index finger's flex onto the melody's "Inputs" panel.
    x->click (at (109, 490));      // the glove in the device inputs
    x->scroll (at (160, 570), 30); // to the end of its input groups: "Flex" is last but one
    x->click (at (202, 578));      // "Flex"
    x->settle (300);
    x->drag (at (269, 600), at (480, 610)); // "Index (Distal)"
    x->settle (500);
    shoot ("melody-and-flex");

    // Sweeping the finger through its range plays the melody's notes, in the order they were added.
    midi.drain();
    std::vector<int> played;

    for (float value : { 0.05f, 0.5f, 0.95f, 0.5f, 0.05f })
    {
        bend (value);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);

        while (std::chrono::steady_clock::now() < end)
        {
            auto m = midi.read (100);

            if (m && m->bytes.size() == 3 && (m->bytes[0] & 0xf0) == 0x90 && m->bytes[2] > 0)
            {
                EXPECT_EQ (m->bytes[0], 0x90) << "channel 1";
                played.push_back (m->bytes[1]);
                break;
            }
        }
    }

    shoot ("played");
    std::string shown;

    for (auto note : played)
        shown += " " + std::to_string (note);

    std::cout << "Bending the finger played notes" << shown << std::endl;
    EXPECT_EQ (played, (std::vector<int> { 60, 64, 67, 64, 60 })) << "played:" << shown;
}
} // namespace

// A performer's first session, played on the built program itself: a virtual X
// server of the test's own, real mouse and key events, the simulated 2025 glove
// on loopback and the program's MIDI port replaced by its datagram double.
// Each step leaves a screenshot in first-session/ beside this test program.

#include "PerformerSession.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace
{
class FirstSession : public PerformerSession
{
protected:
    /** A user who starts the program for the first time. */
    FirstSession() : PerformerSession (false) {}

    // One folder of screenshots per session played: "first-session" for the first, and so on.
    juce::String screenshotFolder() const override
    {
        const juce::String testName (::testing::UnitTest::GetInstance()->current_test_info()->name());
        return testName.startsWith ("AGlove")       ? "first-session"
               : testName.startsWith ("TheWelcome") ? "welcome-preset"
               : testName.startsWith ("AChord")     ? "chord-machine"
               : testName.startsWith ("ARinging")   ? "deleted-chord-machine"
                                                    : "note-matrix";
    }

    void SetUp() override
    {
        PerformerSession::SetUp();

        if (HasFatalFailure())
            return;

        // Announced to the user's own port, where the program alone listens: the glove the README's session
        // plays, with its serial number, so that the screenshots show what the README says.
        glove = std::make_unique<PeerProcess> (std::vector<std::string> {
            KORVEL_SENSORLINK_SIM, "--udp", "0", "--glove", "--announce", std::to_string (user.announcementPort),
            "--stamp", "--name", "Ondo Glove Left", "--sn", "OG-0001" });
        ASSERT_TRUE (glove->readLine (10000).has_value()) << "the simulated glove did not start";
    }

    void TearDown() override
    {
        korvel.reset();
        glove.reset();
        PerformerSession::TearDown();
    }

    /** Starts the program on a new project, agrees, declines crash reports and connects the simulated glove. */
    void startWithConnectedGlove()
    {
        startAsNewUser();

        if (HasFatalFailure())
            return;

        // A 2025 glove from the devices panel, connected through its connection window.
        addGlove (MenuEntry::gloveLeft, glove2025Button);
        ASSERT_TRUE (connectThroughWindow ([&] { return waitForTileConnected (8000); })) << "the glove did not connect";
    }

    /** Starts the program on a new project, agrees and declines crash reports and the version check. */
    void startAsNewUser()
    {
        startProgram();

        // The licence, then the crash-report question, then the version-check question, one after the other.
        auto licence = opens ([] {}, "the licence agreement");
        ASSERT_NE (licence.id, 0u);
        shoot ("licence");
        x->click (licence.bounds.getPosition() + Point (597, 458)); // "Agree"
        findMainWindow();
        std::vector<XSession::Window> seen { mainWindow, licence };

        for (auto* what : { "crash-report-question", "version-check-question" })
        {
            auto question = x->waitForNewWindow (seen);

            if (! question || question->bounds.getWidth() >= 1000)
                break;

            shoot (what);
            seen.push_back (*question);

            // "No Thanks": the buttons sit centred at the bottom, whatever height the message (which names a folder
            // or an address) gives.
            x->click (question->bounds.getPosition() +
                      Point (question->bounds.getWidth() / 2 + 40, question->bounds.getHeight() - 23));
            x->waitForWindowToClose (*question, 4000);
        }

        shoot ("empty-project");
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

    /** The glove's "Flex" inputs in the input browser: its groups scrolled to the end, where "Flex" is last but one. */
    void showFlexInputs()
    {
        x->click (at (109, 490)); // the glove in the device inputs
        x->scroll (at (160, 570), 30);
        x->click (at (202, 578)); // "Flex"
        x->settle (300);
    }

    static int controllerValueFor (float flex) { return juce::roundToInt (flex * 127.0f); }

    /**
        A saved project's text without what names one session: each unique id
        replaced by the order in which it first appears, the glove's serial
        number and the label colours (whose first hue is drawn at random) left out.
    */
    static juce::String withoutIdentities (const juce::File& project)
    {
        auto xml = juce::parseXML (project);

        if (xml == nullptr)
            return "unreadable: " + project.getFullPathName();

        std::map<juce::String, int> order;
        std::function<void (juce::XmlElement&)> strip = [&] (juce::XmlElement& element)
        {
            for (int i = 0; i < element.getNumAttributes(); ++i)
            {
                const auto name = element.getAttributeName (i);

                if (name.endsWith ("UniqueId"))
                    element.setAttribute (
                        name, order.emplace (element.getAttributeValue (i), (int) order.size() + 1).first->second);
                else if (name == "SerialNumber" || name == "LabelColour")
                    element.setAttribute (name, "");
            }

            for (auto* child : element.getChildIterator())
                strip (*child);
        };
        strip (*xml);
        return xml->toString();
    }

    std::unique_ptr<PeerProcess> glove;
};

TEST_F (FirstSession, AGloveIsAddedMappedPlayedSavedAndPlayedAgainAfterARestart)
{
    startWithConnectedGlove();
    if (HasFatalFailure())
        return;

    // Its index finger's flex ("Index (Distal)", at the end of its input groups: "Flex" is last but one) onto the
    // canvas, to a new MIDI output: Control Change 74 on channel 2 of the program's port.
    showFlexInputs();
    dragInputOntoCanvas (5);
    addMidiOutput (MidiKind::controller, 2, 74);
    drawCord();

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
    reportLatency (latenciesUs, "Flex change");

    // Saved under a name typed without extension, then quit.
    auto saveDialog = opens ([&] { x->pressKey ("ctrl+s"); }, "the save dialog");
    x->click (saveDialog.bounds.getPosition() + fileNameBox);
    x->type ("First Session");
    shoot ("save");
    x->pressKey ("Return");
    ASSERT_TRUE (x->waitForWindowToClose (saveDialog));
    const auto saved = user.home.getChildFile ("First Session.korvel");
    EXPECT_TRUE (saved.existsAsFile());

    // The README's example project is what this session saves.
    EXPECT_EQ (withoutIdentities (saved),
               withoutIdentities (juce::File (KORVEL_EXAMPLES_DIR).getChildFile ("first-session.korvel")));
    x->pressKey ("ctrl+q");
    ASSERT_TRUE (korvel->waitForExit (15000)) << "the program did not quit";

    // Started again: the project comes back from "Open Recent", the glove reconnects and plays.
    startProgram();
    findMainWindow();
    opens ([&] { x->click (at (20, 10)); }, "the File menu");
    auto recent = opens ([&] { x->click (at (48, 94)); }, "the recent projects");
    shoot ("open-recent");
    x->click (recent.bounds.getPosition() + Point (40, 12));
    findMainWindow(); // opening a project makes the main window anew
    ASSERT_TRUE (waitForTileConnected (20000)) << "the glove did not reconnect after opening the project";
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
    showFlexInputs();
    x->drag (at (269, 600), at (480, 610)); // "Index (Distal)"
    x->settle (500);
    shoot ("melody-and-flex");

    // Sweeping the finger through its range plays the melody's notes, in the order they were added.
    midi.drain();
    std::vector<int> played;

    for (float value : { 0.05f, 0.5f, 0.95f, 0.5f, 0.05f })
    {
        // Each bend plays one note: a busy machine may take its time over it.
        bend (value);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (10000);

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

namespace
{
TEST_F (FirstSession, ARingingChordEndsAtThePortWhenItsChordMachineIsDeleted)
{
    startWithConnectedGlove();

    if (HasFatalFailure())
        return;

    // A chord machine from the toolbar, chord 1 C, E and G, played by the glove's "Button Down".
    auto chooser = opens ([&] { x->click (at (760, 41)); }, "the add-instrument chooser");
    ASSERT_NE (chooser.id, 0u);
    x->click (chooser.bounds.getPosition() + Point (139, 60)); // "Chord Machine"
    EXPECT_TRUE (x->waitForWindowToClose (chooser)) << "choosing closes the chooser";
    x->settle (500);

    for (int key : { 921, 953, 985 }) // notes 60, 64 and 67
    {
        x->click (at (key, 610));
        x->settle (200);
    }

    x->click (at (109, 490)); // the glove in the device inputs
    x->settle (500);
    x->click (at (160, 600)); // its "Button" inputs
    x->settle (500);
    x->drag (at (267, 512), at (480, 610)); // "Button Down" onto chord 1's "Inputs"
    x->settle (500);

    // "Trigger": a chord rings until something ends it.
    x->click (at (731, 485)); // the mode button, "Gate" until now
    x->settle (500);
    shoot ("trigger-mode");

    // The button plays the chord; released, the chord rings on.
    midi.drain();
    glove->writeLine ("");
    std::vector<int> notes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (notes.size() < 3 && std::chrono::steady_clock::now() < end)
        if (auto m = midi.read (100); m && m->bytes.size() == 3 && m->bytes[0] == 0x90 && m->bytes[2] > 0)
            notes.push_back (m->bytes[1]);

    ASSERT_EQ (notes.size(), 3u) << "the button played no chord";
    glove->writeLine ("");

    for (auto m = midi.read (1000); m; m = midi.read (1000))
        EXPECT_FALSE ((m->bytes[0] & 0xf0) == 0x80 || ((m->bytes[0] & 0xf0) == 0x90 && m->bytes[2] == 0))
            << "a chord in Trigger mode rings past the button's release";

    shoot ("ringing");

    // The chord machine's tile chosen and deleted while the chord rings: each of its notes ends at the port.
    x->click (at (405, 150)); // the tile's corner below its icon, clear of its name, boxes and button
    x->settle (300);
    x->pressKey ("Delete");
    std::vector<int> ended;
    const auto deleteEnd = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (ended.size() < 3 && std::chrono::steady_clock::now() < deleteEnd)
        if (auto m = midi.read (100);
            m && m->bytes.size() == 3 &&
            ((m->bytes[0] & 0xf0) == 0x80 || ((m->bytes[0] & 0xf0) == 0x90 && m->bytes[2] == 0)))
        {
            EXPECT_EQ (m->bytes[0] & 0x0f, 0) << "on channel 1, where the chord began";
            ended.push_back (m->bytes[1]);
        }

    shoot ("deleted");
    std::sort (ended.begin(), ended.end());
    EXPECT_EQ (ended, (std::vector<int> { 60, 64, 67 })) << "the deleted machine left notes sounding";
}
} // namespace

TEST_F (FirstSession, TheWelcomeWindowsPictureLoadsSwellChordsWhichTheSimulatedLeftGlovePlays)
{
    startAsNewUser();
    if (HasFatalFailure())
        return;

    // Help > Show Welcome Window: the second row of the menu.
    auto help = opens ([&] { x->click (at (220, 10)); }, "the Help menu");
    ASSERT_NE (help.id, 0u);
    auto welcome = opens ([&] { x->click (help.bounds.getPosition() + Point (help.bounds.getWidth() / 2, 26)); },
                          "the welcome window");
    ASSERT_NE (welcome.id, 0u);
    x->settle (500);
    shoot ("welcome");

    // Its first picture (100 high, 220 below the top of its content), then the 2025 glove.
    auto gloveType =
        opens ([&] { x->click (welcome.bounds.getPosition() + Point (120, 290)); }, "the glove-type choice");
    ASSERT_NE (gloveType.id, 0u);
    shoot ("glove-type");
    x->click (gloveType.bounds.getPosition() + glove2025Button);
    EXPECT_TRUE (x->waitForWindowToClose (gloveType)) << "choosing a glove closes the window";
    x->settle (500);
    shoot ("preset-loaded");

    // The preset's glove, the first tile: the simulated left glove is listed in its window and connects.
    ASSERT_TRUE (connectThroughWindow ([&] { return waitForTileConnected (8000); })) << "the glove did not connect";

    // Straight, then bent: the chord, C, E and G on channel 1 of the program's port.
    midi.drain();
    bend (0.1f);
    bend (0.9f);

    std::set<int> notes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (notes.size() < 3 && std::chrono::steady_clock::now() < end)
        if (auto m = midi.read (100); m && m->bytes.size() == 3 && m->bytes[0] == 0x90 && m->bytes[2] == 100)
            notes.insert (m->bytes[1]);

    EXPECT_EQ (notes, (std::set<int> { 60, 64, 67 })) << "the bend plays the chord";

    shoot ("played");

    // Loaded again into this project, which has a left 2025 glove now: no glove is added, and the question whether
    // that glove takes the preset's posture names comes.
    help = opens ([&] { x->click (at (220, 10)); }, "the Help menu, again");
    ASSERT_NE (help.id, 0u);
    welcome = opens ([&] { x->click (help.bounds.getPosition() + Point (help.bounds.getWidth() / 2, 26)); },
                     "the welcome window, again");
    ASSERT_NE (welcome.id, 0u);
    x->settle (500);
    gloveType =
        opens ([&] { x->click (welcome.bounds.getPosition() + Point (120, 290)); }, "the glove-type choice, again");
    ASSERT_NE (gloveType.id, 0u);
    const auto before = x->getWindows();
    x->click (gloveType.bounds.getPosition() + glove2025Button);
    const auto question = x->waitForNewWindow (before, 8000);
    ASSERT_TRUE (question.has_value()) << "no question after the second load";
    EXPECT_EQ (question->title, "Import Posture names?");
    shoot ("posture-names-question");

    // The scene it added is current, and the glove already there plays its chord.
    midi.drain();
    bend (0.1f);
    bend (0.9f);
    notes.clear();
    const auto again = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (notes.size() < 3 && std::chrono::steady_clock::now() < again)
        if (auto m = midi.read (100); m && m->bytes.size() == 3 && m->bytes[0] == 0x90 && m->bytes[2] == 100)
            notes.insert (m->bytes[1]);

    EXPECT_EQ (notes, (std::set<int> { 60, 64, 67 })) << "the scene loaded again plays from the glove that was there";
}

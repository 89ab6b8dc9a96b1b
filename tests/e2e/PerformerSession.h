#pragma once

// The built program played by a performer: a virtual X server of the test's
// own, real mouse and key events, the program's MIDI port replaced by its
// datagram double. The steps every session shares live here (start, add a
// device from the sidebar, drag one of its inputs onto the canvas, add and set
// a MIDI or OSC output, draw the patch cord), so that a test says only what is its own.

#include "OwnXServer.h"
#include "PortDouble.h"
#include "ProgramUser.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class PerformerSession : public ::testing::Test
{
protected:
    using Point = juce::Point<int>;

    /** The add-device menu's entries, in the order it lists them with every device kind switched on. */
    enum class MenuEntry
    {
        gloveLeft,
        gloveRight,
        sondi,
        oscDevice,
        midiDevice,
        leapMotion,
        haloRing,
        xsensSuit,
        imuModule,
        imuMocap
    };

    /** The MIDI output kinds, in the order its inspector lists them. */
    enum class MidiKind
    {
        note,
        controller
    };

    /** A user who agreed earlier (or one starting for the first time), with these settings switched on. */
    explicit PerformerSession (bool agreedEarlier = true, std::vector<std::string> switchedOn = {})
        : user (agreedEarlier, switchedOn)
    {
    }

    /** The folder of this test's screenshots, under e2e/ beside the test program. */
    virtual juce::String screenshotFolder() const = 0;

    void SetUp() override
    {
        std::signal (SIGPIPE, SIG_IGN);
        shots = juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("e2e").getChildFile (screenshotFolder());
        shots.deleteRecursively();
        shots.createDirectory();

        const auto failure = xServer.start();
        ASSERT_TRUE (failure.empty()) << failure;
        x = xServer.session.get();
    }

    void TearDown() override
    {
        korvel.reset();
        x = nullptr;
        xServer.stop();
    }

    /** A UDP port of 127.0.0.1 that no socket holds at the moment. */
    static int unusedLoopbackUdpPort() { return sensorlink_test::freeUdpPort(); }

    /** Whether a UDP socket of this network is bound to the port, as the system lists its sockets. */
    static bool isUdpPortBound (int port)
    {
        const auto local = ":" + juce::String::toHexString (port).toUpperCase().paddedLeft ('0', 4);

        for (const auto* table : { "/proc/net/udp", "/proc/net/udp6" })
            for (const auto& line : juce::StringArray::fromLines (juce::File (table).loadFileAsString()))
                if (line.fromFirstOccurrenceOf (": ", false, false)
                        .upToFirstOccurrenceOf (" ", false, false)
                        .endsWith (local))
                    return true;

        return false;
    }

    /**
        An OSC 1.0 message with one float argument, as any controller program
        would send it: the address and ",f", each padded with zeros to a
        multiple of four bytes, then the float, big-endian.
    */
    static std::vector<std::uint8_t> oscFloatMessage (const std::string& address, float value)
    {
        std::vector<std::uint8_t> bytes (address.begin(), address.end());
        bytes.resize ((address.size() / 4 + 1) * 4, 0);
        bytes.insert (bytes.end(), { ',', 'f', 0, 0 });

        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));

        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((std::uint8_t) (bits >> shift));

        return bytes;
    }

    /** A saved OSC interface, as the program stores it: listening on the port, its one input "Fader" at "/fader". */
    static juce::String oscInterfaceDevice (int deviceUniqueId, int port)
    {
        return "    <DEVICE DeviceType=\"OscInterfaceDevice\" DeviceUniqueId=\"" + juce::String (deviceUniqueId) +
               "\" UserDeviceName=\"OSC Interface\" Mute=\"0\" ReceivePort=\"" + juce::String (port) +
               "\">\n"
               "      <OSCINPUTSET>\n"
               "        <OSCINPUT AddressPattern=\"/fader\" Argument=\"0\" InputType=\"3\" InputName=\"Fader\""
               " InputSet=\"OSC Inputs\" Identifier=\"OSC_fader\"/>\n"
               "      </OSCINPUTSET>\n"
               "    </DEVICE>\n";
    }

    static std::int64_t steadyNowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    /** Starts the program, with the user's environment and the test's additions. */
    void startProgram()
    {
        // A new program: the one before has ended, and the X server may give the new one's window the same id.
        mainWindow = {};
        auto environment = user.environment (xServer.display, midi.port());
        environment.insert (environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        auto command = launcher;
        command.push_back (KORVEL_PROGRAM);
        command.insert (command.end(), programArguments.begin(), programArguments.end());

        // Its standard error kept, where the test reads what the program said there.
        if (errorOutput != juce::File())
        {
            command.insert (command.begin(), { "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$KORVEL_TEST_OUTPUT\"" });
            environment.push_back ("KORVEL_TEST_OUTPUT=" + errorOutput.getFullPathName().toStdString());
        }

        korvel = std::make_unique<PeerProcess> (command, environment);
        ASSERT_TRUE (korvel->isRunning());
    }

    /** Starts the program for a user who agreed earlier and waits for its main window. */
    void startOnNewProject()
    {
        startProgram();
        findMainWindow();
        shoot ("empty-project");
    }

    /**
        Waits for the program's main window, a window other than the one it
        replaces, that stays a moment where it is, and gives it the focus.
    */
    void findMainWindow()
    {
        const auto previous = mainWindow.id;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        unsigned long candidate = 0;
        juce::Rectangle<int> candidateBounds;
        int seenTimes = 0;

        while (std::chrono::steady_clock::now() < end)
        {
            const auto windows = x->getWindows();
            XSession::Window found;

            for (auto it = windows.rbegin(); it != windows.rend() && found.id == 0; ++it)
                if (it->bounds.getWidth() >= 1000 && it->id != previous)
                    found = *it;

            // The same window in the same place: one still being placed is not taken where it was a moment ago.
            seenTimes = (found.id != 0 && found.id == candidate && found.bounds == candidateBounds) ? seenTimes + 1 : 0;
            candidate = found.id;
            candidateBounds = found.bounds;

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

    /**
        A point of the main window, from its top left corner where the window is
        now: a busy program may show its window in the screen's corner for a
        while before it moves it to its place.
    */
    Point at (int dx, int dy) const { return x->current (mainWindow).bounds.getPosition() + Point (dx, dy); }

    /**
        Does something that opens a window and returns that window. A program
        that has just started may miss the first click, so the action is tried
        up to three times. A window that comes later than the wait, from an
        earlier try, is taken rather than asked for again.
    */
    XSession::Window opens (const std::function<void()>& action, const std::string& what)
    {
        const auto before = x->getWindows();

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (attempt > 0)
            {
                if (auto late = x->waitForNewWindow (before, 0))
                    return *late;

                x->focus (mainWindow);
            }

            action();

            if (auto window = x->waitForNewWindow (before, 4000))
                return *window;
        }

        std::string shown;

        for (auto& w : x->getWindows())
            shown += " [" + w.title + " " + w.bounds.toString().toStdString() + "]";

        ADD_FAILURE() << what << " did not open; windows:" << shown;
        shoot ("failed-" + what);
        return {};
    }

    /** A screenshot, numbered in the order taken. */
    void shoot (const std::string& name)
    {
        x->exposeAll();
        x->settle (300);
        const auto file = shots.getChildFile (juce::String (++shotNumber).paddedLeft ('0', 2) + "-" + name + ".png");
        juce::FileOutputStream out (file);

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (x->takeScreenshot(), out);
    }

    /** Types a full path into the framework's file chooser and takes it. */
    void choose (const XSession::Window& chooser, const juce::File& file)
    {
        x->focus (chooser);
        x->click (chooser.bounds.getPosition() + fileNameBox);
        x->pressKey ("ctrl+a");
        x->type (file.getFullPathName().toStdString());
        // The first Return moves the chooser to the file's folder, the second takes the file.
        x->pressKey ("Return");
        x->settle (500);
        x->pressKey ("Return");
        EXPECT_TRUE (x->waitForWindowToClose (chooser)) << "the file chooser stayed open";
    }

    /** Opens the devices panel's add-device menu and chooses an entry. */
    void addDevice (MenuEntry entry)
    {
        auto menu = opens ([&] { x->click (at (322, 73)); }, "the add-device menu");

        if (menu.id == 0)
            return;

        shoot ("add-device-menu");
        x->click (menu.bounds.getPosition() + Point (78, menuEntryY (entry)));
        x->waitForWindowToClose (menu, 4000);
        x->settle (500);
    }

    /** Opens the add-device menu and chooses a glove entry, then the glove's generation in the window that asks. */
    void addGlove (MenuEntry entry, Point generationButton)
    {
        auto menu = opens ([&] { x->click (at (322, 73)); }, "the add-device menu");
        auto gloveType = opens ([&] { x->click (menu.bounds.getPosition() + Point (78, menuEntryY (entry))); },
                                "the glove-type choice");
        shoot ("glove-type");
        x->click (gloveType.bounds.getPosition() + generationButton);
        EXPECT_TRUE (x->waitForWindowToClose (gloveType)) << "choosing a glove closes the window";
        x->settle (500);
    }

    /**
        Points the program's phone discovery at a simulated phone app started
        with "--port 0" and answering on answerPort: the app's first line names
        the port it listens on. Before the program starts.
    */
    void pointPhoneDiscoveryAt (PeerProcess& phone, int answerPort)
    {
        const auto started = phone.readLine (10000);
        ASSERT_TRUE (started.has_value()) << "the simulated phone app did not start";
        const auto portAt = started->find (" on UDP port ");
        ASSERT_NE (portAt, std::string::npos) << *started;
        extraEnvironment.push_back (
            "KORVEL_PHONE_DISCOVERY_DOUBLE=127.0.0.1:" + std::to_string (std::stoi (started->substr (portAt + 13))) +
            ":" + std::to_string (answerPort));
    }

    /** Quits with Ctrl+Q and expects no question and the saved project left as it was. */
    void expectQuitAsksNothing (const juce::File& project, const juce::String& saved)
    {
        x->pressKey ("ctrl+q");
        const bool quit = korvel->waitForExit (15000);

        if (! quit)
            shoot ("failed-quit");

        EXPECT_TRUE (quit) << "the program asked something before quitting";
        EXPECT_EQ (project.loadFileAsString(), saved) << "quitting wrote nothing";
    }

    /**
        Closes the main window as with its title bar's button and answers the
        question whether to save the project with "Don't Save"; whether the
        program then ended by itself with 0.
    */
    bool closeWithoutSaving()
    {
        return answerDontSave (opens ([&] { x->close (mainWindow); }, "the question whether to save"));
    }

    /** Answers the question whether to save the project with "Don't Save"; whether the program then ended with 0. */
    bool answerDontSave (const XSession::Window& question)
    {
        if (question.id != 0)
        {
            // The alert's three buttons sit centred near its foot: "Don't Save" between the narrower "Save" and
            // the wider "Cancel".
            const auto& b = question.bounds;
            x->focus (question);
            x->click (b.getPosition() + Point (b.getWidth() / 2 - 5, b.getHeight() * 95 / 100 - 14));
        }

        if (! korvel->waitForExit (30000))
        {
            shoot ("failed-quit");
            ADD_FAILURE() << "the program did not end";
            return false;
        }

        EXPECT_EQ (korvel->getExitCode(), 0) << "it ended by signal " << korvel->getEndingSignal();
        return korvel->getExitCode() == 0;
    }

    /** What the first tile's connect button shows. */
    enum class Link
    {
        connected,    // green
        disconnected, // red
        other
    };

    Link tileLink (Point button)
    {
        const auto c = x->getPixel (at (button.x, button.y + 6));

        if (c.getGreen() > 150 && c.getRed() < 150)
            return Link::connected;

        if (c.getRed() > 150 && c.getGreen() < 150)
            return Link::disconnected;

        return Link::other;
    }

    Link tileLink() { return tileLink (connectButton); }

    /**
        Waits until the first tile (or the one of that connect button) shows the
        link (or, with notThat, any other); milliseconds taken, or -1.
    */
    int waitForTile (Link link, int timeoutMs, bool notThat = false)
    {
        return waitForTile (connectButton, link, timeoutMs, notThat);
    }

    int waitForTile (Point button, Link link, int timeoutMs, bool notThat = false)
    {
        const auto start = std::chrono::steady_clock::now();

        while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds (timeoutMs))
        {
            if ((tileLink (button) == link) != notThat)
                return (int) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() -
                                                                                    start)
                    .count();

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return -1;
    }

    /** Waits until the first tile's connect button turns green. */
    bool waitForTileConnected (int timeoutMs) { return waitForTile (Link::connected, timeoutMs) >= 0; }

    /**
        Clicks the first tile's connect button until the test says the device
        was reached; the first click of a freshly opened window may only focus it.
    */
    bool connectFromTile (const std::function<bool()>& reached, int clicks = 3)
    {
        for (int click = 0; click < clicks; ++click)
        {
            x->focus (mainWindow);
            x->click (at (connectButton.x, connectButton.y));

            if (reached())
                return true;
        }

        shoot ("failed-connect");
        return false;
    }

    /**
        Connects the first tile's device (or the one of that connect button)
        through its connection window, as a performer does: the connect
        button, the device's row, "Connect". A device shows up in the window
        once it has been heard: until then there is no row to pick, so the
        window is tried again.
    */
    bool connectThroughWindow (const std::function<bool()>& connected)
    {
        return connectThroughWindow (connectButton, connected);
    }

    bool connectThroughWindow (Point button, const std::function<bool()>& connected)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            auto discovery = opens ([&] { x->click (at (button.x, button.y)); }, "the connection window");

            if (discovery.id == 0)
                continue;

            if (! waitForFirstRow (discovery, 15000))
            {
                shoot ("no-devices-listed");
                x->click (discovery.bounds.getPosition() + Point (358, 304)); // "Cancel"
                x->waitForWindowToClose (discovery, 4000);
                continue;
            }

            // The first row; the first click of a freshly started program may only focus the window.
            x->click (discovery.bounds.getPosition() + Point (211, 72));
            x->settle (300);
            x->click (discovery.bounds.getPosition() + Point (211, 72));
            shoot ("connection-window");
            x->click (discovery.bounds.getPosition() + Point (447, 304)); // "Connect"

            if (connected())
                return true;

            if (! x->waitForWindowToClose (discovery, 100))
                x->click (discovery.bounds.getPosition() + Point (358, 304)); // "Cancel"
        }

        shoot ("failed-connect");
        return false;
    }

    /**
        Waits until the connection window lists a device: the row's icon and
        name are drawn light on the dark window, which is otherwise empty there.
    */
    bool waitForFirstRow (const XSession::Window& discovery, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            for (int dx = 30; dx < 300; dx += 2)
                if (x->getPixel (discovery.bounds.getPosition() + Point (dx, 72)).getPerceivedBrightness() > 0.6f)
                    return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        }

        return false;
    }

    /**
        Shows the inputs of one group of the first device in the sidebar's
        input browser: the device, its first group, then down the group list
        with the keyboard to the group's row (the list scrolls along).
    */
    void showInputGroup (int groupRow)
    {
        x->click (at (109, 490)); // the first device in the device inputs
        x->settle (300);
        x->click (at (180, 490));

        for (int row = 0; row < groupRow; ++row)
            x->pressKey ("Down");

        x->settle (500);
    }

    /** Drags one row of the input list onto the canvas. */
    void dragInputOntoCanvas (int inputRow)
    {
        x->drag (at (269, inputRowY (inputRow)), at (680, 220));
        x->settle (500);
        shoot ("input-on-canvas");
    }

    /** Types a text into a field of the main window in place of what it held, and enters it. */
    void enterText (Point field, const std::string& text)
    {
        x->doubleClick (at (field.x, field.y));
        x->pressKey ("ctrl+a");
        x->type (text);
        x->pressKey ("Return");
    }

    /**
        Adds a new output on the canvas beside the input, makes it a MIDI
        output of the given kind on the channel and number given.
    */
    void addMidiOutput (MidiKind kind, int channel, int number)
    {
        addOutput (554); // "MIDI" in the output types

        if (kind == MidiKind::note)
        {
            auto kinds = opens ([&] { x->click (at (991, 634)); }, "the message types");
            shoot ("message-types");
            // The list opens on a new output's "Control Change"; "Note On" is three rows above.
            x->pressKey ("Up");
            x->pressKey ("Up");
            x->pressKey ("Up");
            x->pressKey ("Return");
            x->waitForWindowToClose (kinds, 4000);
            x->settle (300);
        }

        enterText ({ 991, 664 }, std::to_string (channel)); // the channel
        enterText ({ 991, 694 }, std::to_string (number));  // the note or controller number
        x->settle (500);
        shoot ("output-set");
    }

    /** Adds a new output on the canvas, makes it an OSC output of this address to a port of 127.0.0.1. */
    void addOscOutput (const std::string& address, int port)
    {
        addOutput (576); // "OSC" in the output types
        shoot ("osc-output");
        enterText ({ 981, 604 }, address);               // "Address Pattern"
        enterText ({ 996, 694 }, std::to_string (port)); // "Port"; the IP address stays 127.0.0.1
        x->settle (500);
        shoot ("output-set");
    }

    /** A patch cord from the send port of an input to the receive port of the output in the same row, 0 the first. */
    void drawCord (int row = 0)
    {
        const auto y = 100 + 44 * row;
        x->drag (at (680, y), at (902, y));
        x->settle (300);
        shoot ("mapped");
    }

    /** The median and 99th percentile of the times taken, written beside the screenshots and printed. */
    void reportLatency (std::vector<double> micros, const std::string& what,
                        const std::string& where = "MIDI bytes at the port")
    {
        if (micros.empty())
            return;

        std::sort (micros.begin(), micros.end());
        const auto median = micros[micros.size() / 2];
        const auto p99 = micros[std::min (micros.size() - 1, micros.size() * 99 / 100)];
        std::ofstream (shots.getChildFile ("latency.txt").getFullPathName().toStdString())
            << "samples " << micros.size() << "\nmedian_us " << median << "\np99_us " << p99 << "\n";
        std::cout << what << " to " << where << ": median " << median << " us, 99th percentile " << p99 << " us over "
                  << micros.size() << std::endl;
    }

    const Point connectButton { 158, 149 };

    /** The file name box of the framework's own file chooser (no zenity or kdialog on the program's path). */
    const Point fileNameBox { 324, 438 };

    /** The generations in the window that asks which glove to add. */
    const Point glove2025Button { 221, 164 }, glove2019Button { 486, 164 };

    /** Settings of the environment the program is started with, beyond the user's own. */
    std::vector<std::string> extraEnvironment;

    /** What the program is started with on its command line (a project file, say). */
    std::vector<std::string> programArguments;

    /** What starts the program, with its path and arguments after these; nothing starts it directly. */
    std::vector<std::string> launcher;

    /** Where the program's standard error goes, when a test reads it; empty: where the test's own goes. */
    juce::File errorOutput;

    juce::File shots;
    OwnXServer xServer;
    XSession* x = nullptr;
    ProgramUser user;
    PortDouble midi;
    std::unique_ptr<PeerProcess> korvel;
    XSession::Window mainWindow;

private:
    static int menuEntryY (MenuEntry entry)
    {
        // Under the headers "Ondo", "Ultraleap", "Halo Instruments", "Xsens" and "Varnock Labs".
        static const int y[] { 35, 55, 75, 95, 115, 169, 223, 277, 331, 351 };
        return y[(int) entry];
    }

    static int inputRowY (int row) { return 490 + 22 * row; }

    /** A new output on the canvas beside the input, of the type in this row of the output types. */
    void addOutput (int typeRowY)
    {
        x->click (at (1080, 370));
        x->pressKey ("shift+O");
        x->settle (500);
        x->doubleClick (at (374, typeRowY));
        x->settle (500);
    }

    int shotNumber = 0;
};

// The simulated Sondi phone app on loopback streams to the built program, which
// opens a project with a phone device bound to it and a mapping from the
// phone's tilt to a MIDI controller; the controller arrives at the program's
// MIDI port double. The phone's ports are the fixed ones the program uses.

#include "OwnXServer.h"
#include "support/PeerProcess.h"
#include "support/TemporaryFolder.h"
#include "support/UdpPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/stat.h>

TEST (PhoneSession, TheSimulatedPhoneAppStreamsToTheProgramAndAMappedControllerMoves)
{
    std::signal (SIGPIPE, SIG_IGN);

    OwnXServer xServer;
    const auto failure = xServer.start();
    ASSERT_TRUE (failure.empty()) << failure;

    // A user who agreed to the licence and answered the crash-report question in an earlier run.
    testing_support::TemporaryFolder home;
    const auto runtime = home.get().getChildFile ("run");
    ASSERT_EQ (::mkdir (runtime.getFullPathName().toRawUTF8(), 0700), 0);
    home.get().getChildFile ("bin").createDirectory();
    const auto settings = home.get().getChildFile (".config/Korvel/Korvel.settings");
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"AgreedToEULA\" val=\"1\"/>\n"
                              "  <VALUE name=\"ConsentToCrashReports\" val=\"1\"/>\n</PROPERTIES>\n");

    const auto project = home.get().getChildFile ("Phone.korvel");
    ASSERT_TRUE (juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects/SondiPhone.korvel").copyFileTo (project));

    PeerProcess phone ({ KORVEL_PHONE_APP_SIM, "--rate", "50" });
    ASSERT_TRUE (phone.readLine (10000).has_value()) << "the simulated phone app did not start";

    UdpPeer midi;
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };
    const std::vector<std::string> environment { "DISPLAY=" + xServer.display,
                                                 "HOME=" + path (home.get()),
                                                 "XDG_CONFIG_HOME=" + path (home.get().getChildFile (".config")),
                                                 "XDG_RUNTIME_DIR=" + path (runtime),
                                                 "KORVEL_VIRTUAL_MIDI_DOUBLE=" + std::to_string (midi.port()),
                                                 "PATH=" + path (home.get().getChildFile ("bin")) };

    const auto waitForWindow = [&] (const std::string& title)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (30);

        while (std::chrono::steady_clock::now() < until)
        {
            for (const auto& w : xServer.session->getWindows())
                if (w.title == title)
                    return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return false;
    };

    // The project is opened as a file manager opens one: a second start hands its path to the running copy.
    PeerProcess korvel ({ KORVEL_PROGRAM }, environment);
    ASSERT_TRUE (korvel.isRunning());
    ASSERT_TRUE (waitForWindow ("[Untitled Project]"));
    PeerProcess handOver ({ KORVEL_PROGRAM, path (project) }, environment);
    ASSERT_TRUE (handOver.waitForExit (15000));
    ASSERT_TRUE (waitForWindow ("[Phone.korvel]"));

    // The phone announces itself, the program asks it for data, and its tilt moves controller 1.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    std::vector<int> values;

    while (std::chrono::steady_clock::now() < end && values.size() < 200) // four seconds of tilting
    {
        const auto datagram = midi.readDatagram (200);

        // Eight bytes of arrival time, then the MIDI message.
        if (datagram.size() == 11 && (datagram[8] & 0xf0) == 0xb0 && datagram[9] == 1)
            values.push_back (datagram[10]);
    }

    ASSERT_GE (values.size(), 200u) << "no controller from the phone's tilt";
    EXPECT_NE (*std::min_element (values.begin(), values.end()), *std::max_element (values.begin(), values.end()))
        << "the controller moves as the phone tilts: " << ::testing::PrintToString (values);

    const auto shot = juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("e2e/phone-session.png");
    shot.getParentDirectory().createDirectory();
    xServer.session->exposeAll();
    xServer.session->settle (300);
    juce::FileOutputStream out (shot);

    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (xServer.session->takeScreenshot(), out);
    }
}

// What the programs this one starts are handed: none of its descriptors beyond
// the standard three, whatever opened them and however; and what the framework
// opens for it is close-on-exec.

#include "platform/FileOpener.h"
#include "platform/ProgramStarter.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/WaitingStandIn.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
std::set<int> openDescriptors()
{
    std::set<int> numbers;

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*", juce::File::findFilesAndDirectories))
        numbers.insert (entry.getFile().getFileName().getIntValue());

    return numbers;
}

// What the process held before the framework or a test opened anything: what started it handed it on.
const std::set<int> heldAtStart = openDescriptors();

/** Whether the descriptor is close-on-exec, or closed by now (the listing's own). */
bool closesOnExec (int descriptor)
{
    const auto flags = ::fcntl (descriptor, F_GETFD);
    return flags < 0 ? errno == EBADF : (flags & FD_CLOEXEC) != 0;
}

/** A UDP port of loopback held as a library that knows nothing of close-on-exec would hold it. */
struct PlainSocket
{
    PlainSocket()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        fd = ::socket (AF_INET, SOCK_DGRAM, 0);
        bound = fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~PlainSocket() { ::close (fd); }

    int fd = -1;
    bool bound = false;
};

} // namespace

TEST (ChildDescriptors, AProgramStartedGetsNoDescriptorBeyondTheStandardThree)
{
    testing_support::TemporaryFolder folder;
    const auto document = folder.getChildFile ("set list.pdf");
    ASSERT_TRUE (document.replaceWithText ("%PDF"));

    // What a program started must not hold: a port opened without close-on-exec, and the framework's own.
    const PlainSocket plain;
    ASSERT_TRUE (plain.bound);
    juce::DatagramSocket frameworkSocket;
    ASSERT_TRUE (frameworkSocket.bindToPort (0, "127.0.0.1"));
    juce::FileOutputStream frameworkFile (folder.getChildFile ("log.txt"));
    ASSERT_TRUE (frameworkFile.openedOk());

    const struct
    {
        const char* way;
        const char* standInName;
        std::function<bool (const juce::File& standIn)> start;
    } ways[] = {
        { "the desktop's opener, with a document", "opener",
          [&] (const juce::File& standIn)
          { return DesktopFileOpener (standIn.getFullPathName()).launch (document).wasOk(); } },
        { "a program a preset names", "synthesizer",
          [] (const juce::File& standIn) { return ChildProgramStarter().start (standIn); } },
        { "the framework's opener of web pages", "xdg-open",
          [] (const juce::File&) { return juce::URL ("http://127.0.0.1:1/feedback").launchInDefaultBrowser(); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.way);
        const testing_support::WaitingStandIn standIn (folder.getChildFile ("bin").getChildFile (way.standInName));
        const testing_support::ScopedEnvironment path (
            "PATH", standIn.getProgram().getParentDirectory().getFullPathName().toStdString() + ":/usr/bin:/bin");

        ASSERT_TRUE (way.start (standIn.getProgram()));
        const auto run = standIn.waitForRun (0);
        ASSERT_NE (run, 0) << "the stand-in did not run";

        EXPECT_EQ (testing_support::WaitingStandIn::descriptorsOf (run), (std::vector<int> { 0, 1, 2 }))
            << testing_support::WaitingStandIn::describeBeyondStandard (run);
    }
}

TEST (ChildDescriptors, WhatTheFrameworkOpensIsCloseOnExec)
{
    // A process of its own, started afresh: what it holds beyond what it was handed is the framework's and this test's.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            testing_support::TemporaryFolder folder;
            const auto file = folder.getChildFile ("notes.txt");

            // Its sockets: a port listened on, a connection made and the one accepted, and a datagram port.
            juce::StreamingSocket listener;
            listener.createListener (0, "127.0.0.1");
            juce::StreamingSocket client;
            client.connect ("127.0.0.1", listener.getBoundPort(), 1000);
            std::unique_ptr<juce::StreamingSocket> accepted (listener.waitForNextConnection());
            juce::DatagramSocket datagrams;
            datagrams.bindToPort (0, "127.0.0.1");

            // Its files, written and read, and its message queue (made before the test).
            juce::FileOutputStream written (file);
            written.writeText ("words", false, false, nullptr);
            written.flush();
            juce::FileInputStream read (file);

            int failures = accepted == nullptr || ! written.openedOk() || ! read.openedOk() ? 1 : 0;

            for (const auto descriptor : openDescriptors())
                if (heldAtStart.count (descriptor) == 0 && ! closesOnExec (descriptor))
                {
                    std::cerr << "not close-on-exec: " << descriptor << " -> "
                              << juce::File ("/proc/self/fd/" + juce::String (descriptor)).getNativeLinkedTarget()
                              << std::endl;
                    ++failures;
                }

            std::_Exit (failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

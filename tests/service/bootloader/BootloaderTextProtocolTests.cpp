/*
 * Runs the line-based text protocol over the simulated serial line. TextLine prepares a boot
 * loader that speaks it and a file of four lines; a test changes options or queues answers, calls
 * run() and then reads the log, the progress and the lines that arrived. The conversation goes in
 * a fixed order: port, file, optional reset and auto-baud, the hi greeting, the password, then the
 * hex lines, each waiting for an ok. Injected answers are used up in that order, so their position
 * decides which step they reach.
 */
#include "SimulatedLine.h"

#include "service/bootloader/BootloaderTextProtocol.h"

#include <gtest/gtest.h>

using namespace bootloader;
using namespace bootloader_test;

namespace
{
// The password given here is the one the boot loader demands. What the host sends is set
// separately in the options.
SimulatedBootloaderSettings textBootloader (const std::string& password = {})
{
    SimulatedBootloaderSettings settings;
    settings.protocol = SimulatedBootloaderSettings::Protocol::text;
    settings.password = password;
    return settings;
}

/** A text-protocol run on the simulated line, its file of four lines. */
struct TextLine : SimulatedLine
{
    explicit TextLine (const std::string& password = {}) : SimulatedLine (textBootloader (password))
    {
        options.bootLoaderType = 2;
        // The text protocol sends the file without any operation being selected, so the write flag
        // is switched off to show that it is not needed.
        options.writeMainFlash = false;
        // The file text is a member of this class and is initialised before the constructor body
        // runs, so it can be used here although it is declared below.
        useFile (fileText);
    }

    const std::string fileText = ":020000041D00DD\r\n:0400000001020304F2\r\n# a comment\r\n:00000001FF\r\n";
    // The same four lines without their line ends. The comment line is included because the host
    // passes lines on without interpreting them.
    const std::vector<std::string> fileLines { ":020000041D00DD", ":0400000001020304F2", "# a comment", ":00000001FF" };
};
} // namespace

// Progress does not depend on the file's length: with four lines each step is 1000 / 4, giving
// 250, 500, 750 and 1000.
TEST (BootloaderTextProtocol, SendsTheFileLineByLineWithProgressInThousandths)
{
    TextLine line;
    EXPECT_EQ (line.run(), TextResult::success);

    EXPECT_EQ (line.bootloader.getTextLines(), line.fileLines);
    EXPECT_EQ (line.recorder.ranges, (std::vector<std::uint32_t> { 1000 }));
    EXPECT_EQ (line.recorder.progress, (std::vector<std::uint32_t> { 250, 500, 750, 1000 }));
    EXPECT_EQ (line.recorder.log, "Opening port ttySIM0...ok\r\nOpening file " + line.options.hexFilePath +
                                      "...ok\r\nContacting boot loader...ok, version 2.1\r\nSending hex file...."
                                      "...Hex file successfully sent.\r\n");
    EXPECT_EQ (line.recorder.milestones(), (std::vector<int> {})) << "no events but log and progress";
    EXPECT_EQ (line.options.portHandle, invalidBootloaderPort);
    EXPECT_EQ (line.options.hexFileStream, nullptr);
    EXPECT_EQ (line.driver.closes, 1);
    EXPECT_TRUE (line.driver.baudRates.empty()) << "the port keeps the settings it has";
}

TEST (BootloaderTextProtocol, DebugLinesAreSkippedAndShownWhenVerbose)
{
    TextLine line;
    line.options.verbose = true;
    line.bootloader.setDebugLinesBeforeAnswers ({ "#debug" });

    EXPECT_EQ (line.run(), TextResult::success);
    // Five answers are awaited, one for the greeting and four for the lines, and a debug line
    // precedes each. None of them may be taken for the answer itself.
    EXPECT_EQ (line.recorder.countLogged ("Debug: #debug\r\n"), 5) << "before the hi answer and each line's ok";
    EXPECT_TRUE (line.recorder.logged ("ok, 4 lines\r\n"));
    // Lines are numbered from 1 in the log, so number 2 is the data record.
    EXPECT_TRUE (line.recorder.logged ("Sending hex line nr 2: :0400000001020304F2\n"));
}

// The version also ends at a second equals sign: "hi v=3=beta" gives 3. An answer without any is
// still accepted and logged as unknown.
TEST (BootloaderTextProtocol, TheVersionIsWhatFollowsTheFirstEqualsSign)
{
    const struct
    {
        const char* answer;
        const char* log;
    } cases[] = {
        { "hi v=2.1", "ok, version 2.1\r\n" },
        { "hi v=3=beta", "ok, version 3\r\n" },
        { "hi", "ok, version unknown\r\n" },
    };

    for (auto& c : cases)
    {
        TextLine line;
        // One answer is injected, which replaces the reply to the greeting. The later steps get
        // the simulator's normal replies, so the run can finish.
        line.bootloader.injectTextAnswers ({ c.answer });
        EXPECT_EQ (line.run(), TextResult::success);
        EXPECT_TRUE (line.recorder.logged (c.log)) << line.recorder.log;
    }
}

// Boot loader and host share the password at first, so a case fails for the one thing its setUp
// changes. Silence after hi gives 11 and a failed send gives 9 with the same log text, so only the
// code separates them.
TEST (BootloaderTextProtocol, EachFailureEndsTheRunWithItsCode)
{
    const struct
    {
        const char* name;
        void (*setUp) (TextLine&);
        int result;
        const char* log;
    } cases[] = {
        { "no communication type", [] (TextLine& l) { l.options.commType = 0; }, 3,
          "Please specify type of communication.\r\n" },
        { "port does not open", [] (TextLine& l) { l.driver.refuseOpen = true; }, 9,
          "Opening port ttySIM0...failed\r\n" },
        { "file does not open", [] (TextLine& l) { l.options.hexFilePath += ".missing"; }, 6, "...failed\r\n" },
        { "reset command unreadable", [] (TextLine& l) { l.options.resetCommand = "'AT"; }, 3,
          "Sending reset command...failed to parse reset command\r\n" },
        { "auto-baud after a reset command",
          [] (TextLine& l)
          {
              // The reset command is valid here, so the run gets past it and fails at the
              // auto-baud step that follows.
              l.options.resetCommand = "'AT';0D";
              l.options.autoBaud = true;
          },
          1, "Sending auto baud rate synchronization character...timed out\r\n" },
        { "wrong answer to hi", [] (TextLine& l) { l.bootloader.injectTextAnswers ({ "hello" }); }, 10,
          "invalid hi response: 'hello'\r\n" },
        { "no answer to hi", [] (TextLine& l) { l.bootloader.setSilent (true); }, 11,
          "hi timed out, response: \"\"\r\n" },
        { "nothing can be sent", [] (TextLine& l) { l.driver.writeLimit = 0; }, 9, "hi timed out, response: \"\"\r\n" },
        { "password refused", [] (TextLine& l) { l.options.password = "guess"; }, 7,
          "Password failed, response: \"bad password\"\r\n" },
        { "hex line refused",
          [] (TextLine& l) {
              // The three answers go to the greeting, the password and the first hex line, so the
              // refusal meets the first line of the file.
              l.bootloader.injectTextAnswers ({ "hi v=2.1", "ok", "bad record" });
          },
          8, "Write hex line failed, response: \"bad record\"\r\n" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TextLine line ("sesame");
        line.options.password = "sesame";
        c.setUp (line);

        EXPECT_EQ (line.run(), c.result);
        EXPECT_TRUE (line.recorder.logged (c.log)) << line.recorder.log;
        // The port is opened before the file, so a file that cannot be opened already leaves a
        // port to close.
        EXPECT_EQ (line.options.portHandle, invalidBootloaderPort) << "the port opened by name is closed";
        EXPECT_EQ (line.options.hexFileStream, nullptr) << "the file opened by path is closed";
    }
}

TEST (BootloaderTextProtocol, AResetCommandGoesOutAsTextBeforeTheGreeting)
{
    TextLine line;
    line.options.resetCommand = "'AT';0D0A";
    line.options.resetDelayMs = 50;
    // The line's clock is simulated, which makes the exact time comparison at the end possible.
    const auto start = line.clock.now;

    EXPECT_EQ (line.run(), TextResult::success);
    // The first seven bytes are the four of the reset command, AT with carriage return and line
    // feed, and the three of the greeting.
    const std::string sent (line.driver.written.begin(), line.driver.written.begin() + 7);
    EXPECT_EQ (sent, "AT\r\nhi\n");
    // The first purge falls exactly 50 ms after the start, so it comes after the reset delay and
    // not before it.
    EXPECT_EQ (line.driver.purgeTimes.front(), start + 50);
}

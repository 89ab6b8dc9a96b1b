#include "platform/ConsoleOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace
{
/** The standard output made a pipe that is full, as a terminal stopped with Ctrl+S holds its writers; its read end. */
int fillStandardOutput()
{
    int ends[2];

    if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        std::_Exit (2);

    const char block[256] {};

    while (::write (ends[1], block, sizeof (block)) > 0) {}

    while (::write (ends[1], block, 1) > 0) {}

    // A writer of it would wait until it is read; the read end stays non-blocking, to be drained.
    ::fcntl (ends[1], F_SETFL, 0);
    ::dup2 (ends[1], STDOUT_FILENO);
    return ends[0];
}

/** Writes lines to the full output, then reads it; exits 0 when all held as it should. */
[[noreturn]] void writeToAFullOutputThenReadIt()
{
    const auto readEnd = fillStandardOutput();
    ConsoleOutput::install();

    // Far more than the writer holds while it waits: the writing never waits.
    for (int i = 0; i < 20000; ++i)
        std::cout << "line " << i << std::endl;

    const bool written = ConsoleOutput::flush (100);
    const auto dropped = ConsoleOutput::getDroppedLines();

    // Read, the output takes what was held, with a line saying how many were dropped.
    std::string read;
    char chunk[4096];

    for (int i = 0; i < 10000 && ! (ConsoleOutput::flush (0) && read.find ("dropped") != std::string::npos); ++i)
    {
        while (true)
        {
            const auto count = ::read (readEnd, chunk, sizeof (chunk));

            if (count <= 0)
                break;

            read.append (chunk, (size_t) count);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Said once or more, as the writer found lines dropped, adding up to all.
    std::uint64_t said = 0;
    const std::string note = "Korvel: ";

    for (auto at = read.find (note); at != std::string::npos; at = read.find (note, at + 1))
        said += std::strtoull (read.c_str() + at + note.size(), nullptr, 10);

    std::_Exit (! written && dropped > 0 && read.find ("line 0\n") != std::string::npos && said == dropped ? 0 : 1);
}
} // namespace

TEST (ConsoleOutput, NoThreadWaitsOnAFullStandardOutputAndWhatFoundNoRoomIsCountedAndSaidOnceItTakesTextAgain)
{
    // A process of its own, started afresh, whose standard output is the full pipe.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (writeToAFullOutputThenReadIt(), ::testing::ExitedWithCode (0), "");
}

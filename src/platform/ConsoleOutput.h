#pragma once

#include <cstdint>

/**
    The program's standard output and standard error, each written by a
    thread of its own, so that no other thread ever waits on them: a terminal
    stopped with Ctrl+S, or a pipe that nobody reads and that has filled,
    holds up that thread alone. The streams' text (std::cout, std::cerr,
    std::clog, and the sound library's messages) is handed over a line at a
    time; a line that finds no room left while its stream is held up is
    dropped and counted, and the count is written once the stream takes text
    again.
*/
namespace ConsoleOutput
{
/** Routes the streams through their writers; once, at the start of main, before any other thread starts. */
void install();

/**
    Waits, up to the time-out, for every line handed over so far (the calling
    thread's last, unended one too) to have been written; false when a stream
    was still held up then. At the end of main.
*/
bool flush (int timeoutMs);

/** The lines dropped so far on both streams, as they found no room. */
std::uint64_t getDroppedLines();
} // namespace ConsoleOutput

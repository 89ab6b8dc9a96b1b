#pragma once

#include "service/bootloader/BootloaderHostOptions.h"

/*
    The line-oriented boot-loader protocol (type 2): "hi", an optional password
    line, then the hex file's lines as they stand, each answered by "ok".
*/
namespace bootloader
{
/** Result codes of a text-protocol run. */
namespace TextResult
{
enum : int
{
    success = 0,
    syncOrPasswordFailed = 1,
    badSettings = 3,
    fileNotOpened = 6,
    passwordRefused = 7,
    lineRefused = 8,
    sendFailed = 9,
    wrongHello = 10,
    timedOut = 11
};
}

/** The longest answer line kept; the rest of a longer line is dropped. */
constexpr std::size_t maxAnswerLength = 127;

/** Runs the text protocol with these options and returns one of the result codes. */
int runTextProtocol (BootloaderHostOptions& options);
} // namespace bootloader

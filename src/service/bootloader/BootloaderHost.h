#pragma once

#include "service/bootloader/BootloaderCrc.h"
#include "service/bootloader/BootloaderHostOptions.h"

/**
    One run of the boot-loader host: contacts a PIC32 serial boot loader and
    writes the options' Intel-HEX file into its flash, reads its flash back
    into a file, or only identifies it. Synchronous on the caller's thread;
    returns 0 for success and non-zero for failure (for the text protocol, its
    result code). Everything it has to tell goes through the options' callback.
*/
int runBootloaderHost (BootloaderHostOptions* options);

namespace bootloader
{
struct BootloaderRun;

/** Applies every option rule and logs each one broken; -1 when any is. */
int validate_options (BootloaderRun& run);
} // namespace bootloader

/*
 * Sets a run's options to their defaults and passes what the run reports to the caller's callback,
 * with emitEvent as the one place that calls it. Texts and counts are handed over as pointers to
 * temporaries, so a callback must copy what it wants to keep.
 */
#include "service/bootloader/BootloaderHostOptions.h"

#include <cstdarg>
#include <vector>

void initBootloaderHostOptions (BootloaderHostOptions* options)
{
    if (options == nullptr)
        return;

    *options = BootloaderHostOptions {};
    options->helloTimeoutMs = 3000;
    options->helloIntervalMs = 250;
    options->responseTimeoutMs = 3000;
    options->resetDelayMs = 500;
}

namespace bootloader
{
void emitEvent (BootloaderHostOptions& options, int event, int flag, void* data)
{
    if (options.callback != nullptr)
        options.callback (&options, event, flag, data);
}

void logText (BootloaderHostOptions& options, const char* format, ...)
{
    if (options.callback == nullptr)
        return;

    std::va_list args;
    va_start (args, format);
    // Measuring uses up an argument list, so the first pass works on a copy and args is still
    // fresh for the second. The length leaves out the closing zero, hence the extra byte in the
    // buffer.
    std::va_list copy;
    va_copy (copy, args);
    const auto length = std::vsnprintf (nullptr, 0, format, copy);
    va_end (copy);

    if (length >= 0)
    {
        std::vector<char> text ((std::size_t) length + 1);
        std::vsnprintf (text.data(), text.size(), format, args);
        emitEvent (options, BootloaderEvent::logText, 1, text.data());
    }

    va_end (args);
}

void emitCount (BootloaderHostOptions& options, int event, int flag, std::uint32_t count)
{
    emitEvent (options, event, flag, &count);
}
} // namespace bootloader

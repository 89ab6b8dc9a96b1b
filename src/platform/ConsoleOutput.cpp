#include "platform/ConsoleOutput.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace
{
/**
    One stream: what each thread has put into it and not yet ended with a
    line end, the lines handed over and not yet written, and the thread that
    writes them.
*/
class StreamWriter final : public std::streambuf
{
public:
    // Room for the lines of a burst while the stream is held up; a thread's unended text goes as it is at this length.
    static constexpr size_t capacity = 64 * 1024, longestLine = 4096;

    StreamWriter (int fileDescriptor, int streamIndex)
        : descriptor (fileDescriptor),
          index (streamIndex),
          lines (capacity)
    {
        std::thread ([this] { run(); }).detach();
    }

    /** Takes the text whole, or drops it whole (counting its lines) when there is no room for it. */
    void handOver (const char* text, size_t size)
    {
        if (size == 0)
            return;

        {
            const std::lock_guard<std::mutex> locked (lock);

            if (size > capacity - used)
            {
                dropped += std::max<std::uint64_t> (1, (std::uint64_t) std::count (text, text + size, '\n'));
                return;
            }

            const auto end = (first + used) % capacity;
            const auto beforeWrap = std::min (size, capacity - end);
            std::memcpy (lines.data() + end, text, beforeWrap);
            std::memcpy (lines.data(), text + beforeWrap, size - beforeWrap);
            used += size;
        }

        wake.notify_one();
    }

    /** Hands over what the calling thread has put in and not ended. */
    void handOverUnended()
    {
        auto& text = unended();
        handOver (text.data(), text.size());
        text.clear();
    }

    bool waitUntilWritten (std::chrono::steady_clock::time_point until)
    {
        std::unique_lock<std::mutex> locked (lock);
        return written.wait_until (locked, until, [this] { return used == 0 && ! writing; });
    }

    std::uint64_t getDropped()
    {
        const std::lock_guard<std::mutex> locked (lock);
        return dropped;
    }

protected:
    int_type overflow (int_type c) override
    {
        if (traits_type::eq_int_type (c, traits_type::eof()))
            return traits_type::not_eof (c);

        const auto character = traits_type::to_char_type (c);
        xsputn (&character, 1);
        return c;
    }

    std::streamsize xsputn (const char* text, std::streamsize size) override
    {
        auto& kept = unended();
        kept.append (text, (size_t) size);

        if (kept.size() >= longestLine)
            handOverUnended();

        return size;
    }

    int sync() override
    {
        // The standard error is flushed after each piece put into it: only whole lines go, so that they stay whole.
        auto& kept = unended();

        if (const auto end = kept.rfind ('\n'); end != std::string::npos)
        {
            handOver (kept.data(), end + 1);
            kept.erase (0, end + 1);
        }

        return 0;
    }

private:
    std::string& unended()
    {
        thread_local std::string perStream[2];
        return perStream[index];
    }

    void run()
    {
        // Requests to end the program go to its other threads: this one may be held up in a write for good.
        sigset_t all;
        sigfillset (&all);
        pthread_sigmask (SIG_BLOCK, &all, nullptr);

        std::vector<char> chunk;
        chunk.reserve (capacity);
        std::uint64_t reported = 0;

        for (;;)
        {
            std::string note;

            {
                std::unique_lock<std::mutex> locked (lock);
                writing = false;
                written.notify_all();
                wake.wait (locked, [&] { return used > 0 || dropped != reported; });
                writing = true;

                if (dropped != reported)
                {
                    note = "Korvel: " + std::to_string (dropped - reported) +
                           " lines were dropped here, as this output took nothing for a while.\n";
                    reported = dropped;
                }

                const auto beforeWrap = std::min (used, capacity - first);
                chunk.assign (lines.data() + first, lines.data() + first + beforeWrap);
                chunk.insert (chunk.end(), lines.data(), lines.data() + (used - beforeWrap));
                first = (first + used) % capacity;
                used = 0;
            }

            writeAll (note.data(), note.size());
            writeAll (chunk.data(), chunk.size());
        }
    }

    void writeAll (const char* data, size_t size) const
    {
        while (size > 0)
        {
            const auto count = ::write (descriptor, data, size);

            if (count < 0 && errno == EINTR)
                continue;

            if (count <= 0)
                return; // a stream closed or gone: nothing more can reach it

            data += count;
            size -= (size_t) count;
        }
    }

    const int descriptor, index;
    std::mutex lock;
    std::condition_variable wake, written;
    std::vector<char> lines; // a ring of used bytes from first on
    size_t first = 0, used = 0;
    std::uint64_t dropped = 0;
    bool writing = false;
};

// Never destroyed: a writer may be held up in a write until the program ends.
StreamWriter* standardOutput = nullptr; // process-wide: the process's own console
StreamWriter* standardError = nullptr;  // process-wide: the process's own console

extern "C" void takeAlsaMessage (const char* file, int line, const char* function, int error, const char* format, ...)
{
    char text[1024];
    auto length = std::snprintf (text, sizeof (text), "ALSA lib %s:%d:(%s) ", file, line, function);

    if (length > 0 && (size_t) length < sizeof (text))
    {
        va_list arguments;
        va_start (arguments, format);
        std::vsnprintf (text + length, sizeof (text) - (size_t) length, format, arguments);
        va_end (arguments);
    }

    std::string message (text);

    if (error != 0)
        message += std::string (": ") + snd_strerror (error);

    message += '\n';
    standardError->handOver (message.data(), message.size());
}
} // namespace

void ConsoleOutput::install()
{
    if (standardOutput != nullptr)
        return;

    standardOutput = new StreamWriter (STDOUT_FILENO, 0);
    standardError = new StreamWriter (STDERR_FILENO, 1);
    std::cout.rdbuf (standardOutput);
    std::cerr.rdbuf (standardError);
    std::clog.rdbuf (standardError);
    snd_lib_error_set_handler (takeAlsaMessage);
}

bool ConsoleOutput::flush (int timeoutMs)
{
    if (standardOutput == nullptr)
        return true;

    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    bool whole = true;

    for (auto* writer : { standardOutput, standardError })
    {
        writer->handOverUnended();
        whole = writer->waitUntilWritten (until) && whole;
    }

    return whole;
}

std::uint64_t ConsoleOutput::getDroppedLines()
{
    return standardOutput == nullptr ? 0 : standardOutput->getDropped() + standardError->getDropped();
}

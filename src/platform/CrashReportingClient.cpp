#include "platform/CrashReportingClient.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

CrashReportingClient& CrashReportingClient::system() noexcept
{
    static LocalCrashHandler systemOwn;
    return systemOwn;
}

namespace
{
// What the signal handler reads: fixed buffers filled before it is installed,
// since a handler may neither allocate nor take locks.
constexpr int caughtSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
constexpr size_t numCaughtSignals = sizeof (caughtSignals) / sizeof (caughtSignals[0]);

char reportFolder[4096];                            // process-wide: a signal is the process's
char releaseText[512];                              // process-wide: a signal is the process's
struct sigaction previousActions[numCaughtSignals]; // process-wide: a signal is the process's
volatile sig_atomic_t reportsWritten = 0;           // process-wide: a signal is the process's

// Room to run the handler when the crash was a stack overflow.
alignas (16) char alternateStack[1 << 16]; // process-wide: a signal is the process's

bool copyText (char* destination, size_t capacity, const std::string& text)
{
    if (text.size() >= capacity)
        return false;

    std::memcpy (destination, text.c_str(), text.size() + 1);
    return true;
}

// The helpers below use only what is safe inside a signal handler.
size_t append (char* buffer, size_t used, size_t capacity, const char* text)
{
    while (*text != 0 && used + 1 < capacity)
        buffer[used++] = *text++;

    buffer[used] = 0;
    return used;
}

size_t appendNumber (char* buffer, size_t used, size_t capacity, unsigned long long value)
{
    char digits[24];
    int n = 0;

    do
    {
        digits[n++] = (char) ('0' + value % 10);
        value /= 10;
    } while (value != 0);

    char text[24];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];

    text[n] = 0;
    return append (buffer, used, capacity, text);
}

void writeAll (int fd, const char* text, size_t length)
{
    while (length > 0)
    {
        const auto written = ::write (fd, text, length);

        if (written <= 0)
            return;

        text += written;
        length -= (size_t) written;
    }
}

const char* signalName (int signal)
{
    switch (signal)
    {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void writeReport (int signal)
{
    char path[4200];
    size_t used = append (path, 0, sizeof (path), reportFolder);
    used = append (path, used, sizeof (path), "/crash-");
    used = appendNumber (path, used, sizeof (path), (unsigned long long) ::time (nullptr));
    used = append (path, used, sizeof (path), "-");
    used = appendNumber (path, used, sizeof (path), (unsigned long long) ::getpid());
    used = append (path, used, sizeof (path), "-");
    used = appendNumber (path, used, sizeof (path), (unsigned long long) reportsWritten);
    append (path, used, sizeof (path), ".txt");

    const int fd = ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return;

    char header[1024];
    used = append (header, 0, sizeof (header), "Korvel crash report\nRelease: ");
    used = append (header, used, sizeof (header), releaseText);
    used = append (header, used, sizeof (header), "\nSignal: ");
    used = appendNumber (header, used, sizeof (header), (unsigned long long) signal);
    used = append (header, used, sizeof (header), " (");
    used = append (header, used, sizeof (header), signalName (signal));
    used = append (header, used, sizeof (header), ")\nStack trace:\n");
    writeAll (fd, header, used);

    void* frames[128];
    const int numFrames = ::backtrace (frames, 128);
    ::backtrace_symbols_fd (frames, numFrames, fd);

    ::close (fd);
    reportsWritten = reportsWritten + 1;
}

void handleFatalSignal (int signal)
{
    writeReport (signal);

    // End as the crash would have: the default action, once this handler returns.
    ::signal (signal, SIG_DFL);
    ::raise (signal);
}
} // namespace

LocalCrashHandler::~LocalCrashHandler() { close(); }

void LocalCrashHandler::newOptions()
{
    databasePath.clear();
    release.clear();
    debug = false;
}

void LocalCrashHandler::setEndpoint (const std::string&) {}

void LocalCrashHandler::setDatabasePath (const std::string& folder) { databasePath = folder; }

void LocalCrashHandler::setHandlerPath (const std::string&) {}

void LocalCrashHandler::setRelease (const std::string& text) { release = text; }

void LocalCrashHandler::setDebug (bool debugOutput) { debug = debugOutput; }

int LocalCrashHandler::init()
{
    if (running)
        return 0;

    const auto path = juce::String::fromUTF8 (databasePath.c_str());

    // A relative path would depend on wherever the program was started from.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).createDirectory() ||
        ! copyText (reportFolder, sizeof (reportFolder), databasePath) ||
        ! copyText (releaseText, sizeof (releaseText), release))
    {
        if (debug)
            std::cerr << "Korvel: crash reports cannot be kept in \"" << databasePath << "\"." << std::endl;

        return 1;
    }

    // The first call loads the unwinder, which allocates: never inside the handler.
    void* warmUp[4];
    ::backtrace (warmUp, 4);

    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof (alternateStack);
    ::sigaltstack (&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_handler = handleFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    for (size_t i = 0; i < numCaughtSignals; ++i)
        ::sigaction (caughtSignals[i], &action, &previousActions[i]);

    running = true;
    return 0;
}

void LocalCrashHandler::close()
{
    if (! running)
        return;

    for (size_t i = 0; i < numCaughtSignals; ++i)
        ::sigaction (caughtSignals[i], &previousActions[i], nullptr);

    running = false;
}

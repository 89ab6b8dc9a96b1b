#include "core/ThreadChecks.h"

#if KORVEL_TESTS_USER_INTERFACE
#include "support/EngineTest.h"
#include "ui/UserInterface.h"

#include <juce_graphics/juce_graphics.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

#if defined(__SANITIZE_THREAD__)
// A report makes the program's exit status, and so the test, fail (the
// sanitizer's default); the second stack of a lock-order report helps. A
// segmentation fault is left to the program's own crash handler, whose tests
// check that the process still dies of the signal.
extern "C" const char* __tsan_default_options() { return "second_deadlock_stack=1:handle_segv=0"; }
#endif

#if defined(__SANITIZE_ADDRESS__)
// As above: fatal signals are left to the program's crash handler, whose tests
// raise them on purpose; a bad access still ends the test with its signal.
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0"; }

// What the X libraries keep for the life of the process is theirs, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libX11.so\nleak:libXext.so\nleak:libXcursor.so\nleak:libXinerama.so\nleak:libXrender.so\n"
           "leak:libXrandr.so\n";
}
#endif

namespace
{
/**
    Gives every test of the windows a user interface of its own, made before
    its fixture and destroyed after it, and the framework afresh where asked,
    so that the tests of a program can share one process. Each test makes the
    engine it runs itself; the icons of the generic widgets, which no window
    hands an engine, come from the user interface made last, which for a test
    that makes none is this one.
*/
class FreshUserInterfacePerTest final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override
    {
#if KORVEL_TESTS_USER_INTERFACE
        widgetsEngine = std::make_unique<Engine>();
        userInterface = std::make_unique<UserInterface> (*widgetsEngine);
#endif
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
#if KORVEL_TESTS_USER_INTERFACE
        userInterface = nullptr;
        widgetsEngine = nullptr;

        // The framework keeps the typeface the look-and-feel of the day chose
        // for its default font: the next test's text would be drawn in it.
        juce::Typeface::clearTypefaceCache();
#endif

#if KORVEL_TESTS_FRESH_FRAMEWORK
        // A quit once asked for stays asked for in the framework's message
        // manager, as do the desktop's windows: the next test gets both afresh.
        juce::shutdownJuce_GUI();
        juce::initialiseJuce_GUI();
#endif
    }

private:
#if KORVEL_TESTS_USER_INTERFACE
    std::unique_ptr<Engine> widgetsEngine;
    std::unique_ptr<UserInterface> userInterface;
#endif
};

#if KORVEL_TESTS_USER_INTERFACE
/**
    Window tests run side by side would share one X server's keyboard focus
    and clipboard and take them from each other: each program gets a server of
    its own, which ends with it (even when the program dies of a signal).
    Without Xvfb the program keeps the display it was given.
*/
class ProgramsOwnXServer
{
public:
    ProgramsOwnXServer()
    {
        int fds[2];

        if (pipe (fds) != 0)
            return;

        const auto parent = getpid();
        pid = fork();

        if (pid == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);

            if (getppid() != parent)
                _exit (1);

            close (fds[0]);

            if (auto* null = std::fopen ("/dev/null", "w"))
            {
                dup2 (fileno (null), STDOUT_FILENO);
                dup2 (fileno (null), STDERR_FILENO);
            }

            const auto fd = std::to_string (fds[1]);
            // No reset when a test's program lets go of its last connection: a server that resets can take
            // the next test's connection during the reset and never answer it.
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                    "-noreset", (char*) nullptr);
            _exit (127);
        }

        close (fds[1]);
        std::string number;
        bool written = false, ended = false;
        pollfd readable { fds[0], POLLIN, 0 };

        // The server writes its display number once it takes connections. When every program of a run starts its
        // server at once on a busy machine, that takes many seconds; a server that fails closes the pipe at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (startLimitMs);

        while (! written && ! ended)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();

            if (left <= 0)
                break;

            const auto ready = poll (&readable, 1, (int) left);

            if (ready < 0 && errno == EINTR)
                continue;

            if (ready <= 0)
                break;

            char c = 0;
            ended = read (fds[0], &c, 1) != 1;
            written = ! ended && c == '\n';

            if (! ended && ! written)
                number += c;
        }

        close (fds[0]);

        if (! written || number.empty())
        {
            if (ended || pid <= 0)
                std::fprintf (stderr, "Xvfb did not start: it ended without taking connections\n");
            else
                std::fprintf (stderr, "Xvfb did not start within %d s\n", startLimitMs / 1000);

            stop();
            return;
        }

        setenv ("DISPLAY", (":" + number).c_str(), 1);
        started = true;
    }

    ~ProgramsOwnXServer() { stop(); }

    bool hasStarted() const noexcept { return started; }

    static constexpr int startLimitMs = 120000;

private:
    void stop()
    {
        if (pid <= 0)
            return;

        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }

    pid_t pid = -1;
    bool started = false;
};

/** Whether an X server answers on the display: without one the framework's first window ends the program. */
bool displayAnswers (const char* name)
{
    // The framework loads the X library at run time too, this same one.
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));

    auto* display = openDisplay != nullptr && closeDisplay != nullptr ? openDisplay (name) : nullptr;

    if (display != nullptr)
        closeDisplay (display);

    dlclose (x11);
    return display != nullptr;
}
#endif
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshUserInterfacePerTest());

#if KORVEL_TESTS_USER_INTERFACE
    testing_support::makeUserInterfaceFor = [] (Engine& engine) -> std::shared_ptr<void>
    { return std::make_shared<UserInterface> (engine); };
#endif

    // A thread rule or another rule broken fails the test that broke it, in every build type the checks are compiled
    // into.
    ThreadChecks::setFailedCheckHandler ([] (const char* said) { ADD_FAILURE() << said; });

    // Behave as the application does: the framework installs its X error
    // handlers only for a stand-alone application, and without them a missing
    // window-manager atom on a bare X server ends the process.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

#if KORVEL_TESTS_USER_INTERFACE
    ProgramsOwnXServer display; // outlives the framework's connection to it

    if (! display.hasStarted())
    {
        // Without a display of their own the tests may share the one they were given; without one that answers
        // they cannot run, and a display the program was not given (the framework's ":0") may be another
        // program's, gone in the middle of the run.
        const char* given = std::getenv ("DISPLAY");

        if (given == nullptr || *given == 0)
        {
            std::fprintf (stderr, "No X display for the window tests: Xvfb did not start, and none was given "
                                  "(DISPLAY). Install Xvfb, or run the tests under xvfb-run.\n");
            return 1;
        }

        if (! displayAnswers (given))
        {
            std::fprintf (stderr,
                          "No X display for the window tests: Xvfb did not start, and the display given, %s, "
                          "does not answer.\n",
                          given);
            return 1;
        }

        std::fprintf (stderr, "The tests use the display they were given, %s, beside whatever else uses it\n", given);
    }
#endif

    // The test's own thread is the message thread. The test's own calls may read and write files there, outside the
    // message loop (MessageLoop's pumps), which runs the program's messages as the program does.
    juce::ScopedJuceInitialiser_GUI framework;
    const ThreadChecks::MessageThreadFileWork testsOwnCalls;
    return RUN_ALL_TESTS();
}

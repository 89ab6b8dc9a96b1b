#include "app/CommandLineProject.h"
#include "app/KorvelApplication.h"
#include "core/UnsavedWork.h"
#include "platform/ConsoleOutput.h"
#include "platform/InstanceLock.h"
#include "platform/LoopbackTarget.h"
#include "platform/TerminationRequests.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// How long the start waits for the home to say where the user's folders are before it takes the usual ones.
constexpr int userFoldersWaitMs = 3000;

/**
    What keeps the open project's unsaved edits for the end of this run: the
    program's engine is handed it, and the end reads it after every window
    and the engine have gone (never destroyed: a write left to a disk that
    never answers still reports to it as the process ends).
*/
UnsavedWork& unsavedWorkOfThisRun()
{
    static auto* work = new UnsavedWork(); // process-wide: the end is the process's, after the engine has gone
    return *work;
}

/** What is left of the time the end waits for the unsaved work's writes, counted from the request to end. */
int writesMsLeft()
{
    return std::max (0, KorvelApplication::endWritesMs - TerminationRequests::msSinceTheBoundStarted());
}

juce::JUCEApplicationBase* createKorvelApplication()
{
    Engine::Options options;
    options.unsavedWork = &unsavedWorkOfThisRun();

    // A test of the whole program gives the remote control a port of its own, so that runs side by side keep apart.
    const auto control = LoopbackTarget::fromEnvironment ("KORVEL_OSC_CONTROL_DOUBLE", 1);
    return new KorvelApplication (control ? control->ports[0] : KorvelOscControl::defaultPort, options);
}

/** The folder this start was made in, as the system's bytes; empty when it cannot be had. */
std::string workingFolder()
{
    std::error_code error;
    return std::filesystem::current_path (error).native();
}
} // namespace

// The framework's own guard against a second copy is a lock in a temporary
// folder that every user of the computer shares, and on Linux it hands
// nothing over: the program keeps one copy per user itself, before the
// framework starts.
int main (int argc, char* argv[])
{
    // The framework lists the fonts of every font folder at its first typeface, on the message thread, though the
    // program draws all its text in the typefaces it carries: the folders in the home, which may be a share that
    // stops answering, are left out of that list, unless the user names the folders.
    ::setenv ("JUCE_FONT_PATH", "/usr/share/fonts;/usr/local/share/fonts", 0);

    // Before any thread exists, the framework's included: every thread is made with SIGTERM, SIGINT and SIGHUP
    // blocked, and one thread of their own takes them, whatever the others wait for.
    TerminationRequests::takeSignals();

    // No thread of the program waits on its standard output or error, however full they are.
    ConsoleOutput::install();

    // What is still unwritten at the end waits a short while for a stream that is held up, not for ever.
    constexpr int lastWriteMs = 500;

    InstanceLock instance (InstanceLock::getRuntimeFolder(), "Korvel");

    // A path is made whole here, where the folder it was typed in is known, and one that is not UTF-8 keeps its
    // bytes: the copy that opens it may be another process, and the framework reads arguments as UTF-8.
    const auto arguments =
        CommandLineProject::resolveArguments (std::vector<std::string> (argv + 1, argv + argc), workingFolder());

    if (instance.isHeldElsewhere())
    {
        if (! instance.handOver (CommandLineProject::joinArguments (arguments)))
            return 1;

        std::cerr << "Korvel is already running for this user; it was handed this start's command line." << std::endl;
        ConsoleOutput::flush (lastWriteMs);
        return 0;
    }

    // Once, for the whole run: the framework finds them by reading the home, which may be a share that stops answering.
    UserFolders::lookUpOnce (userFoldersWaitMs);

    KorvelApplication::useInstanceLock (&instance);

    // Once the program has decided to end and kept what it must, the taking down of a large project does not hold
    // it up: the system takes back the memory at once. The status says whether every unsaved edit is in a file.
    KorvelApplication::useEndBound (
        []
        {
            const auto kept = unsavedWorkOfThisRun().finish (writesMsLeft());

            // The one thing of the orderly end that is left behind on disk otherwise; a disk that does not answer
            // keeps it.
            UserFolders::deleteTemporaryFilesFolderAtTheEnd();
            ConsoleOutput::flush (lastWriteMs);
            std::_Exit (kept);
        });

    // Ctrl+C again ends the program at once: what that leaves in no file is said first, and reaches the terminal.
    TerminationRequests::beforeEndingAtOnce (
        []
        {
            unsavedWorkOfThisRun().endAtOnce();
            ConsoleOutput::flush (lastWriteMs);
        });
    juce::JUCEApplicationBase::createInstance = &createKorvelApplication;
    std::vector<const char*> resolvedArgv { argv[0] };

    for (const auto& argument : arguments)
        resolvedArgv.push_back (argument.c_str());

    resolvedArgv.push_back (nullptr);
    const auto result = juce::JUCEApplicationBase::main ((int) arguments.size() + 1, resolvedArgv.data());
    KorvelApplication::useInstanceLock (nullptr);

    // The auto-save the end asked for may still be on its way, or a save: waited for a bounded while.
    const auto kept = unsavedWorkOfThisRun().finish (writesMsLeft());
    ConsoleOutput::flush (lastWriteMs);

    // A write left to a disk that never answers goes on on its thread: nothing is taken down under it.
    std::_Exit (result != 0 ? result : kept);
}

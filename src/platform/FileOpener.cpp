#include "platform/FileOpener.h"

#include "platform/FileSystemReads.h"

#if JUCE_LINUX || JUCE_MAC
#include <csignal>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;
#endif

namespace
{
// Types that the desktop runs rather than shows: executables, installers,
// shortcuts and scripts of the common interpreters.
const char* const programExtensions[] = {
    "exe",  "com",    "bat",         "cmd",       "msi", "msp",  "mst", "scr", "pif", "cpl",     "msc",     "ps1",
    "psm1", "vbs",    "vbe",         "js",        "jse", "wsf",  "wsh", "hta", "jar", "lnk",     "reg",     "inf",
    "sct",  "gadget", "application", "appref-ms", "sh",  "bash", "zsh", "csh", "ksh", "command", "desktop", "appimage",
    "run",  "py",     "pyw",         "pl",        "rb",  "app",  "apk", "deb", "rpm",
};

bool hasProgramExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();

    if (extension.isEmpty())
        return false;

    for (auto* e : programExtensions)
        if (extension == e)
            return true;

    return false;
}

/** An ELF or PE executable, or a script with an interpreter line, by the file's first bytes. */
bool startsLikeAProgram (const juce::MemoryBlock& start)
{
    const auto* head = static_cast<const char*> (start.getData());
    const auto read = start.getSize();

    if (read >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return true;

    return read >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == '#' && head[1] == '!'));
}

/** The first bytes a program is known by. */
FileSystemReads::WholeFile readStart (const juce::File& file)
{
    return FileSystemReads::readStart (file.getFullPathName().toStdString(), 4);
}
} // namespace

bool FileOpener::isProgram (const juce::File& file)
{
    if (hasProgramExtension (file))
        return true;

    const auto start = readStart (file);
    return start.wasRead() && startsLikeAProgram (start.bytes);
}

FileOpener::Outcome FileOpener::openDocument (const juce::File& file)
{
    const auto notFound = [&file]
    {
        return Outcome { Outcome::notFound,
                         "The file \"" + file.getFullPathName() + "\" was not opened: it does not exist." };
    };

    if (file == juce::File() || ! file.exists())
        return notFound();

    const Outcome program {
        Outcome::refusedProgram,
        "The file \"" + file.getFileName() +
            "\" is a program, not a document, so it was not started. Only documents can be opened."
    };

    if (hasProgramExtension (file))
        return program;

    // A folder opens in the file manager. Anything else is read through the checks of outside files first: a named
    // pipe's open would wait for a writer for good, and a device is not a document.
    if (! file.isDirectory())
    {
        const auto start = readStart (file);

        if (start.missing)
            return notFound();

        if (! start.wasRead())
            return { Outcome::refusedFile,
                     "The file \"" + file.getFullPathName() + "\" was not opened: " + start.refusal + "." };

        if (startsLikeAProgram (start.bytes))
            return program;
    }

    const auto result = launch (file);

    if (result.failed())
        return { Outcome::failed,
                 "The file \"" + file.getFileName() + "\" could not be opened: " + result.getErrorMessage() };

    return { Outcome::opened, {} };
}

FileOpener& FileOpener::system() noexcept
{
    static DesktopFileOpener systemOwn;
    return systemOwn;
}

//==============================================================================
DesktopFileOpener::DesktopFileOpener (juce::String openerCommand) : command (std::move (openerCommand)) {}

juce::Result DesktopFileOpener::launch (const juce::File& document)
{
#if JUCE_LINUX || JUCE_MAC
    const auto commandText = command.toStdString();
    const auto path = document.getFullPathName().toStdString();

    // The path is one argument of its own: no shell sees it, so no character in it can run anything.
    char* const argv[] = { const_cast<char*> (commandText.c_str()), const_cast<char*> (path.c_str()), nullptr };

    // The opener gets the signals this program blocks for its signal thread back, as a program started anew has them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t mask;
    pthread_sigmask (SIG_SETMASK, nullptr, &mask);

    for (const auto signal : { SIGTERM, SIGINT, SIGHUP })
        sigdelset (&mask, signal);

    posix_spawnattr_setsigmask (&attributes, &mask);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const auto error = posix_spawnp (&pid, commandText.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy (&attributes);

    if (error != 0)
        return juce::Result::fail ("the desktop's opener \"" + command + "\" could not be started (" +
                                   juce::String (strerror (error)) + ").");

    // The opener hands the document to an application and exits; collect it so that it leaves no zombie.
    std::thread ([pid] { waitpid (pid, nullptr, 0); }).detach();
    return juce::Result::ok();
#else
    if (document.startAsProcess())
        return juce::Result::ok();

    return juce::Result::fail ("the system has no application for this kind of file.");
#endif
}

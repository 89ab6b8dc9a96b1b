#include "platform/FileOpener.h"

#include "platform/FileSystemReads.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

/** A document to hand on, held open from its checks until the hand-over. */
class HeldDocument
{
public:
    ~HeldDocument()
    {
        if (folder >= 0)
            ::close (folder);
    }

    bool openFolder (const std::string& path)
    {
        // Never waits: a named pipe put there meanwhile is no folder, and fails at once.
        do
            folder = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        while (folder < 0 && errno == EINTR);

        if (folder >= 0)
            return true;

        missing = errno == ENOENT;
        refusal = errno == ENOTDIR ? juce::String ("it was replaced while it was being opened")
                                   : "it cannot be opened (" + juce::String (std::strerror (errno)) + ")";
        return false;
    }

    bool openFile (const std::string& path)
    {
        file = std::make_unique<FileSystemReads::OpenedFile> (path);

        if (file->getDescriptor() >= 0)
            return true;

        missing = file->getRefusal().missing;
        refusal = file->getRefusal().refusal;
        return false;
    }

    bool isMissing() const noexcept { return missing; }
    const juce::String& getRefusal() const noexcept { return refusal; }

    /** Up to count bytes from the start of the file. */
    juce::MemoryBlock readStart (size_t count) const
    {
        juce::MemoryBlock start (count);
        size_t read = 0;

        while (read < count)
        {
            const auto got =
                ::pread (descriptor(), static_cast<char*> (start.getData()) + read, count - read, (off_t) read);

            if (got > 0)
                read += (size_t) got;
            else if (got == 0 || errno != EINTR)
                break;
        }

        start.setSize (read);
        return start;
    }

    /**
        The held file by the path the system knows it by now, once that path is seen to lead to it; nothing when the
        file was moved out of every folder or deleted, or the path leads elsewhere.
    */
    std::optional<juce::File> findHandedFile (const juce::File& named) const
    {
        const auto path = FileSystemReads::currentPath (descriptor(), named.getFullPathName().toStdString());

        if (! path.has_value())
            return std::nullopt;

        return juce::File (juce::String::fromUTF8 (path->c_str()));
    }

private:
    int descriptor() const noexcept { return file != nullptr ? file->getDescriptor() : folder; }

    std::unique_ptr<FileSystemReads::OpenedFile> file;
    int folder = -1;
    bool missing = false;
    juce::String refusal;
};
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

    const auto refused = [&file] (const juce::String& why)
    {
        return Outcome { Outcome::refusedFile,
                         "The file \"" + file.getFullPathName() + "\" was not opened: " + why + "." };
    };

    const auto program = [] (const juce::File& named)
    {
        return Outcome { Outcome::refusedProgram,
                         "The file \"" + named.getFileName() +
                             "\" is a program, not a document, so it was not started. Only documents can be opened." };
    };

    if (file == juce::File())
        return notFound();

    const auto path = file.getFullPathName().toStdString();
    struct stat status = {};

    if (::stat (path.c_str(), &status) != 0)
        return notFound();

    if (hasProgramExtension (file))
        return program (file);

    // What is handed on is what was checked: a folder, or a regular file read through the checks of outside files (a
    // named pipe's open would wait for a writer for good, and a device or a socket is not a document). Both are held
    // open until the hand-over, and handed on by the path the system knows that open file by then.
    HeldDocument held;

    if (S_ISDIR (status.st_mode))
    {
        if (! held.openFolder (path))
            return held.isMissing() ? notFound() : refused (held.getRefusal());
    }
    else
    {
        if (! held.openFile (path))
            return held.isMissing() ? notFound() : refused (held.getRefusal());

        if (startsLikeAProgram (held.readStart (4)))
            return program (file);
    }

    const auto handed = held.findHandedFile (file);

    if (! handed.has_value())
        return refused ("it was replaced while it was being opened");

    // By the name it has now: a link to a program under a document's name would start the program.
    if (*handed != file && hasProgramExtension (*handed))
        return program (*handed);

    const auto result = launch (*handed);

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

    // Whatever opened them, and however: the opener, and the viewer it starts, get no descriptor beyond the standard
    // three, so that none holds one of this program's ports or files after it has ended.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
#if JUCE_LINUX
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);
#endif

    pid_t pid = 0;
    const auto error = posix_spawnp (&pid, commandText.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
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

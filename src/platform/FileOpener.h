#pragma once

#include <juce_core/juce_core.h>

/**
    Opens documents with the desktop's default application for their type, as
    a double-click in the file manager would. A mapping or an arrangement may
    open a document this way, but never start a program: programs and scripts
    are refused. The program uses the desktop's opener; tests install a double.
*/
class FileOpener
{
public:
    virtual ~FileOpener() = default;

    /** What became of a request to open a file. */
    struct Outcome
    {
        enum Status
        {
            opened,
            notFound,
            refusedProgram,
            refusedFile, // not a regular file or a folder (a named pipe, a device, a socket), or not readable
            failed
        };

        Status status;
        juce::String message; // a sentence for the performer; empty when opened

        bool wasOpened() const noexcept { return status == opened; }
    };

    /** Hands an existing document to the desktop, unchecked; an error text when that could not be started. */
    virtual juce::Result launch (const juce::File& document) = 0;

    /**
        Opens the file or folder with this opener unless it is missing, is a
        program, or is a file that cannot be read as one (a named pipe, a
        device, a socket). What is handed on is what was checked: the folder
        or regular file is held open from its checks to the hand-over, and
        handed on by the path the system knows it by then, once that path is
        seen to lead to it; a path that came to lead elsewhere meanwhile is
        refused. Reads the file's first bytes, never waiting for them, so keep
        it off the device thread.
    */
    Outcome openDocument (const juce::File& file);

    /** Whether opening the file would start a program: by its type, or by the first bytes of an executable or script.
     */
    static bool isProgram (const juce::File& file);

    /** The desktop's opener, which an engine uses unless its seams were handed another. */
    static FileOpener& system() noexcept;
};

/**
    The desktop's opener: on Linux the given command (xdg-open) started
    directly, without a shell, with the document's full path as its only
    argument; on Windows the shell's default verb for the document.
*/
class DesktopFileOpener final : public FileOpener
{
public:
    explicit DesktopFileOpener (juce::String openerCommand = "xdg-open");

    juce::Result launch (const juce::File& document) override;

private:
    juce::String command;
};

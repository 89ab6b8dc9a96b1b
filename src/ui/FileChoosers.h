#pragma once

#include "platform/FileWork.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Engine;

namespace juce
{
class FileChooser;
}

/** What a file chooser asks: its title, where it starts, which files it shows and whether it saves. */
struct FileChooserSpec
{
    juce::String title;
    juce::File initialLocation;
    juce::String wildcard;
    bool saving = false;
    bool warnAboutOverwriting = false; // ask before replacing an existing file
    bool choosingFolder = false;       // opens a folder instead of a file

    /**
        The file a save writes: a name typed without an extension gets the one
        that a wildcard of one pattern ("*.korvel") names, so that the file
        shows up when it is opened again. Other files are kept as they are.
    */
    juce::File withExpectedExtension (const juce::File& chosen) const;
};

/**
    Where the user picks files: the framework's asynchronous file choosers in
    the program, a scripted double in tests. The answer arrives later, on the
    message thread: the chosen file, or an empty File when the user cancelled.
*/
class FileChoosers
{
public:
    virtual ~FileChoosers() = default;

    virtual void choose (const FileChooserSpec& spec, std::function<void (const juce::File& chosen)> onChosen) = 0;

    /** The choosers provided to the engine (the program's own windows, a test's double), else windows of their own. */
    static FileChoosers& of (const Engine& engine) noexcept;
};

/**
    Shows the framework's asynchronous file chooser windows. Where one starts
    is looked at first on the file work of its folder (FileWork), a short
    while at most: a folder that is not there leaves the chooser to start in
    the home folder, and one whose disk does not answer in time there or in
    the documents folder (answeringFolderFor), which its title then says. It owns each chooser until the
    chooser has answered: one still open, or still to open, when these go is
    closed with them, and never answers. Message thread.
*/
class WindowFileChoosers final : public FileChoosers
{
public:
    /** Looks at where choosers start with the work given (an engine's); by default, with work of its own. */
    explicit WindowFileChoosers (FileWork* work = nullptr);
    ~WindowFileChoosers() override;

    void choose (const FileChooserSpec& spec, std::function<void (const juce::File&)> onChosen) override;

    /** Closes every chooser still open; none of them answers. */
    void closeAll();

    /** How long a chooser waits for the look at where it starts before it starts in the home folder. */
    static constexpr int startLookWaitMs = 400;

    /**
        Where a chooser starts whose place was looked at: the place, when it
        or its folder is there; else the home folder (offeredIn).
    */
    static juce::File startOf (const juce::File& location);

    /**
        Where a chooser starts whose place does not answer: the home folder,
        or the documents folder where the place lies in the home.
    */
    static juce::File answeringFolderFor (const juce::File& location);

    /** The folder, or a file there of the location's name, when the location names a file (has an extension). */
    static juce::File offeredIn (const juce::File& folder, const juce::File& location);

private:
    struct Waiting
    {
        FileChooserSpec spec;
        std::function<void (const juce::File&)> onChosen;
    };

    /** Opens the chooser once its start is known: there, or, not known in time, in the home folder. */
    void startWhenKnown (int waitingId, std::optional<juce::File> start);
    void launch (const FileChooserSpec& spec, std::function<void (const juce::File&)> onChosen);

    FileWork ownWork;
    FileWork& work;
    std::map<int, Waiting> waiting; // the choosers whose start is being looked at, by number
    int lastWaiting = 0;
    std::vector<std::unique_ptr<juce::FileChooser>> open;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WindowFileChoosers)

    WindowFileChoosers (const WindowFileChoosers&) = delete;
    WindowFileChoosers& operator= (const WindowFileChoosers&) = delete;
};

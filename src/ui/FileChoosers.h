#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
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
    Shows the framework's asynchronous file chooser windows. It owns each
    chooser until the chooser has answered: one still open when these go is
    closed with them, and never answers. Message thread.
*/
class WindowFileChoosers final : public FileChoosers
{
public:
    WindowFileChoosers();
    ~WindowFileChoosers() override;

    void choose (const FileChooserSpec& spec, std::function<void (const juce::File&)> onChosen) override;

    /** Closes every chooser still open; none of them answers. */
    void closeAll();

private:
    std::vector<std::unique_ptr<juce::FileChooser>> open;

    WindowFileChoosers (const WindowFileChoosers&) = delete;
    WindowFileChoosers& operator= (const WindowFileChoosers&) = delete;
};

#pragma once

#include "presets/AttachmentUnpack.h"
#include "presets/AttachmentUnpackProgress.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

/**
    Installs a preset's files into a new private folder on a thread of its
    own: all of them checked first, then written, with a progress the user
    can stop when there is much to write. A refused, failed or stopped
    install leaves no folder behind. The outcome comes once, on the message
    thread. Destroying the installer stops an install under way and waits
    until its thread has removed what it wrote; a folder whose outcome had not
    been told yet is removed too, so that only an outcome told hands a folder
    on.
*/
class AttachmentInstaller
{
public:
    struct Outcome
    {
        enum class Result
        {
            installed,
            refused, // a check or a write failed: problem says why
            stopped  // by the user
        };

        /** One attachment once installed. */
        struct Installed
        {
            AttachmentUnpack::Attachment::Kind kind;
            juce::String name;
            juce::File toOpen; // the file, or the folder's file to open, when it is there; else no file
        };

        Result result = Result::refused;
        juce::String problem;
        juce::File folder;                // once installed: where the files are
        std::vector<Installed> installed; // in the preset's order
    };

    /** From how many bytes to write on the progress is shown. */
    static constexpr juce::int64 progressShownFromBytes = (juce::int64) 32 << 20;

    /**
        Starts at once; the new folder is made below parentFolder, named
        "preset-" and six letters (given no folder, the install is refused).
        A long install shows how far it has come on progress, when there is
        one.
    */
    AttachmentInstaller (std::vector<AttachmentUnpack::Attachment> attachments, const juce::File& parentFolder,
                         const juce::String& presetName, AttachmentUnpackProgress* progress,
                         std::function<void (const Outcome&)> onDone, AttachmentUnpack::Limits limits = {});
    ~AttachmentInstaller();

private:
    struct Shared;

    static void run (std::vector<AttachmentUnpack::Attachment> attachments, juce::File parentFolder,
                     AttachmentUnpack::Limits limits, std::shared_ptr<Shared> shared,
                     std::weak_ptr<AttachmentInstaller*> installer);

    void began();
    void progressed (double fraction);
    void finished (const Outcome& outcome);

    std::shared_ptr<Shared> shared;
    juce::String presetName;
    AttachmentUnpackProgress* progress;
    std::function<void (const Outcome&)> onDone;
    std::unique_ptr<AttachmentUnpackProgress::Shown> shown;
    std::shared_ptr<AttachmentInstaller*> self; // what the thread's calls to the message thread find, until destroyed
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (AttachmentInstaller)
};

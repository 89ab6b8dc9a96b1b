#pragma once

#include "core/Engine.h"
#include "platform/HeldTemporaryFolder.h"
#include "presets/AttachmentInstaller.h"

#include <memory>
#include <vector>

/**
    The folders into which the loads of presets installed their files. Each
    stays for the rest of the run, even once no preset holds it, as documents
    opened from it may still be in use: a load of the very same files below
    the same folder finds them there instead of writing them again, so that
    loading a preset again adds nothing. The loads of a run go into a folder
    of the run's own in the temporary folder, which the run holds until it
    ends; the next start removes the folders of runs that have ended
    (removeLeftBehind). Message thread.
*/
class InstalledAttachments
{
public:
    KORVEL_DECLARE_SERVICE (InstalledAttachments)

    /** One load's folder of installed files. */
    class Folder
    {
    public:
        Folder (const juce::File& parent, std::vector<AttachmentUnpack::Attachment> attachments,
                AttachmentInstaller::Outcome outcome);
        ~Folder();

        /** What the install told: the folder and, for each attachment, what there is to open. */
        const AttachmentInstaller::Outcome& getOutcome() const noexcept { return outcome; }

        /** Whether these are the files it holds, installed below that folder, with every file to open still there. */
        bool holds (const juce::File& parent, const std::vector<AttachmentUnpack::Attachment>& attachments) const;

        /** Removes the folder now; the holders keep an object whose folder has gone. */
        void remove();

    private:
        const juce::File parent;
        const std::vector<AttachmentUnpack::Attachment> attachments; // share their texts with the preset's tree
        const AttachmentInstaller::Outcome outcome;
        bool removed = false;

        JUCE_DECLARE_NON_COPYABLE (Folder)
    };

    /** The name of the run's folder in the temporary folder begins with this, and six letters follow. */
    static constexpr const char* runFolderPrefix = "korvel-presets-";

    /** Lets go of the run's folder, which stays with everything in it. */
    ~InstalledAttachments();

    /**
        Where the loads of this run install their files: the run's own folder,
        made on first use; no folder (an empty File) when it cannot be made or
        the engine is going, as nothing would remove files installed elsewhere.
    */
    static juce::File getFolderForLoads (Engine& engine);

    /** The folder a load of this run installed these files into below the parent; else nullptr. */
    static std::shared_ptr<Folder> find (Engine& engine, const juce::File& parent,
                                         const std::vector<AttachmentUnpack::Attachment>& attachments);

    /**
        The engine takes charge of the folder an install made, for the rest
        of the run; when the engine is already going, the folder, whose files
        no one was offered, is removed at once.
    */
    static std::shared_ptr<Folder> adopt (Engine& engine, const juce::File& parent,
                                          std::vector<AttachmentUnpack::Attachment> attachments,
                                          const AttachmentInstaller::Outcome& outcome);

    /**
        Removes the folders of the runs that have ended, in the temporary
        folder (or the given one), with all they hold. A run still going, of
        another copy of the program or another user, keeps its own. Called as
        the program starts; returns how many went.
    */
    static int removeLeftBehind (const juce::File& parent = {});

private:
    InstalledAttachments() = default;

    HeldTemporaryFolder runFolder { runFolderPrefix };
    std::vector<std::shared_ptr<Folder>> folders;

    JUCE_DECLARE_NON_COPYABLE (InstalledAttachments)
};

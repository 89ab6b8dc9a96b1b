#pragma once

#include "core/Engine.h"
#include "presets/AttachmentInstaller.h"

#include <memory>
#include <vector>

/**
    The folders into which the loads of presets installed their files, while
    a preset holds them: a load of the very same files below the same folder
    finds them there instead of writing them again, a folder goes with all it
    holds once the last preset holding it lets go, and those still held go
    when the engine does, so that no load leaves its files behind. Message
    thread.
*/
class InstalledAttachments
{
public:
    KORVEL_DECLARE_SERVICE (InstalledAttachments, EngineSlot::installedPresetFiles)

    /** One load's folder of installed files; removed with everything in it when the last holder lets it go. */
    class Folder
    {
    public:
        Folder (const juce::File& parent, std::vector<AttachmentUnpack::Attachment> attachments,
                AttachmentInstaller::Outcome outcome);
        ~Folder();

        /** What the install told: the folder and, for each attachment, what there is to open. */
        const AttachmentInstaller::Outcome& getOutcome() const noexcept { return outcome; }

        /** Whether these are the files it holds, installed below that folder. */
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

    ~InstalledAttachments();

    /** The folder a load installed these files into below the parent, while something holds it; else nullptr. */
    static std::shared_ptr<Folder> find (Engine& engine, const juce::File& parent,
                                         const std::vector<AttachmentUnpack::Attachment>& attachments);

    /**
        The engine takes charge of the folder an install made: held by what
        this returns, removed when let go or at the latest when the engine
        goes (at once when the engine is already going).
    */
    static std::shared_ptr<Folder> adopt (Engine& engine, const juce::File& parent,
                                          std::vector<AttachmentUnpack::Attachment> attachments,
                                          const AttachmentInstaller::Outcome& outcome);

private:
    InstalledAttachments() = default;

    std::vector<std::weak_ptr<Folder>> folders;

    JUCE_DECLARE_NON_COPYABLE (InstalledAttachments)
};

#include "presets/InstalledAttachments.h"

#include "core/ThreadChecks.h"

#include <algorithm>
#include <iostream>

namespace
{
bool sameAttachment (const AttachmentUnpack::Attachment& a, const AttachmentUnpack::Attachment& b)
{
    return a.kind == b.kind && a.name == b.name && a.target == b.target && a.data == b.data;
}
} // namespace

InstalledAttachments::Folder::Folder (const juce::File& parentFolder,
                                      std::vector<AttachmentUnpack::Attachment> installedAttachments,
                                      AttachmentInstaller::Outcome installOutcome)
    : parent (parentFolder),
      attachments (std::move (installedAttachments)),
      outcome (std::move (installOutcome))
{
}

InstalledAttachments::Folder::~Folder() { remove(); }

bool InstalledAttachments::Folder::holds (const juce::File& parentFolder,
                                          const std::vector<AttachmentUnpack::Attachment>& others) const
{
    return ! removed && parentFolder == parent && outcome.folder.isDirectory() &&
           std::equal (attachments.begin(), attachments.end(), others.begin(), others.end(), sameAttachment);
}

void InstalledAttachments::Folder::remove()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    if (std::exchange (removed, true) || outcome.folder == juce::File() || ! outcome.folder.exists())
        return;

    if (! outcome.folder.deleteRecursively (false))
        std::cerr << "Korvel: the folder " << outcome.folder.getFullPathName()
                  << " of a preset's attached files could not be removed." << std::endl;
}

InstalledAttachments::~InstalledAttachments()
{
    // A preset still held (by a window, say) keeps its object, but its files go with the engine.
    for (auto& weak : folders)
        if (auto folder = weak.lock())
            folder->remove();
}

std::shared_ptr<InstalledAttachments::Folder>
InstalledAttachments::find (Engine& engine, const juce::File& parent,
                            const std::vector<AttachmentUnpack::Attachment>& attachments)
{
    auto* self = engine.find<InstalledAttachments>();

    if (self == nullptr)
        return nullptr;

    for (auto& weak : self->folders)
        if (auto folder = weak.lock(); folder != nullptr && folder->holds (parent, attachments))
            return folder;

    return nullptr;
}

std::shared_ptr<InstalledAttachments::Folder>
InstalledAttachments::adopt (Engine& engine, const juce::File& parent,
                             std::vector<AttachmentUnpack::Attachment> attachments,
                             const AttachmentInstaller::Outcome& outcome)
{
    auto folder = std::make_shared<Folder> (parent, std::move (attachments), outcome);
    auto* self = engine.find<InstalledAttachments>();

    if (self == nullptr)
    {
        // The engine is going: nothing would remove the folder later.
        folder->remove();
        return folder;
    }

    auto& folders = self->folders;
    folders.erase (std::remove_if (folders.begin(), folders.end(), [] (const auto& weak) { return weak.expired(); }),
                   folders.end());
    folders.push_back (folder);
    return folder;
}

/*
 * Remembers which attached files have been unpacked where, so that loading the same files again
 * finds them on disk. A load first asks find() with its parent folder and attachments; if that
 * gives nothing, it installs them and passes the outcome to adopt(), which adds a Folder to the
 * list that later calls of find() search. List and presets share each Folder through shared
 * pointers. The static functions look the service up in the engine at each call and have an answer
 * ready for when it is no longer there.
 */
#include "presets/InstalledAttachments.h"

#include "core/ThreadChecks.h"

#include <algorithm>
#include <iostream>

namespace
{
bool sameAttachment (const AttachmentUnpack::Attachment& a, const AttachmentUnpack::Attachment& b)
{
    // The data, by far the longest text, comes last, so a difference in kind, name or target
    // settles the matter before it is compared.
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

// Dropping the last reference deletes nothing on disk; remove() does that.
InstalledAttachments::Folder::~Folder() = default;

// Order counts: files A, B do not match a folder installed from B, A. Lists of different length
// are unequal too, as std::equal is given both ends. An empty toOpen marks an attachment with
// nothing to open, so it cannot be missing.
bool InstalledAttachments::Folder::holds (const juce::File& parentFolder,
                                          const std::vector<AttachmentUnpack::Attachment>& others) const
{
    // A file the user removed meanwhile is written again, into a new folder.
    return ! removed && parentFolder == parent && outcome.folder.isDirectory() &&
           std::all_of (outcome.installed.begin(), outcome.installed.end(),
                        [] (const auto& installed)
                        { return installed.toOpen == juce::File() || installed.toOpen.exists(); }) &&
           std::equal (attachments.begin(), attachments.end(), others.begin(), others.end(), sameAttachment);
}

void InstalledAttachments::Folder::remove()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    // The flag is set before the other tests, so a second call does nothing and holds() answers
    // false from here on, whatever becomes of the deletion.
    if (std::exchange (removed, true) || outcome.folder == juce::File() || ! outcome.folder.exists())
        return;

    // With false, links inside the folder are not followed: what they point to stays.
    if (! outcome.folder.deleteRecursively (false))
        std::cerr << "Korvel: the folder " << outcome.folder.getFullPathName()
                  << " of a preset's attached files could not be removed." << std::endl;
}

InstalledAttachments::~InstalledAttachments() = default;

juce::File InstalledAttachments::getFolderForLoads (Engine& engine)
{
    // Nothing would ever remove files installed anywhere else: without the run's folder, none are installed.
    if (auto* self = engine.find<InstalledAttachments>())
        return self->runFolder.getFolder();

    return {};
}

int InstalledAttachments::removeLeftBehind (const juce::File& parent)
{
    return HeldTemporaryFolder::removeLeftBehind (runFolderPrefix, parent);
}

std::shared_ptr<InstalledAttachments::Folder>
InstalledAttachments::find (Engine& engine, const juce::File& parent,
                            const std::vector<AttachmentUnpack::Attachment>& attachments)
{
    auto* self = engine.find<InstalledAttachments>();

    // Preset::installAttachments takes nullptr as the sign to unpack the files anew.
    if (self == nullptr)
        return nullptr;

    for (auto& folder : self->folders)
        if (folder->holds (parent, attachments))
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
        // Never null, but in no list, so find() cannot hand it to a later load.
        return folder;
    }

    // One whose files went (the user removed them) is replaced by the new install of the same files.
    auto& folders = self->folders;
    // This drops the list's reference alone; a preset still holding such a Folder keeps a valid
    // object.
    folders.erase (std::remove_if (folders.begin(), folders.end(),
                                   [] (const auto& f) { return ! f->getOutcome().folder.isDirectory(); }),
                   folders.end());
    folders.push_back (folder);
    return folder;
}

#include "presets/AttachmentInstaller.h"

#include "platform/PrivateTemporaryFolder.h"
#include "presets/PresetAttachments.h"

#include <juce_events/juce_events.h>

#include <iostream>

struct AttachmentInstaller::Shared
{
    std::atomic<bool> stop { false };
    juce::WaitableEvent shownOrStopped;

    // The folder the thread made, and whether its outcome reached the owner: read only once the thread has ended.
    juce::File folderMade;
    bool delivered = false;
};

namespace
{
/** The new folder the files go into: every path is put together inside it, part by part, and checked there. */
class InstallFolder final : public AttachmentUnpack::Destination
{
public:
    explicit InstallFolder (const juce::File& newFolder) : folder (newFolder) {}

    juce::Result createFolder (const juce::StringArray& path) override
    {
        const auto made = PresetAttachments::resolveInside (folder, path);
        return made == juce::File() ? juce::Result::fail ("outside the folder") : made.createDirectory();
    }

    std::unique_ptr<juce::OutputStream> createFile (const juce::StringArray& path) override
    {
        const auto file = PresetAttachments::resolveInside (folder, path);

        if (file == juce::File() || file.isDirectory() || file.getParentDirectory().createDirectory().failed())
            return nullptr;

        // The framework's stream opens an existing file at its end: an earlier file of the name is replaced.
        auto out = std::make_unique<juce::FileOutputStream> (file);

        if (! out->openedOk() || ! out->setPosition (0) || out->truncate().failed())
            return nullptr;

        return out;
    }

    bool hasWholeFile (const juce::StringArray& path, juce::int64 size) override
    {
        return PresetAttachments::resolveInside (folder, path).getSize() == size;
    }

private:
    const juce::File folder;
};
} // namespace

AttachmentInstaller::AttachmentInstaller (std::vector<AttachmentUnpack::Attachment> attachments,
                                          const juce::File& parentFolder, const juce::String& name,
                                          AttachmentUnpackProgress* progressToShow,
                                          std::function<void (const Outcome&)> done, AttachmentUnpack::Limits limits)
    : shared (std::make_shared<Shared>()),
      presetName (name),
      progress (progressToShow),
      onDone (std::move (done)),
      self (std::make_shared<AttachmentInstaller*> (this))
{
    worker = std::thread (&AttachmentInstaller::run, std::move (attachments), parentFolder, limits, shared,
                          std::weak_ptr<AttachmentInstaller*> (self));
}

AttachmentInstaller::~AttachmentInstaller()
{
    // Calls the thread has posted find nothing from here on; the thread removes what it wrote.
    self.reset();
    shared->stop = true;
    shared->shownOrStopped.signal();

    if (worker.joinable())
        worker.join();

    // Installed, but told to no one (the outcome was still on its way): nothing would ever remove the folder.
    if (! shared->delivered && shared->folderMade.isDirectory())
        shared->folderMade.deleteRecursively (false);
}

void AttachmentInstaller::run (std::vector<AttachmentUnpack::Attachment> attachments, juce::File parentFolder,
                               AttachmentUnpack::Limits limits, std::shared_ptr<Shared> shared,
                               std::weak_ptr<AttachmentInstaller*> installer)
{
    const auto post = [installer] (std::function<void (AttachmentInstaller&)> call)
    {
        juce::MessageManager::callAsync (
            [installer, call = std::move (call)]
            {
                if (auto found = installer.lock())
                    call (**found);
            });
    };

    Outcome outcome;
    const auto finish = [&post, &outcome, &shared] (const juce::Result& result)
    {
        outcome.result = result.wasOk() ? Outcome::Result::installed
                                        : (shared->stop ? Outcome::Result::stopped : Outcome::Result::refused);
        outcome.problem = result.wasOk() ? juce::String() : result.getErrorMessage();
        post ([outcome] (AttachmentInstaller& i) { i.finished (outcome); });
    };

    AttachmentUnpack unpack (std::move (attachments), limits);

    if (auto checked = unpack.check (shared->stop); checked.failed())
        return finish (checked);

    const auto expected = unpack.getExpectedBytes();
    const bool showsProgress = expected >= progressShownFromBytes;

    // A long unpack can be stopped from its progress before anything is written.
    if (showsProgress)
    {
        post ([] (AttachmentInstaller& i) { i.began(); });
        shared->shownOrStopped.wait();
    }

    if (shared->stop)
        return finish (juce::Result::fail ("stopped"));

    // Given no folder to install below (the run's own could not be made), it installs nothing: anywhere else,
    // nothing would ever remove the files.
    if (parentFolder == juce::File())
        return finish (
            juce::Result::fail ("No folder could be made for the preset's attached files in " +
                                juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()));

    const auto folder = createPrivateTemporaryFolder ("preset-", parentFolder);

    if (folder == juce::File())
        return finish (juce::Result::fail ("No folder could be made for the preset's attached files"));

    shared->folderMade = folder;

    InstallFolder destination (folder);
    int shownPercent = 0;

    const auto written =
        unpack.write (destination, shared->stop,
                      [&] (juce::int64 bytes)
                      {
                          const auto percent = (int) (bytes * 100 / std::max<juce::int64> (expected, 1));

                          if (showsProgress && percent > shownPercent)
                          {
                              shownPercent = percent;
                              post ([percent] (AttachmentInstaller& i) { i.progressed (percent / 100.0); });
                          }
                      });

    if (written.failed())
    {
        // A preset's files are installed all together or not at all.
        if (! folder.deleteRecursively (false))
            std::cerr << "Korvel: " << folder.getFullPathName()
                      << " holds part of a preset's files that could not be removed." << std::endl;

        return finish (written);
    }

    outcome.folder = folder;

    for (size_t i = 0; i < unpack.getAttachments().size(); ++i)
    {
        const auto& attachment = unpack.getAttachments()[i];
        const auto path = unpack.getPathToOpen (i);
        const auto file = path.isEmpty() ? juce::File() : PresetAttachments::resolveInside (folder, path);
        outcome.installed.push_back ({ attachment.kind, attachment.name, file.existsAsFile() ? file : juce::File() });
    }

    finish (juce::Result::ok());
}

void AttachmentInstaller::began()
{
    if (progress != nullptr)
        shown = progress->show (presetName,
                                [s = shared]
                                {
                                    s->stop = true;
                                    s->shownOrStopped.signal();
                                });

    shared->shownOrStopped.signal();
}

void AttachmentInstaller::progressed (double fraction)
{
    if (shown != nullptr)
        shown->setProgress (fraction);
}

void AttachmentInstaller::finished (const Outcome& outcome)
{
    shown.reset();

    // The thread ends right after posting this.
    if (worker.joinable())
        worker.join();

    shared->delivered = true;

    // Last: what is told may well destroy this installer.
    if (auto done = std::move (onDone))
        done (outcome);
}

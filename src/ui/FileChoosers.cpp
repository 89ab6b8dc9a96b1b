#include "ui/FileChoosers.h"

#include "core/Engine.h"
#include "platform/UserFolders.h"
#include "ui/ApplicationCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>

namespace
{
FileChoosers& windowChoosers() noexcept
{
    static WindowFileChoosers windows;
    return windows;
}

/** The first text field inside the component, depth first: the file's name in the framework's own chooser. */
juce::TextEditor* findTextField (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return field;

        if (auto* inside = findTextField (*child))
            return inside;
    }

    return nullptr;
}
} // namespace

FileChoosers& FileChoosers::of (const Engine& engine) noexcept
{
    if (auto* part = engine.findProvided<FileChoosers>())
        return *part;

    return windowChoosers();
}

juce::File FileChooserSpec::withExpectedExtension (const juce::File& chosen) const
{
    const auto pattern = wildcard.trim();

    const bool onePattern = pattern.startsWith ("*.") && ! pattern.substring (2).containsAnyOf ("*?;, ");

    if (! saving || ! onePattern || chosen == juce::File() || chosen.getFileExtension().isNotEmpty())
        return chosen;

    return chosen.withFileExtension (pattern.substring (1));
}

WindowFileChoosers::WindowFileChoosers (FileWork* workToUse) : work (workToUse != nullptr ? *workToUse : ownWork) {}

WindowFileChoosers::~WindowFileChoosers() { closeAll(); }

void WindowFileChoosers::closeAll()
{
    // A chooser's window is its own: it goes with the chooser, which then calls nothing.
    waiting.clear();
    const auto closing = std::exchange (open, {});
}

juce::File WindowFileChoosers::startOf (const juce::File& location)
{
    if (location != juce::File() && (location.isDirectory() || location.getParentDirectory().isDirectory()))
        return location;

    return offeredIn (juce::File::getSpecialLocation (juce::File::userHomeDirectory), location);
}

juce::File WindowFileChoosers::answeringFolderFor (const juce::File& location)
{
    // The chooser looks at everything in the folder it lists, and waits for that look as it goes elsewhere or
    // closes: a folder on the way to the one that does not answer (its share may be mounted there) would hold it.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto documents = UserFolders::getDocumentsFolder();

    for (const auto& folder : { home, documents })
        if (! location.isAChildOf (folder) && location != folder)
            return folder;

    return documents;
}

juce::File WindowFileChoosers::offeredIn (const juce::File& folder, const juce::File& location)
{
    // A file's name offered for a save is offered there too.
    return location.getFileExtension().isNotEmpty() ? folder.getChildFile (location.getFileName()) : folder;
}

void WindowFileChoosers::choose (const FileChooserSpec& spec, std::function<void (const juce::File&)> onChosen)
{
    const auto location = spec.initialLocation;

    if (location == juce::File())
        return launch (spec, std::move (onChosen));

    // The framework's chooser looks at where it starts on this thread, and lists it: on a disk that does not
    // answer, it would hold the window. Looked at on a worker first, a short while at most; that of the place itself,
    // which a folder's own work shares, and a look held up there holds up no work of the folder above it. What waits
    // stays on this thread: the answer may hold trees.
    const auto id = ++lastWaiting;
    waiting[id] = { spec, std::move (onChosen) };

    work.run (location,
              [location, id, self = juce::WeakReference<WindowFileChoosers> (this)]
              {
                  FileWork::answer (
                      [start = startOf (location), id, self]
                      {
                          if (auto* choosers = self.get())
                              choosers->startWhenKnown (id, start);
                      });
              });

    juce::Timer::callAfterDelay (startLookWaitMs,
                                 [id, self = juce::WeakReference<WindowFileChoosers> (this)]
                                 {
                                     if (auto* choosers = self.get())
                                         choosers->startWhenKnown (id, std::nullopt);
                                 });
}

void WindowFileChoosers::startWhenKnown (int id, std::optional<juce::File> start)
{
    // Only the first of the answer and the time-out opens it; a chooser closed meanwhile opens no more.
    const auto found = waiting.find (id);

    if (found == waiting.end())
        return;

    auto [spec, onChosen] = std::move (found->second);
    waiting.erase (found);

    if (start.has_value())
    {
        spec.initialLocation = *start;
    }
    else
    {
        const auto folder = answeringFolderFor (spec.initialLocation);
        spec.title << " (" << spec.initialLocation.getFullPathName() << " does not answer: starting in "
                   << folder.getFullPathName() << ")";
        spec.initialLocation = offeredIn (folder, spec.initialLocation);
    }

    launch (spec, std::move (onChosen));
}

void WindowFileChoosers::launch (const FileChooserSpec& spec, std::function<void (const juce::File&)> onChosen)
{
    auto* chooser =
        open.emplace_back (std::make_unique<juce::FileChooser> (spec.title, spec.initialLocation, spec.wildcard)).get();

    auto flags = spec.choosingFolder
                     ? juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::openMode
                     : juce::FileBrowserComponent::canSelectFiles |
                           (spec.saving ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode);

    if (spec.warnAboutOverwriting)
        flags |= juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (flags,
                          [this, chooser, onChosen = std::move (onChosen), spec] (const juce::FileChooser& fc)
                          {
                              // The system's dialogs add the extension themselves; the framework's own does not.
                              const auto chosen = spec.withExpectedExtension (fc.getResult());

                              // The chooser is inside this call: it goes once the call has returned.
                              const auto answered = std::find_if (open.begin(), open.end(),
                                                                  [chooser] (auto& c) { return c.get() == chooser; });

                              if (answered != open.end())
                              {
                                  std::shared_ptr<juce::FileChooser> done (std::move (*answered));
                                  open.erase (answered);
                                  juce::MessageManager::callAsync ([done] {});
                              }

                              if (onChosen)
                                  onChosen (chosen);
                          });

    // The framework's own chooser, where the system has none, is a window of the program too. Saving, it opens with
    // the keys in the file's name, so that typing at once names the file.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
    {
        ApplicationCommands::passKeysTo (*box);

        if (auto* name = spec.saving ? findTextField (*box) : nullptr)
        {
            name->grabKeyboardFocus();

            // Escape there cancels, as the chooser's Cancel does: the field would keep the key to itself.
            name->onEscapeKey = [chooserBox = juce::Component::SafePointer<juce::Component> (box)]
            {
                if (chooserBox != nullptr)
                    chooserBox->setVisible (false);
            };
        }
    }
}

#include "ui/FileChoosers.h"

#include "core/Engine.h"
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

WindowFileChoosers::WindowFileChoosers() = default;

WindowFileChoosers::~WindowFileChoosers() { closeAll(); }

void WindowFileChoosers::closeAll()
{
    // A chooser's window is its own: it goes with the chooser, which then calls nothing.
    const auto closing = std::exchange (open, {});
}

void WindowFileChoosers::choose (const FileChooserSpec& spec, std::function<void (const juce::File&)> onChosen)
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

    // The framework's own chooser, where the system has none, is a window of the program too.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        ApplicationCommands::passKeysTo (*box);
}

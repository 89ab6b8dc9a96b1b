#include "ui/FileChoosers.h"

#include "core/Engine.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

void WindowFileChoosers::choose (const FileChooserSpec& spec, std::function<void (const juce::File&)> onChosen)
{
    auto chooser = std::make_shared<juce::FileChooser> (spec.title, spec.initialLocation, spec.wildcard);

    auto flags = spec.choosingFolder
                     ? juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::openMode
                     : juce::FileBrowserComponent::canSelectFiles |
                           (spec.saving ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode);

    if (spec.warnAboutOverwriting)
        flags |= juce::FileBrowserComponent::warnAboutOverwriting;

    // The chooser must live until it has answered; its own callback holds it.
    chooser->launchAsync (flags,
                          [chooser, onChosen, spec] (const juce::FileChooser& fc) mutable
                          {
                              // The system's dialogs add the extension themselves; the framework's own does not.
                              const auto chosen = spec.withExpectedExtension (fc.getResult());

                              if (onChosen)
                                  onChosen (chosen);

                              juce::MessageManager::callAsync ([c = std::move (chooser)] {});
                          });
}

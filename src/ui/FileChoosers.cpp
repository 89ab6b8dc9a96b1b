#include "ui/FileChoosers.h"

#include "platform/InstalledOrSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

FileChoosers& FileChoosers::get() noexcept { return InstalledOrSystem<FileChoosers, WindowFileChoosers>::get(); }

void FileChoosers::install (FileChoosers* choosersToUse) noexcept
{
    InstalledOrSystem<FileChoosers, WindowFileChoosers>::install (choosersToUse);
}

void WindowFileChoosers::choose (const FileChooserSpec& spec, std::function<void (const juce::File&)> onChosen)
{
    auto chooser = std::make_shared<juce::FileChooser> (spec.title, spec.initialLocation, spec.wildcard);

    auto flags = juce::FileBrowserComponent::canSelectFiles |
                 (spec.saving ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode);

    if (spec.warnAboutOverwriting)
        flags |= juce::FileBrowserComponent::warnAboutOverwriting;

    // The chooser must live until it has answered; its own callback holds it.
    chooser->launchAsync (flags,
                          [chooser, onChosen] (const juce::FileChooser& fc) mutable
                          {
                              const auto chosen = fc.getResult();

                              if (onChosen)
                                  onChosen (chosen);

                              juce::MessageManager::callAsync ([c = std::move (chooser)] {});
                          });
}

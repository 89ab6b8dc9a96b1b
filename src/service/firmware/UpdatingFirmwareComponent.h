#pragma once

#include "ui/look/IconComponent.h"

#include <memory>

class OndoGloveFirmwareUpdater;

namespace FirmwareScreens
{
/**
    The firmware wizard's progress page. Shown, it starts the update on its
    thread "FirmwareUpdate" and moves its bar one fifth of the way still left
    at every step, naming the step; the outcome goes to the wizard's result
    page.

    Closing the wizard waits up to three seconds for the thread. A boot-loader
    host still writing then finishes its pass unseen (stopping half-way would
    leave the glove without firmware) and is joined when the program ends.
*/
class UpdatingFirmwareComponent final : public juce::Component
{
public:
    static constexpr int stopWaitMs = 3000;

    explicit UpdatingFirmwareComponent (OndoGloveFirmwareUpdater& wizard);
    ~UpdatingFirmwareComponent() override;

    /**
        Any thread, while the page exists: on the message thread the bar
        becomes full when complete, otherwise moves a fifth of the way left,
        and shows the text.
    */
    void updateProgress (const juce::String& text, bool complete);

    /** Any thread, while the page exists: the wizard shows the result, empty for success. */
    void setSuccessful (bool success, juce::String text);

    /** 1 (the wizard shows the page) starts the update, unless it runs already. */
    void handleCommandMessage (int commandId) override;

    void resized() override;

    double getProgress() const noexcept { return progress; }
    const juce::String& getProgressText() const noexcept { return progressText; }
    bool isUpdateRunning() const;

    /** Waits for the update threads that outlived their pages; the program calls it as it ends. */
    static void waitForUnfinishedUpdates();

    /** Whether a glove is being written now, on any thread. */
    static bool isAnyUpdateWriting() noexcept;

private:
    class UpdateThread;
    using Page = juce::Component::SafePointer<UpdatingFirmwareComponent>;

    static void postProgress (Page page, const juce::String& text, bool complete);
    static void postResult (Page page, bool success, const juce::String& text);

    /** Message thread. */
    void showProgress (const juce::String& text, bool complete);

    OndoGloveFirmwareUpdater& wizard;
    const Page self { this };
    double progress = 0.0;
    juce::String progressText;
    juce::ProgressBar progressBar { progress };
    IconComponent syncIcon;
    std::unique_ptr<UpdateThread> thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdatingFirmwareComponent)
};
} // namespace FirmwareScreens

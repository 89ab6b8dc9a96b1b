#include "service/firmware/UpdatingFirmwareComponent.h"

#include "core/Clock.h"
#include "core/Engine.h"
#include "platform/RuleChecks.h"
#include "service/firmware/BootloaderConversation.h"
#include "service/firmware/FirmwareUpdateSequence.h"
#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "ui/look/ThemeColours.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace FirmwareScreens
{
namespace
{
// After the image has been written the bar stays full this long before the result shows.
constexpr int resultDelayMs = 1000;

struct UnfinishedUpdates
{
    std::mutex lock;
    std::vector<std::unique_ptr<juce::Thread>> threads;
};

UnfinishedUpdates& unfinishedUpdates()
{
    static UnfinishedUpdates updates;
    return updates;
}

std::atomic<int> passesWriting { 0 }; // process-wide: the program's end waits for every glove being written
} // namespace

bool UpdatingFirmwareComponent::isAnyUpdateWriting() noexcept { return passesWriting.load() > 0; }

// Everything from the update thread reaches the page as a message, dropped once the page is gone.
void UpdatingFirmwareComponent::postProgress (Page page, const juce::String& text, bool complete)
{
    juce::MessageManager::callAsync (
        [page, text, complete]
        {
            if (page != nullptr)
                page->showProgress (text, complete);
        });
}

void UpdatingFirmwareComponent::postResult (Page page, bool success, const juce::String& text)
{
    juce::MessageManager::callAsync (
        [page, success, text]
        {
            if (page != nullptr)
                page->wizard.showResult (success ? juce::String() : text);
        });
}

/** The update's thread: one pass of the sequence, with copies of what it needs; it never touches the page. */
class UpdatingFirmwareComponent::UpdateThread final : public juce::Thread,
                                                      private FirmwareUpdateSequence::Reporter
{
public:
    UpdateThread (Page pageToReport, std::shared_ptr<sensorlink::ConnectionConfig> configToUse,
                  std::shared_ptr<BootloaderConversation> conversationToUse, juce::String path)
        : juce::Thread ("FirmwareUpdate"),
          page (std::move (pageToReport)),
          config (std::move (configToUse)),
          conversation (std::move (conversationToUse)),
          hexPath (std::move (path))
    {
    }

    ~UpdateThread() override { stopThread (-1); }

    void run() override
    {
        // A glove already waiting in its boot loader is written where it waits.
        if (conversation != nullptr)
            FirmwareUpdateSequence::runInConversation (conversation, hexPath, *this);
        else
            FirmwareUpdateSequence::run (config, hexPath, *this);

        // The pass's share of the conversation goes with it: the wizard's decides whether another try uses it.
        conversation = nullptr;
        passesWriting.fetch_sub (1); // counted as it was started
    }

private:
    void updateProgress (const juce::String& text, bool complete) override { postProgress (page, text, complete); }

    void failed (const juce::String& reason) override { postResult (page, false, reason); }

    void leftWaiting (std::shared_ptr<BootloaderConversation> waiting) override
    {
        // Reaches the wizard before the result does: "Try Again" offers the glove where it waits.
        juce::MessageManager::callAsync (
            [p = page, waiting]
            {
                if (p != nullptr)
                    p->wizard.setBootloaderConversation (waiting);
            });
    }

    void succeeded() override
    {
        // A page gone by then would drop the result anyway.
        juce::MessageManager::callAsync (
            [p = page]
            {
                if (p != nullptr)
                    p->wizard.getEngine().callAfterDelay (resultDelayMs, [p] { postResult (p, true, {}); });
            });
    }

    const Page page;
    const std::shared_ptr<sensorlink::ConnectionConfig> config;
    std::shared_ptr<BootloaderConversation> conversation;
    const juce::String hexPath;
};

UpdatingFirmwareComponent::UpdatingFirmwareComponent (OndoGloveFirmwareUpdater& w)
    : wizard (w),
      syncIcon ("sync_24px", getColourForId (ColourIds::black), getColourForId (ColourIds::white))
{
    progressBar.setColour (juce::ProgressBar::foregroundColourId, getColourForId (ColourIds::accent));
    addAndMakeVisible (syncIcon);
    addAndMakeVisible (progressBar);
}

UpdatingFirmwareComponent::~UpdatingFirmwareComponent()
{
    if (thread == nullptr)
        return;

    // The sequence does not look at the request; a pass that outlasts the wait goes on without the page.
    thread->signalThreadShouldExit();

    if (thread->waitForThreadToExit (stopWaitMs))
        return;

    auto& unfinished = unfinishedUpdates();
    const std::lock_guard<std::mutex> l (unfinished.lock);
    auto& threads = unfinished.threads;
    threads.erase (std::remove_if (threads.begin(), threads.end(), [] (auto& t) { return ! t->isThreadRunning(); }),
                   threads.end());
    threads.push_back (std::move (thread));
}

void UpdatingFirmwareComponent::waitForUnfinishedUpdates()
{
    std::vector<std::unique_ptr<juce::Thread>> threads;

    {
        auto& unfinished = unfinishedUpdates();
        const std::lock_guard<std::mutex> l (unfinished.lock);
        threads.swap (unfinished.threads);
    }

    // Each thread's destructor waits for its pass to end; the boot-loader host's time-outs bound it.
    threads.clear();
}

bool UpdatingFirmwareComponent::isUpdateRunning() const { return thread != nullptr && thread->isThreadRunning(); }

void UpdatingFirmwareComponent::updateProgress (const juce::String& text, bool complete)
{
    postProgress (self, text, complete);
}

void UpdatingFirmwareComponent::setSuccessful (bool success, juce::String text) { postResult (self, success, text); }

void UpdatingFirmwareComponent::showProgress (const juce::String& text, bool complete)
{
    progress = complete ? 1.0 : progress + (1.0 - progress) / 5.0;
    progressText = text;
    progressBar.setTextToDisplay (text);
}

void UpdatingFirmwareComponent::handleCommandMessage (int commandId)
{
    if (commandId != WizardComponent::pageShownCommand || isUpdateRunning())
        return;

    // Each pass, a later one after "Try Again" too, starts with an empty bar.
    progress = 0.0;
    progressText.clear();
    progressBar.setTextToDisplay ({});

    const auto hexPath = wizard.getFirmwareFilePath();

    // Still looked at here, and read by the pass: the image the service technician chose, on the machine's own disk.
    const ThreadChecks::MessageThreadFileWork chosenImage;

    if (const auto noFile = FirmwareUpdateSequence::whyNoFileAt (hexPath); noFile.isNotEmpty())
    {
        setSuccessful (false, FirmwareUpdateSequence::describeNotValid (noFile));
        return;
    }

    thread = std::make_unique<UpdateThread> (self, wizard.getConnectionConfig(), wizard.getBootloaderConversation(),
                                             hexPath);
    passesWriting.fetch_add (1); // from before the pass begins: the program's end never comes between
    thread->startThread();
}

void UpdatingFirmwareComponent::resized()
{
    auto area = getLocalBounds().reduced (10);
    const auto top = area.removeFromTop (30);
    syncIcon.setBounds (top.withSizeKeepingCentre (juce::jmin (30, top.getWidth()), top.getHeight()));
    area.removeFromTop (10);
    progressBar.setBounds (area.withSizeKeepingCentre (area.getWidth(), juce::jmin (24, area.getHeight())));
}
} // namespace FirmwareScreens

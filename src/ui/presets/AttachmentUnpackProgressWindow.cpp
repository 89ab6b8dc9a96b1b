/*
 * Puts a progress bar and a Cancel button in a dialog and gives the unpacking code a handle to
 * them. The handle, ShownUnpack, does not own the dialog: it watches window and content through
 * safe pointers, since the user may close them first. Destroying the handle closes the window
 * without cancelling, whereas the button or the user's closing runs the cancel function, at most
 * once.
 */
#include "ui/presets/AttachmentUnpackProgressWindow.h"

#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class UnpackProgressComponent final : public juce::Component
{
public:
    UnpackProgressComponent (const juce::String& presetName, std::function<void()> cancel)
        : onCancel (std::move (cancel))
    {
        message.setText ("Installing the files of the preset \"" + presetName + "\"...", juce::dontSendNotification);
        addAndMakeVisible (message);
        addAndMakeVisible (bar);
        cancelButton.onClick = [this] { cancelOnce(); };
        addAndMakeVisible (cancelButton);
        setSize (420, 130);
    }

    // Closed by the user, the window takes its content with it: that too stops the unpack.
    ~UnpackProgressComponent() override { cancelOnce(); }

    // Drops the cancel function without calling it, so that the destructor finds nothing to run.
    // Has to be called before a finished unpack's window is closed.
    void finish() { onCancel = nullptr; }

    void resized() override
    {
        auto area = getLocalBounds().reduced (16);
        message.setBounds (area.removeFromTop (24));
        area.removeFromTop (8);
        bar.setBounds (area.removeFromTop (24));
        cancelButton.setBounds (area.removeFromBottom (28).removeFromRight (100));
    }

    // The bar keeps a reference to this number and polls it with its own timer, so storing a value
    // is enough to move it. Declared before the bar, whose constructor already reads it.
    double progress = 0.0;

private:
    // Pressing Cancel and then closing the window cancels once: the first call takes the function
    // and the second finds none.
    void cancelOnce()
    {
        if (auto cancel = std::move (onCancel))
            cancel();

        // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
        onCancel = nullptr;
    }

    std::function<void()> onCancel;
    juce::Label message;
    juce::ProgressBar bar { progress };
    juce::TextButton cancelButton { "Cancel" };
};

class ShownUnpack final : public AttachmentUnpackProgress::Shown
{
public:
    ShownUnpack (DialogWindowManager* dialogs, const juce::String& presetName, std::function<void()> onCancel)
    {
        auto* shown = new UnpackProgressComponent (presetName, std::move (onCancel));
        content = shown;

        // Without a manager, the delete below runs the content's destructor and with it onCancel,
        // before show() has returned; the safe pointer then reads null and setProgress does
        // nothing.
        if (dialogs != nullptr)
            window = dialogs->openDialogWindow ("Installing Preset Files", shown);
        else
            delete shown; // the program is closing: there is no window to show it in
    }

    ~ShownUnpack() override
    {
        // Has to precede the closing of the window: destroying the content while it still holds
        // its function would report a cancel for an unpack that has ended.
        if (auto* c = content.getComponent())
            c->finish();

        if (auto* w = window.getComponent())
            w->exitModalState (0);
    }

    void setProgress (double fraction) override
    {
        // Null once the user has closed the window; later progress is dropped.
        if (auto* c = content.getComponent())
            c->progress = fraction;
    }

private:
    juce::Component::SafePointer<UnpackProgressComponent> content;
    juce::Component::SafePointer<juce::DialogWindow> window;
};
} // namespace

std::unique_ptr<AttachmentUnpackProgress::Shown> AttachmentUnpackProgressWindow::show (const juce::String& presetName,
                                                                                       std::function<void()> onCancel)
{
    // None once the windows' services have gone: a preset still unpacking as the program closes shows no window.
    return std::make_unique<ShownUnpack> (UserInterfaceServices::serviceOf<DialogWindowManager> (engine), presetName,
                                          std::move (onCancel));
}

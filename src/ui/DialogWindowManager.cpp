/*
 * Creates the program's tool windows and keeps track of them until they are dismissed. A modal
 * window lives as long as its modal state, after which the framework deletes it; a non-modal one
 * posts its own deletion when closed. Both report to forget, which empties their entry, and both
 * do so through a weak reference to the manager.
 */
#include "ui/DialogWindowManager.h"

#include "ui/ApplicationCommands.h"
#include "ui/NoticeWindow.h"
#include "ui/look/ThemeColours.h"

namespace
{
/** A tool window outside the modal state: closing it deletes it, once the event that closed it is over. */
class NonModalToolWindow final : public juce::DialogWindow
{
public:
    NonModalToolWindow (const juce::String& title, juce::Colour background, juce::Component* content)
        : juce::DialogWindow (title, background, true, true)
    {
        // True sizes the window to its content, so the content must be set before the window is
        // centred by its own size.
        setContentOwned (content, true);
        setUsingNativeTitleBar (true);
        setResizable (true, false);
        centreAroundComponent (nullptr, getWidth(), getHeight());
    }

    std::function<void (juce::Component*)> onClose;

    void closeButtonPressed() override
    {
        // Closing can be requested again before the posted deletion runs; the flag keeps onClose
        // to one call.
        if (closing)
            return;

        closing = true;
        setVisible (false);

        if (onClose)
            onClose (this);

        // Deleting at once would destroy the window inside its own event handler. If something
        // else deletes it before this runs, the pointer is null and the delete does nothing.
        juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (this)]
                                         { delete self.getComponent(); });
    }

    bool escapeKeyPressed() override
    {
        closeButtonPressed();
        return true;
    }

private:
    bool closing = false;
};

/**
    A modal tool window, as the framework's dialog windows launched asynchronously are, but one that lets the
    notices take input: a notice that comes while it is open can be read and closed.
*/
class ModalToolWindow final : public juce::DialogWindow
{
public:
    ModalToolWindow (const juce::String& title, juce::Colour background, juce::Component* content)
        : juce::DialogWindow (title, background, true, true)
    {
        setContentOwned (content, true);
        centreAroundComponent (nullptr, getWidth(), getHeight());
        setResizable (true, false);
        setUsingNativeTitleBar (true);
    }

    // Hiding is enough: the framework ends the modal state of a component that is no longer
    // showing, then deletes the window, as openDialogWindow asks it to.
    void closeButtonPressed() override { setVisible (false); }

    bool canModalEventBeSentToComponent (const juce::Component* target) override
    {
        return NoticeWindow::isInNotice (target);
    }
};
} // namespace

DialogWindowManager::~DialogWindowManager()
{
    // The framework deletes the modal tool windows as their modal state ends; the others are this list's own.
    for (auto& entry : windows)
        if (auto* window = dynamic_cast<NonModalToolWindow*> (entry.getComponent()))
            delete window;
}

void DialogWindowManager::forget (juce::Component* window)
{
    for (auto& entry : windows)
        if (entry.getComponent() == window)
            entry = nullptr;
}

juce::DialogWindow* DialogWindowManager::openNonModalWindow (const juce::String& title, juce::Component* content)
{
    auto* window = new NonModalToolWindow (title, getThemedColour (27, 33), content);
    window->onClose = [manager = juce::WeakReference<DialogWindowManager> (this)] (juce::Component* closed)
    {
        if (manager != nullptr)
            manager->forget (closed);
    };

    ApplicationCommands::passKeysTo (*window);
    window->setVisible (true);
    window->toFront (true);
    windows.add (window);
    return window;
}

juce::DialogWindow* DialogWindowManager::openDialogWindow (const juce::String& title, juce::Component* content)
{
    auto* window = new ModalToolWindow (title, getThemedColour (27, 33), content);
    // The last argument hands the window to the framework, to be deleted when its modal state
    // ends; no other code here may delete it.
    window->enterModalState (true, nullptr, true);

    ApplicationCommands::passKeysTo (*window);

    // The manager's destructor leaves modal windows alone, so this callback can run after the
    // manager has gone.
    const auto forgetWindow = [manager = juce::WeakReference<DialogWindowManager> (this), window] (int)
    {
        if (manager != nullptr)
            manager->forget (window);
    };

    // A callback can be attached only to a component that is already modal, so this has to follow
    // enterModalState.
    juce::ModalComponentManager::getInstance()->attachCallback (window,
                                                                juce::ModalCallbackFunction::create (forgetWindow));

    windows.add (window);
    return window;
}

void DialogWindowManager::hideAllWindows()
{
    for (auto& entry : windows)
        if (auto* window = entry.getComponent())
            window->setVisible (false);
}

void closeEnclosingDialog (juce::Component& component, int result)
{
    // The search starts at the parent, so a dialog passed in itself is not found. The result goes
    // to the callbacks of the modal state, of which forgetWindow ignores it.
    if (auto* dialog = component.findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
}

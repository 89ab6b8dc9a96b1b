#include "ui/DialogWindowManager.h"

#include "ui/look/ThemeColours.h"

DialogWindowManager::~DialogWindowManager() = default;

juce::DialogWindow* DialogWindowManager::openDialogWindow (const juce::String& title, juce::Component* content)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = getThemedColour (27, 33);
    options.content.setOwned (content);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;

    auto* window = options.launchAsync();

    if (window == nullptr)
        return nullptr;

    juce::ModalComponentManager::getInstance()->attachCallback (
        window, juce::ModalCallbackFunction::create (
                    [window] (int)
                    {
                        if (auto* manager = getInstanceWithoutCreating())
                            for (auto& entry : manager->windows)
                                if (entry.getComponent() == window)
                                    entry = nullptr;
                    }));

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
    if (auto* dialog = component.findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
}

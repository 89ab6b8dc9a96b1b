#pragma once

#include "ui/NoticeComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

/**
    The window of a notice: shown at once, centred on the window it concerns
    (the screen, without one) and wholly on the screen, and not modal, so that
    every other window of the program keeps taking input while it is open; it
    takes the keyboard only when the user gives it to it. Its close button and
    the notice's "OK" both call onClose; the owner decides when the window
    goes.
*/
class NoticeWindow : public juce::DocumentWindow
{
public:
    NoticeWindow (const juce::String& windowTitle, std::unique_ptr<NoticeComponent> notice,
                  juce::Component* concerned = nullptr);

    std::function<void()> onClose;

    /** Called whenever the window system has brought the window to the front. */
    std::function<void()> onBroughtToFront;

    NoticeComponent& getNotice() noexcept { return *notice; }

    void closeButtonPressed() override;

    int getDesktopWindowStyleFlags() const override;

    /** Shown or hidden without taking the keyboard from the window the user types in. */
    void visibilityChanged() override;

    /** Put back where it was placed when a window manager put it elsewhere as it showed it. */
    void moved() override;

    void broughtToFront() override;

    /**
        Whether the component is in a notice window: a modal window lets it take input, so that a notice can be read
        and closed while a tool window or a question is open.
    */
    static bool isInNotice (const juce::Component* component);

private:
    NoticeComponent* notice;

    /** Where the window was placed, until it has been seen there on the screen. */
    std::optional<juce::Rectangle<int>> placed;

    /** Where a window manager put the window instead, once seen there. */
    std::optional<juce::Rectangle<int>> putBackFrom;
    int putsBack = 0;
    bool puttingBack = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticeWindow)
};

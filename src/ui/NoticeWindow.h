#pragma once

#include "ui/NoticeComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    The window of a notice: shown at once, centred on the screen, and not
    modal, so that every other window of the program keeps taking input while
    it is open; it takes the keyboard only when the user gives it to it. Its
    close button and the notice's "OK" both call onClose; the owner decides
    when the window goes.
*/
class NoticeWindow : public juce::DocumentWindow
{
public:
    NoticeWindow (const juce::String& windowTitle, std::unique_ptr<NoticeComponent> notice);

    std::function<void()> onClose;

    NoticeComponent& getNotice() noexcept { return *notice; }

    void closeButtonPressed() override;

    /** Shown or hidden without taking the keyboard from the window the user types in. */
    void visibilityChanged() override;

private:
    NoticeComponent* notice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticeWindow)
};

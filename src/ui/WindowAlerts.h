#pragma once

#include "core/Alerts.h"
#include "ui/NoticeWindow.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

/**
    Shows alerts as the framework's asynchronous alert windows, and notices
    that ask nothing in windows that are not modal, one for each title. Every
    window it opens takes the program's shortcuts. A question (an alert with a
    choice or a field) is never hidden: an alert that only says something
    waits while one is open, and a notice stands behind it. Otherwise a notice
    stands in front of the program's windows, whatever comes to the front or
    takes the keys meanwhile, and never takes the keys itself.
*/
class WindowAlerts final : public Alerts,
                           private juce::FocusChangeListener,
                           private juce::MouseListener
{
public:
    WindowAlerts() = default;
    ~WindowAlerts() override;

    void show (const AlertSpec& spec, std::function<void (int result)> onResult) override;
    void showWithTextFields (const AlertSpec& spec,
                             std::function<void (int result, const juce::StringArray& texts)> onResult) override;

    /** In the notice window of its title, shown (without the focus) or added to when already open. */
    void tell (const AlertSpec& spec) override;

    /** As tell; then runs once the notice's window has been closed, after the call that closed it. */
    void tell (const AlertSpec& spec, std::function<void()> then);

    /** Its text goes from the notice window of its title, which closes once it holds nothing. */
    void untell (const AlertSpec& told) override;

    /** In place of the text told, in the notice window of its title while it is shown. */
    void retell (const AlertSpec& told, const AlertSpec& now) override;

    /** Closes the notice windows, before the program's other windows go. */
    void closeNotices();

    /** What a new notice window is centred on: the window that finds (the main window); the screen without one. */
    void centreNoticesOn (std::function<juce::Component*()> findWindow);

    /** The notice window of a title while it is shown; null otherwise. */
    NoticeWindow* findNotice (const juce::String& title) const;

private:
    static bool isQuestion (const AlertSpec& spec);

    /** Opens the window modally; a question is kept among the open ones until it is answered. */
    void open (juce::AlertWindow* window, bool question, std::function<void (int result)> onResult);
    void questionAnswered (juce::AlertWindow* window);

    /** The open questions, oldest first; those the framework deleted unanswered are left out. */
    std::vector<juce::AlertWindow*> openQuestions();

    /** Puts the shown notices in front of the program's other windows, behind the open questions. */
    void putNoticesInFront();

    /** As putNoticesInFront, once the current event (and the framework's restacking in it) is over. */
    void putNoticesInFrontSoon();

    bool isAnyNoticeShown() const;

    /** Watches what may bring another of the program's windows to the front while notices are shown. */
    void watchWindows (bool shouldWatch);

    void globalFocusChanged (juce::Component* focused) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::map<juce::String, std::unique_ptr<NoticeWindow>> notices;
    std::map<juce::String, std::vector<std::function<void()>>> afterClosing; // by the notice's title
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> questions;
    std::vector<std::pair<AlertSpec, std::function<void (int)>>> waiting; // alerts that wait for the questions
    std::function<juce::Component*()> findWindowToCentreOn;
    bool watching = false, putInFrontPending = false, puttingInFront = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WindowAlerts)
};

#pragma once

#include "core/Alerts.h"
#include "ui/NoticeWindow.h"

#include <map>
#include <memory>

/**
    Shows alerts as the framework's asynchronous alert windows, and notices
    that ask nothing in windows that are not modal, one for each title.
*/
class WindowAlerts final : public Alerts
{
public:
    void show (const AlertSpec& spec, std::function<void (int result)> onResult) override;
    void showWithTextFields (const AlertSpec& spec,
                             std::function<void (int result, const juce::StringArray& texts)> onResult) override;

    /** In the notice window of its title, shown (without the focus) or added to when already open. */
    void tell (const AlertSpec& spec) override;

    /** Keys pressed in a notice's window go to these (the program's key mappings), as in its main window. */
    void passKeysTo (juce::KeyListener* keys) noexcept { keysForNotices = keys; }

    /** Closes the notice windows, before the program's other windows go. */
    void closeNotices();

    /** The notice window of a title while it is shown; null otherwise. */
    NoticeWindow* findNotice (const juce::String& title) const;

private:
    std::map<juce::String, std::unique_ptr<NoticeWindow>> notices;
    juce::KeyListener* keysForNotices = nullptr;
};

/*
 * Decides where alerts go and shows them as JUCE windows by default. Callers ask get for the
 * receiver: the one last installed or, when there is none, the static WindowAlerts. The pointer is
 * atomic, so it can be read on one thread while another swaps it.
 */
#include "model/Alerts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
WindowAlerts windowAlerts;
std::atomic<Alerts*> installedAlerts { nullptr };

juce::MessageBoxIconType toIconType (AlertSpec::Icon icon)
{
    switch (icon)
    {
        case AlertSpec::Icon::info:     return juce::MessageBoxIconType::InfoIcon;
        case AlertSpec::Icon::warning:  return juce::MessageBoxIconType::WarningIcon;
        case AlertSpec::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
        case AlertSpec::Icon::none:     break;
    }

    return juce::MessageBoxIconType::NoIcon;
}
} // namespace

Alerts& Alerts::get() noexcept
{
    if (auto* a = installedAlerts.load())
        return *a;

    return windowAlerts;
}

// Takes no ownership: the object must stay alive while installed. Null brings the window alerts
// back.
void Alerts::install (Alerts* alertsToUse) noexcept
{
    installedAlerts.store (alertsToUse);
}

void WindowAlerts::show (const AlertSpec& spec, std::function<void (int)> onResult)
{
    auto* window = new juce::AlertWindow (spec.title, spec.message, toIconType (spec.icon));

    // A single button has i == 0 and gets return alone; of three, the middle one gets no key.
    for (size_t i = 0; i < spec.buttons.size(); ++i)
    {
        const auto& b = spec.buttons[i];
        // The first button answers to return, the last to escape, as the framework's own alerts do.
        const auto key = i == 0 ? juce::KeyPress (juce::KeyPress::returnKey)
                                : (i + 1 == spec.buttons.size() ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());
        window->addButton (b.text, b.result, key);
    }

    // The last argument has JUCE delete the window once it is dismissed, so nothing here frees it.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([onResult] (int result) {
                                 if (onResult)
                                     onResult (result);
                             }),
                             true);
}

/*
 * Chooses where an engine's alerts go and gives Alerts its default behaviour. Each default ends in
 * show or does nothing, so a subclass has to supply only show.
 */
#include "core/Alerts.h"

#include "core/Engine.h"

#include <iostream>

namespace
{
Alerts& loggedAlerts() noexcept
{
    static LoggedAlerts logged; // process-wide: a log on standard error, with no state
    return logged;
}
} // namespace

Alerts& Engine::getAlerts() const noexcept
{
    if (auto* installed = findProvided<Alerts>())
        return *installed;

    return loggedAlerts();
}

// The callback passed here is empty, so a show must test it before calling it.
void Alerts::tell (const AlertSpec& spec) { show (spec, {}); }

void Alerts::untell (const AlertSpec&) {}

void Alerts::retell (const AlertSpec&, const AlertSpec& now) { tell (now); }

void Alerts::showWithTextFields (const AlertSpec& spec, std::function<void (int, const juce::StringArray&)> onResult)
{
    juce::StringArray texts;

    for (auto& field : spec.textFields)
        texts.add (field.text);

    // No choice can be made here, so each list answers with its first index: a field "A" and two
    // lists give "A", "0", "0".
    for (size_t i = 0; i < spec.comboBoxes.size(); ++i)
        texts.add ("0");

    show (spec,
          [texts, onResult] (int result)
          {
              if (onResult)
                  onResult (result, texts);
          });
}

void LoggedAlerts::show (const AlertSpec& spec, std::function<void (int)>)
{
    std::cerr << "Korvel: " << spec.title << ": " << spec.message << std::endl;
}

#include "core/Alerts.h"

#include "platform/InstalledOrSystem.h"

#include <iostream>

Alerts& Alerts::get() noexcept { return InstalledOrSystem<Alerts, LoggedAlerts>::get(); }

void Alerts::install (Alerts* alertsToUse) noexcept { InstalledOrSystem<Alerts, LoggedAlerts>::install (alertsToUse); }

void Alerts::showWithTextFields (const AlertSpec& spec, std::function<void (int, const juce::StringArray&)> onResult)
{
    juce::StringArray texts;

    for (auto& field : spec.textFields)
        texts.add (field.text);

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

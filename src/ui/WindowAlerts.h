#pragma once

#include "core/Alerts.h"

/** Shows alerts as the framework's asynchronous alert windows. */
class WindowAlerts final : public Alerts
{
public:
    void show (const AlertSpec& spec, std::function<void (int result)> onResult) override;
    void showWithTextFields (const AlertSpec& spec,
                             std::function<void (int result, const juce::StringArray& texts)> onResult) override;
};

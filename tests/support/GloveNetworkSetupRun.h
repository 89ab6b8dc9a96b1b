#pragma once

#include "support/MessageLoop.h"
#include "ui/devices/GloveNetworkSetupComponent.h"

namespace testing_support
{
/** Makes the user's choices, starts the configuration and runs the message loop until its outcome is shown. */
inline bool runGloveNetworkSetup (GloveNetworkSetupComponent& wizard, int networkType, const juce::String& ssid,
                                  const juce::String& password, int timeoutMs = 60000)
{
    wizard.networkType = networkType;
    wizard.routerSsid = ssid;
    wizard.routerPassword = password;
    wizard.configureGloves();

    return runMessageLoopUntil (
        [&] { return ! wizard.isConfiguring() && wizard.getCurrentPage() == &wizard.getCompletionPage(); }, timeoutMs);
}
} // namespace testing_support

#pragma once

#include "service/network/GloveNetworkSetupComponent.h"
#include "support/MessageLoop.h"

namespace testing_support
{
/** Makes the user's choices, starts the configuration and runs the message loop until its outcome is shown. */
inline bool runGloveNetworkSetup (GloveNetworkSetupComponent& wizard, int connectionMode, const juce::String& ssid,
                                  const juce::String& password, int timeoutMs = 60000)
{
    wizard.connectionMode = connectionMode;
    wizard.routerNetworkName = ssid;
    wizard.routerPassword = password;
    wizard.configureGloves();

    return runMessageLoopUntil (
        [&] { return ! wizard.isConfiguring() && wizard.getCurrentPage() == &wizard.getCompletionPage(); }, timeoutMs);
}
} // namespace testing_support

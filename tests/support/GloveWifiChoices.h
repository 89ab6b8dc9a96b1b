#pragma once

#include "devices/gloves/GloveWifiChoice.h"

namespace testing_support
{
/** A choice as a wizard's network page makes it: the network type, and for a router its name and password. */
inline GloveWifiChoice chooseNetwork (int type, const juce::String& ssid = {}, const juce::String& password = {},
                                      int region = 2)
{
    GloveWifiChoice choice;
    choice.networkType = type;
    choice.routerSsid = ssid;
    choice.routerPassword = password;
    choice.region = region;
    return choice;
}
} // namespace testing_support

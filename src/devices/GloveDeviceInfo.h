#pragma once

#include <juce_core/juce_core.h>

/** What a glove says about itself, as the service tools show it. */
struct GloveDeviceInfo
{
    juce::String name;
    juce::String serialNumber;
    juce::String firmwareVersion;
    juce::String hardwareVersion;
    juce::String bootloaderVersion;
    juce::String wifiFirmwareVersion;
    juce::String gloveFirmwareVersion;
    juce::String hand;
};

/** The versions of the newest glove hardware, against which a glove is checked. */
struct GloveHardwareVersions
{
    juce::String hardwareVersion { "undefined" };
    juce::String firmwareVersion { "undefined" };
    juce::String bootloaderVersion { "undefined" };
    juce::String wifiFirmwareVersion { "undefined" };
};

// Fuzz target for the JSON replies of the 2025 glove and the sensor modules:
// the input is a set of reply lines as a glove sends them back (split at line
// feeds), read by every check the drivers make of their replies.

#include "devices/sensormodule/SensorModuleJson.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> replies (1);

    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == '\n')
            replies.emplace_back();
        else
            replies.back().push_back ((char) data[i]);
    }

    static const std::vector<juce::String> versionKeys { "firmware_version", "hardware_version", "bootloader_version",
                                                         "wireless_firmware_version" };

    for (const auto& reply : replies)
        if (const auto found = sensorlink::findFirstJsonKey (reply, versionKeys))
            if (found->first >= versionKeys.size())
                std::abort();

    for (const auto* key : { "firmware_version", "wireless_firmware_version", "test", "" })
    {
        (void) sensorlink::findJsonResponseValue (replies, key, false);
        (void) sensorlink::findJsonResponseValue (replies, key, true);
    }

    (void) sensorlink::responsesContainKeyAndValue (replies, "shipping_mode_enabled", "true", false);
    (void) sensorlink::responsesContainKeyAndValue (replies, "wifi_client_ssid", "Net \"1\"", true);

    // What a reply says is taken apart, never put together again as a command of its own.
    if (! replies.empty() && replies[0].size() < 512)
    {
        const auto command = sensorlink::makeJsonCommandString (
            "name", juce::String::fromUTF8 (replies[0].data(), (int) replies[0].size()));

        if (command.size() < 10 || command.front() != '{' || command.back() != '}')
            std::abort();
    }

    return 0;
}

/*
 * Asks one connected glove who it is, one OSC question per identity text, and writes each good
 * answer straight into the caller's details. A question that fails leaves its field as it was and
 * does not stop the later ones, so completeness is judged once, at the end. Texts from an earlier
 * query therefore survive unless the caller clears them first.
 */
#include "devices/gloves/DuverGloveDetails.h"

#include "devices/gloves/Duver.h"

bool DuverGloveDetails::isComplete() const
{
    for (auto* text : { &info.name, &info.serialNumber, &info.firmwareVersion, &info.hardwareVersion,
                        &info.bootloaderVersion, &info.wifiFirmwareVersion, &info.gloveFirmwareVersion, &info.hand })
        if (text->isEmpty())
            return false;

    return true;
}

void queryGloveInformation (DuverGloveDetails& details, std::shared_ptr<DuverHelpers::WaitControl> waits,
                            juce::String* whyNot)
{
    // This has to come before the connection is built, because the connection takes the settings
    // that this call may change.
    if (details.settings.isWifi() && ! Duver::configureSendAddress (details.settings, waits, whyNot))
        return;

    DuverHelpers::Connection connection (details.settings, waits);

    if (! connection.open())
    {
        if (whyNot != nullptr)
            *whyNot = details.settings.isWifi() ? Duver::describeStreamPortInUse (details.settings)
                                                : "The serial port " + juce::String (details.settings.serialPortName) +
                                                      " of " + details.settings.deviceName + " could not be opened.";
        return;
    }

    constexpr int retries = 5;
    connection.sendAcknowledged (OscMessage ("/unmute"), retries);

    // Returns whether the field was written. The reply must carry the address that was asked for,
    // so an answer to another question cannot land in this field.
    auto ask = [&] (const char* address, juce::String& field)
    {
        const auto reply = connection.sendAndWaitForReply (OscMessage (address), retries);

        if (reply.getAddress() != address || reply.getNumArguments() != 1 || ! reply.getArgument (0).isString())
            return false;

        field = juce::String::fromUTF8 (reply.getArgument (0).getString().c_str());
        return true;
    };

    auto& info = details.info;
    ask ("/name", info.name);
    ask ("/serialnumber", info.serialNumber);
    ask ("/firmware", info.firmwareVersion);
    ask ("/hardware", info.hardwareVersion);
    ask ("/bootloader", info.bootloaderVersion);
    ask ("/wifi/firmware", info.wifiFirmwareVersion);

    if (ask ("/glove/firmware", info.gloveFirmwareVersion))
    {
        // The hand is asked for only once the glove firmware has answered. It comes as a boolean:
        // true gives "left", false gives "right", and any other reply leaves the hand as it was.
        const auto reply = connection.sendAndWaitForReply (OscMessage ("/glove/left"), retries);

        if (reply.getAddress() == "/glove/left")
            if (const auto left = DuverMessages::readSingleBool (reply))
                info.hand = *left ? "left" : "right";
    }

    if (! details.isComplete() && whyNot != nullptr)
        *whyNot = details.settings.deviceName + " did not tell all of who it is (its name, serial number, versions "
                                                "and hand) when asked.";
}

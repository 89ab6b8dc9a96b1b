/*
 * Takes a list of USB gloves through three passes: board settings and identity, then Wi-Fi, then a
 * reset, each pass going through the list before the next begins. Static functions build the
 * message lists, and send delivers them over a connection opened for that one call. Data runs from
 * pass to pass: the identity read in the first supplies the hand for the second, and the network
 * name read from glove 0 goes into the messages of the gloves after it. A failure text set in one
 * pass keeps the later ones from running.
 */
#include "devices/gloves/DuverNetworkSetup.h"

#include "devices/gloves/DuverGloveDeviceManager.h"
#include "devices/gloves/DuverMessages.h"

using namespace DuverMessages;

DuverNetworkSetup::DuverNetworkSetup (std::shared_ptr<DuverHelpers::WaitControl> waitControl,
                                      std::shared_ptr<const std::atomic<bool>> stopFlag)
    : waits (std::move (waitControl)),
      stop (std::move (stopFlag))
{
}

std::vector<DuverGloveDetails> DuverNetworkSetup::findGlovesOnUsb (DuverGloveDeviceManager& discovery)
{
    std::vector<DuverGloveDetails> gloves;

    for (auto& device : discovery.getDevices ({}, DiscoveredDevice::any))
    {
        // The query accepts every connection type, so this cast is the filter: an entry that is
        // not a USB device gives null and is skipped.
        if (auto* usb = dynamic_cast<USBDiscoveredDevice*> (device.get()))
        {
            DuverGloveDetails glove;
            glove.settings.connectionType = 1;
            glove.settings.serialPortName = usb->portName.toStdString();
            glove.settings.deviceName = usb->name;
            gloves.push_back (glove);
        }
    }

    return gloves;
}

std::vector<OscMessage> DuverNetworkSetup::makeSettingsMessages (bool enableMagnetometer)
{
    // send stops at the first unanswered message, so "/apply" goes out only after each setting
    // before it has been acknowledged.
    return {
        OscMessage ("/default"),
        makeBoolMessage ("/wifi/throughput", false),
        makeFloatMessage ("/rate/temperature", 0.0f),
        makeFloatMessage ("/rate/humidity", 0.0f),
        makeIntMessage ("/auxserial/baud", 921600),
        makeBoolMessage ("/auxserial/rtscts", true),
        makeBoolMessage ("/auxserial/passthrough", true),
        makeFloatMessage ("/battery/capacity", 2600.0f),
        makeIntMessage ("/ahrs/magnetometer", enableMagnetometer ? 0 : 1), // 1 switches it off
        OscMessage ("/apply"),
    };
}

std::vector<OscMessage> DuverNetworkSetup::makeWifiMessages (const DuverGloveDetails& glove, int k,
                                                             const GloveWifiChoice& choice,
                                                             const juce::String& hostSsid)
{
    // A hand other than exactly "left" is named as the right one, so the identity must have been
    // read before. A region outside 1 to 3 becomes 2: 0 and 7 both give 2.
    std::vector<OscMessage> messages {
        makeStringMessage ("/name", glove.info.hand == "left" ? "Ondo Glove (Left)" : "Ondo Glove (Right)"),
        makeIntMessage ("/wifi/region", choice.region >= 1 && choice.region <= 3 ? choice.region : 2),
    };

    // Glove 0 of a glove network is the host and is sent no mode or client SSID. With notChosen
    // neither branch runs, leaving only name, region and "/mute".
    if (choice.networkType == GloveWifiChoice::gloveNetwork && k == 0)
    {
        messages.push_back (makeIntMessage ("/wifi/ap/band", 1));
        messages.push_back (makeIntMessage ("/wifi/send/port", firstSendPort));
    }
    else if (choice.networkType == GloveWifiChoice::gloveNetwork ||
             choice.networkType == GloveWifiChoice::routerNetwork)
    {
        const auto router = choice.networkType == GloveWifiChoice::routerNetwork;
        messages.push_back (makeIntMessage ("/wifi/mode", 1));
        messages.push_back (
            makeStringMessage ("/wifi/client/ssid", (router ? choice.routerSsid : hostSsid).toStdString()));

        // An open network has no key to send: a glove that refuses an empty one would never join it.
        if (router && choice.routerPassword.isNotEmpty())
            messages.push_back (makeStringMessage ("/wifi/client/key", choice.routerPassword.toStdString()));

        // Each glove gets a port of its own: k = 1 sends to 8002, k = 2 to 8003. The host's 8001
        // above fits the same series.
        messages.push_back (makeIntMessage ("/wifi/send/port", firstSendPort + k));
    }

    messages.emplace_back ("/mute");
    return messages;
}

bool DuverNetworkSetup::send (const DuverGloveDetails& glove, const std::vector<OscMessage>& messages, int attempts)
{
    DuverHelpers::Connection connection (glove.settings, waits);

    if (! connection.open())
        return false;

    for (auto& message : messages)
        if (! connection.sendAcknowledged (message, attempts))
            return false;

    return true;
}

juce::String DuverNetworkSetup::readAccessPointSsid (const DuverGloveDetails& glove)
{
    DuverHelpers::Connection connection (glove.settings, waits);

    if (! connection.open())
        return {};

    // Only a reply that repeats the address and holds exactly one string is accepted. Anything
    // else gives an empty name, which run reports as a failure.
    const auto reply = connection.sendAndWaitForReply (OscMessage ("/wifi/ap/ssid"), retries);

    if (reply.getAddress() != "/wifi/ap/ssid" || reply.getNumArguments() != 1 || ! reply.getArgument (0).isString())
        return {};

    return juce::String::fromUTF8 (reply.getArgument (0).getString().c_str());
}

DuverNetworkSetup::Outcome DuverNetworkSetup::run (std::vector<DuverGloveDetails> gloves, const GloveWifiChoice& choice,
                                                   bool enableMagnetometer)
{
    Outcome outcome;
    const auto settings = makeSettingsMessages (enableMagnetometer);

    for (auto& glove : gloves)
    {
        if (shouldStop())
            return { true, {}, {}, {} }; // stopped: nothing more to report

        // A glove whose port cannot be opened fails as one that does not answer: the phase's text names it.
        if (! send (glove, settings))
            outcome.failure = "Error sending glove configuration messages: " + glove.settings.deviceName;
        else
        {
            // glove is a reference into the list, so the identity read here is what
            // makeWifiMessages and the returned outcome see.
            queryGloveInformation (glove, waits);

            if (! glove.isComplete())
                outcome.failure = "Error reading spider info for: " + glove.settings.deviceName;
        }

        if (outcome.failure.isNotEmpty())
            break;
    }

    juce::String hostSsid;

    for (std::size_t k = 0; k < gloves.size() && outcome.failure.isEmpty(); ++k)
    {
        if (shouldStop())
            return { true, {}, {}, {} }; // stopped: nothing more to report

        if (! send (gloves[k], makeWifiMessages (gloves[k], (int) k, choice, hostSsid)))
            outcome.failure = "Error writing device info for " + gloves[k].settings.deviceName;
        else if (choice.networkType == GloveWifiChoice::gloveNetwork && k == 0)
        {
            // Has to happen between the host's messages and those of glove 1, whose
            // "/wifi/client/ssid" is this name.
            hostSsid = readAccessPointSsid (gloves[k]);

            if (hostSsid.isEmpty())
                outcome.failure = "Error reading SSID from the host glove";
        }
    }

    // One reset each, unanswered or not: a board that restarts may not answer, and must not get a second.
    if (outcome.failure.isEmpty())
        for (auto& glove : gloves)
            send (glove, { OscMessage ("/reset") }, 0);

    // Filled in after a failure as well, so failure has to be checked first: hostSsid is still
    // empty if the host was never reached.
    outcome.networkName = choice.networkType == GloveWifiChoice::gloveNetwork ? hostSsid : choice.routerSsid;
    outcome.gloves = std::move (gloves);
    return outcome;
}

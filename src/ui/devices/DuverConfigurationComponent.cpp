/*
 * Scans USB for gloves and writes their network set-up from a background job. A scan fills the
 * wizard's glove list; configureGloves then gives runConfiguration a job that works on copies of
 * that list and of the user's choices. The job sends the general settings to the gloves first,
 * then the network messages in list order, because later gloves may need the SSID read from the
 * first, and then the resets. It touches no wizard member itself: it returns a function that
 * carries the results back. The shared wait control and closing flag let the wizard end a running
 * job early.
 */
#include "ui/devices/DuverConfigurationComponent.h"

#include "core/ApplicationSettings.h"
#include "core/Clock.h"
#include "core/ModelIDs.h"
#include "devices/gloves/DuverGloveDeviceManager.h"
#include "devices/gloves/DuverMessages.h"

using namespace DuverMessages;

namespace
{
// How far one delivery got. A glove that can't be opened and one that stops answering are kept
// apart because the job reports them with different texts.
enum class Delivery
{
    acknowledged,
    notOpened,
    notAcknowledged
};

/** Opens a connection of its own to the glove and sends the messages in order, stopping at the first unanswered. */
Delivery sendMessagesToGlove (const DuverGloveDetails& glove, const std::vector<OscMessage>& messages,
                              const std::shared_ptr<DuverHelpers::WaitControl>& waits,
                              int retries = DuverConfigurationComponent::retries)
{
    DuverHelpers::Connection connection (glove.settings, waits);

    if (! connection.open())
        return Delivery::notOpened;

    // The retries count for each message, not for the whole list. Messages acknowledged before a
    // failure have already reached the glove.
    for (auto& message : messages)
        if (! connection.sendAcknowledged (message, retries))
            return Delivery::notAcknowledged;

    return Delivery::acknowledged;
}

/** The network the host glove broadcasts, or empty when it did not say. */
juce::String readAccessPointSsid (const DuverGloveDetails& glove,
                                  const std::shared_ptr<DuverHelpers::WaitControl>& waits)
{
    DuverHelpers::Connection connection (glove.settings, waits);

    if (! connection.open())
        return {};

    const auto reply =
        connection.sendAndWaitForReply (OscMessage ("/wifi/ap/ssid"), DuverConfigurationComponent::retries);

    // Only a reply on the same address with exactly one string counts. Anything else gives the
    // same empty result as a failed open, so the caller needs a single check.
    if (reply.getAddress() != "/wifi/ap/ssid" || reply.getNumArguments() != 1 || ! reply.getArgument (0).isString())
        return {};

    // Read as UTF-8 because the name is later sent to the other gloves through toStdString(),
    // which writes UTF-8, so a name with accents goes out as it came in.
    return juce::String::fromUTF8 (reply.getArgument (0).getString().c_str());
}

// Whether the magnetometer is to be left on. Without application settings the answer is true, the
// same as for a setting that was never stored.
bool readMagnetometerEnabled()
{
    // The stored index of the chooser: 0 Disable, 1 Enable; the first default is true, which reads as 1.
    if (auto* settings = ApplicationSettings::getCurrent())
        return settings->getPropertiesFile().getIntValue (IDs::DuverGloveEnableMagnetometer.toString(), 1) != 0;

    return true;
}
} // namespace

DuverConfigurationComponent::DuverConfigurationComponent() = default;

DuverConfigurationComponent::~DuverConfigurationComponent()
{
    // A configuration still waiting for a glove gives up at once.
    waits->cancel();
    // Called while gloves and waits still exist, since the function a job returns writes to
    // gloves.
    finishConfiguration();
    gloves.clear();
}

// Starts a USB discovery and returns at once; the scan step lists what was found after
// scanDelayMs, 2000 ms. Until then the glove list is empty, so readyToConfigure is given a count
// of 0.
void DuverConfigurationComponent::checkForConnectedGloves()
{
    gloves.clear();
    if (auto* discovery = DuverGloveDeviceManager::getInstance())
        discovery->discoverUsb();

    scanStep.startTimer (scanDelayMs);
}

void DuverConfigurationComponent::ScanStep::timerCallback()
{
    // Makes the timer fire once per scan. Left running, it would rebuild the list at each interval
    // and lose the identities a configuration had stored in it.
    stopTimer();
    wizard.showFoundGloves();
}

void DuverConfigurationComponent::showFoundGloves()
{
    // Asks only for a discovery that already exists, since one created here would not have scanned
    // yet. Without one, no scan result is shown.
    auto* discovery = DuverGloveDeviceManager::getInstanceWithoutCreating();

    if (discovery == nullptr)
        return;

    juce::StringArray names;
    gloves.clear();

    for (auto& device : discovery->getDevices ({}, DiscoveredDevice::any))
    {
        // Discovered devices of other kinds are skipped, as only a USB device has the serial port
        // name needed to open a connection.
        if (auto* usb = dynamic_cast<USBDiscoveredDevice*> (device.get()))
        {
            DuverGloveDetails glove;
            glove.settings.connectionType = 1;
            glove.settings.serialPortName = usb->portName.toStdString();
            glove.settings.deviceName = usb->name;
            gloves.push_back (glove);
            names.add (usb->name);
        }
    }

    // Names and gloves were filled in step, so the name at position i belongs to gloves[i]. An
    // empty list is passed on too.
    showScanResults (names);
}

// The general settings, the same for each glove. Order matters: /default comes before the values
// and /apply after them. As sending stops at the first unanswered message, /apply goes out only
// when each one before it was acknowledged.
std::vector<OscMessage> DuverConfigurationComponent::makeSettingsMessages (bool enableMagnetometer)
{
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

// The network messages for the glove at position k of the list. In a glove network, glove 0 is the
// host and the others join it as clients; in a router network each glove is a client. Any other
// network type gives only the name, the region and /mute.
std::vector<OscMessage> DuverConfigurationComponent::makeWifiMessages (const DuverGloveDetails& glove, int k,
                                                                       const WifiChoice& choice)
{
    // A hand other than "left", also an empty one, gets the right glove's name. A region outside 1
    // to 3 becomes 2: 0 gives 2, while 3 stays 3.
    std::vector<OscMessage> messages {
        makeStringMessage ("/name", glove.info.hand == "left" ? "Ondo Glove (Left)" : "Ondo Glove (Right)"),
        makeIntMessage ("/wifi/region", choice.region >= 1 && choice.region <= 3 ? choice.region : 2),
    };

    if (choice.networkType == gloveNetwork && k == 0)
    {
        messages.push_back (makeIntMessage ("/wifi/ap/band", 1));
        messages.push_back (makeIntMessage ("/wifi/send/port", firstSendPort));
    }
    else if (choice.networkType == gloveNetwork || choice.networkType == routerNetwork)
    {
        // In a glove network this branch is reached only with k of 1 or more, when hostSsid must
        // already hold the name read from glove 0.
        const auto router = choice.networkType == routerNetwork;
        messages.push_back (makeIntMessage ("/wifi/mode", 1));
        messages.push_back (
            makeStringMessage ("/wifi/client/ssid", (router ? choice.routerSsid : choice.hostSsid).toStdString()));

        // Also when empty: a key left from an earlier network would keep the glove off an open one.
        if (router)
            messages.push_back (makeStringMessage ("/wifi/client/key", choice.routerPassword.toStdString()));

        // The position keeps the ports apart: the third glove, k = 2, sends on firstSendPort + 2,
        // and a host at k = 0 uses firstSendPort itself.
        messages.push_back (makeIntMessage ("/wifi/send/port", firstSendPort + k));
    }

    messages.emplace_back ("/mute");
    return messages;
}

void DuverConfigurationComponent::configureGloves()
{
    if (! readyToConfigure (gloves.size()))
        return;

    // Copied before the job starts, so that changes made in the wizard meanwhile don't reach a
    // running configuration.
    WifiChoice choice;
    choice.networkType = networkType;
    choice.region = getStoredWifiRegion();
    choice.routerSsid = routerSsid;
    choice.routerPassword = routerPassword;

    runConfiguration (
        [this, list = gloves, choice, settings = makeSettingsMessages (readMagnetometerEnabled()), w = waits,
         stop = closing]() mutable -> std::function<void()>
        {
            // Only the returned function, run while the wizard exists, may reach it.
            juce::String failure;
            const juce::String connectFailure = "Failed to connect to one of the gloves";

            for (auto& glove : list)
            {
                // An empty function means that there is nothing to report, as the wizard is
                // closing.
                if (stop->load())
                    return {};

                const auto delivery = sendMessagesToGlove (glove, settings, w);

                if (delivery == Delivery::notOpened)
                    failure = connectFailure;
                else if (delivery == Delivery::notAcknowledged)
                    failure = "Error sending glove configuration messages: " + glove.settings.deviceName;
                else
                {
                    // Must come before the network pass, which picks the glove's name from the
                    // hand in this information.
                    queryGloveInformation (glove, w);

                    if (! glove.isComplete())
                        failure = "Error reading spider info for: " + glove.settings.deviceName;
                }

                if (failure.isNotEmpty())
                    break;
            }

            // Strictly in list order: with two gloves in a glove network, k = 0 sets
            // choice.hostSsid, and only then are the messages for k = 1 built from it.
            for (std::size_t k = 0; k < list.size() && failure.isEmpty(); ++k)
            {
                if (stop->load())
                    return {};

                const auto delivery = sendMessagesToGlove (list[k], makeWifiMessages (list[k], (int) k, choice), w);

                if (delivery == Delivery::notOpened)
                    failure = connectFailure;
                else if (delivery == Delivery::notAcknowledged)
                    failure = "Error writing device info for " + list[k].settings.deviceName;
                else if (choice.networkType == gloveNetwork && k == 0)
                {
                    // Without this name the other gloves would have no network to join, so an
                    // empty one ends the configuration. It is also the network name reported at
                    // the end.
                    choice.hostSsid = readAccessPointSsid (list[k], w);

                    if (choice.hostSsid.isEmpty())
                        failure = "Error reading SSID from the host glove";
                }
            }

            // One reset each, unanswered or not: a board that restarts may not answer, and must not get a second.
            if (failure.isEmpty())
                for (auto& glove : list)
                    sendMessagesToGlove (glove, { OscMessage ("/reset") }, w, 0);

            // Takes its results by value, as the job's own variables are gone when it runs. An
            // identity is written back only where the wizard's list still has the same serial port
            // at the same position, so a scan made meanwhile can't give a glove the identity of
            // another.
            return
                [this, list, failure, name = choice.networkType == gloveNetwork ? choice.hostSsid : choice.routerSsid]
            {
                // The identities read keep their place in the list.
                for (std::size_t i = 0; i < list.size() && i < gloves.size(); ++i)
                    if (gloves[i].settings.serialPortName == list[i].settings.serialPortName)
                        gloves[i].info = list[i].info;

                showConfigurationOutcome (failure, list.size(), name);
            };
        });
}

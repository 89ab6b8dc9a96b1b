/*
 * Turns the output's properties into a prepared message and a target, so that sending a value only
 * fills one argument and passes the message on. Property changes arrive through the tree
 * callbacks, which update the cached settings and then rebuild the message or the target as
 * needed. The message and the index of its value slot belong together and are used under one lock,
 * while the plain settings are atomics. Edits to the application's named destinations arrive
 * through the same callback, because the device also listens to that list.
 */
#include "outputs/OscOutputDevice.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/TextValidation.h"
#include "outputs/OscDestinationManager.h"
#include "platform/HostResolver.h"

#include <cmath>
#include <limits>

namespace
{
int defaultOutputType (const Engine& engine)
{
    if (auto* settings = engine.findProvided<ApplicationSettings>())
        return settings->getPropertiesFile().getIntValue (IDs::OscOutputsDefaultType.toString(), 1);

    return OscOutputDevice::ownTarget;
}

/** The value truncated toward zero; out-of-range values stop at the ends of the range. */
std::int32_t truncateToInt32 (float value)
{
    // NaN passes through any range limit, and converting it to an integer is undefined.
    if (std::isnan (value))
        return 0;

    // The limits are compared as doubles because a float cannot hold 2147483647 and would round it
    // up to 2147483648, which no longer fits. So 3e9 gives 2147483647, and -2.7 gives -2.
    const auto limited = juce::jlimit ((double) std::numeric_limits<std::int32_t>::min(),
                                       (double) std::numeric_limits<std::int32_t>::max(), (double) value);
    return (std::int32_t) limited;
}
} // namespace

OscOutputDevice::OscOutputDevice (const juce::ValueTree& node, Engine& engine)
    : PropertyOwner (IDs::OSCOUTPUT),
      OutputDevice (engine.getFlags()),
      sender (engine.getPlatform<HostResolver>(), engine.getHostLookUps())
{
    // The named destinations go after the scenes and everything they retired: they outlive every output.
    destinationList = engine.service<OscDestinationManager>().destinations;
    // A ValueTree is a handle to shared data, so this sees edits made through the manager's own
    // tree. The listener is registered on this member, which the destructor must therefore use to
    // remove it.
    destinationList.addListener (this);

    declareProperty (IDs::AddressPattern, "/address");
    declareProperty (IDs::IPAddress, "127.0.0.1");
    declareProperty (IDs::SendPort, 9000);
    declareProperty (IDs::OscOutputType, defaultOutputType (engine));
    declareProperty (IDs::OscDestination, juce::String());
    declareProperty (IDs::IgnoreReceivedValue, false);
    declareProperty (IDs::SendValueType, 0);
    setTree (node);
}

OscOutputDevice::~OscOutputDevice() { destinationList.removeListener (this); }

void OscOutputDevice::refreshFromTree()
{
    bindMuteAndSolo();
    // The order matters: parseAddressPattern() reads insertValue and addressText, and
    // updateDestination() reads outputType, so each is set before the call that uses it.
    insertValue = ! (bool) tree[IDs::IgnoreReceivedValue];
    addressText = tree[IDs::AddressPattern].toString();
    parseAddressPattern();
    outputType = (int) tree[IDs::OscOutputType];
    sendValueType = (int) tree[IDs::SendValueType];
    updateDestination();
}

void OscOutputDevice::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed == tree)
    {
        if (property == IDs::AddressPattern)
        {
            addressText = changed[property].toString();
            parseAddressPattern();
        }
        else if (property == IDs::IPAddress || property == IDs::SendPort)
        {
            setDestination (changed[IDs::IPAddress].toString(), (int) changed[IDs::SendPort]);
        }
        else if (property == IDs::OscOutputType)
        {
            outputType = (int) changed[property];
            updateDestination();
        }
        else if (property == IDs::OscDestination)
        {
            updateDestination();
        }
        else if (property == IDs::IgnoreReceivedValue)
        {
            insertValue = ! (bool) changed[property];
            // Turning the value on or off adds or removes its slot, so the message has to be
            // rebuilt.
            parseAddressPattern();
        }
        else if (property == IDs::SendValueType)
        {
            // No rebuild is needed, as the type is read again for each value sent.
            sendValueType = (int) changed[property];
        }
    }
    else if (changed.hasType (IDs::OSCDESTINATION) && (property == IDs::IPAddress || property == IDs::Port))
    {
        // Runs for an edit to any named destination. The target is found again by id, so an edit
        // to an unrelated one sets the same target as before.
        updateDestination();
    }
}

void OscOutputDevice::setDestination (const juce::String& host, int port) { sender.setTarget (host, port); }

void OscOutputDevice::updateDestination()
{
    switch (outputType.load())
    {
        case ownTarget: setDestination (tree[IDs::IPAddress].toString(), (int) tree[IDs::SendPort]); break;

        case namedDestination:
        {
            const auto id = tree[IDs::OscDestination].toString();
            const auto destination =
                id.isEmpty() ? juce::ValueTree() : destinationList.getChildWithProperty (IDs::UniqueId, id);

            // When the id is empty or no longer in the list, an empty host replaces the target;
            // otherwise the sender would keep the one it had.
            if (destination.isValid())
                setDestination (destination[IDs::IPAddress].toString(), (int) destination[IDs::Port]);
            else
                setDestination ({}, 8000);

            break;
        }

        default: break;
    }
}

void OscOutputDevice::parseAddressPattern()
{
    // Held for the whole rebuild, so the sending thread cannot see a half-built message or an
    // index that belongs to the previous one.
    const juce::ScopedLock l (lock);
    message.clear();
    valueArgumentIndex = -1;

    juce::StringArray items;
    // No quote characters are given, so a space always ends an item and a text argument cannot
    // contain one. Repeated spaces leave empty items, which are removed so that they do not become
    // arguments.
    items.addTokens (addressText.trim(), " ", {});
    items.removeEmptyStrings();

    if (items.isEmpty())
        return;

    if (items[0].startsWithChar ('/'))
        message.setAddress (items[0].toStdString());

    // Read once, so a change made during the parse cannot treat the "$" one way and the end of the
    // line another.
    const auto withValue = insertValue.load();

    for (int i = 1; i < items.size(); ++i)
    {
        const auto& item = items[i];

        // The first "$" becomes the slot. A further one, or any while the value is left out, is
        // handled as a fixed argument below.
        if (item == "$" && valueArgumentIndex < 0 && withValue)
        {
            message.addFloat32 (0.0f);
            // Item 0 is the address and each later item adds exactly one argument, so item i is
            // argument i - 1: in "/a 5 $" the slot is argument 1.
            valueArgumentIndex = i - 1;
        }
        else if (isDecimalString (item))
        {
            message.addFloat32 (item.getFloatValue());
        }
        else if (isIntegerString (item))
        {
            // Read as 64 bits and then limited, so 3000000000 becomes 2147483647 instead of
            // wrapping round.
            message.addInt32 ((std::int32_t) juce::jlimit ((juce::int64) std::numeric_limits<std::int32_t>::min(),
                                                           (juce::int64) std::numeric_limits<std::int32_t>::max(),
                                                           item.getLargeIntValue()));
        }
        else
        {
            message.addString (item.toStdString());
        }
    }

    // Without a "$" the value goes last: "/a 5" sends 5 and then the value, with the slot at index
    // 1.
    if (valueArgumentIndex < 0 && withValue)
    {
        message.addFloat32 (0.0f);
        valueArgumentIndex = message.getNumArguments() - 1;
    }
}

void OscOutputDevice::sendValueToOutput (float value)
{
    const juce::ScopedLock l (lock);

    // If the value is left out or there is no slot, the fixed arguments go out unchanged; the
    // value then only triggers the send.
    if (insertValue.load() && valueArgumentIndex >= 0 && valueArgumentIndex < message.getNumArguments())
    {
        auto& slot = message.getArgument (valueArgumentIndex);

        // The slot takes its type anew with each value, replacing the float placeholder made by
        // the parse.
        if (sendValueType.load() == 1)
            slot.setInt32 (truncateToInt32 (value));
        else
            slot.setFloat32 (value);
    }

    // A ready address or nothing: a host name was looked up when it was set, never here.
    sender.send (message);
}

bool OscOutputDevice::isDestinationValid() const { return sender.getTargetState() == OscUdpSender::TargetState::ready; }

juce::String OscOutputDevice::getDestinationError() const
{
    switch (sender.getTargetState())
    {
        case OscUdpSender::TargetState::unknownHost: return "Socket error: failed to find host: " + getTargetHost();
        case OscUdpSender::TargetState::invalidPort:
            return "Socket error: invalid port: " + juce::String (getTargetPort());
        case OscUdpSender::TargetState::noHost:
        case OscUdpSender::TargetState::lookingUp:
        case OscUdpSender::TargetState::ready: break;
    }

    return {};
}

juce::String OscOutputDevice::getTargetHost() const { return sender.getTargetHost(); }

int OscOutputDevice::getTargetPort() const { return sender.getTargetPort(); }

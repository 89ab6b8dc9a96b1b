#include "ui/devices/DeviceLogComponent.h"

#include "core/ArgbColour.h"
#include "core/Clock.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/gloves/OscBoardGloveIDs.h"
#include "engine/KorvelEngine.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

namespace
{
/** The user's name for the device, with its kind's name where the factory knows it. */
juce::String deviceLogName (const DeviceManager& devices, const juce::ValueTree& deviceNode)
{
    const auto name = deviceNode[IDs::UserDeviceName].toString();
    const auto type = deviceNode[IDs::DeviceType].toString();

    if (type.isEmpty() || ! devices.isDeviceKindAvailable (type))
        return name;

    return name + " (" + devices.getDeviceTypeDisplayName (type) + ")";
}

int deviceLogId (const juce::ValueTree& deviceNode) { return deviceNode.getProperty (IDs::DeviceUniqueId, -1); }
} // namespace

DeviceLogComponent::DeviceLogComponent (KorvelEngine& engineToWatch, const juce::ValueTree& projectRoot)
    : engine (engineToWatch),
      devices (engineToWatch.devices()),
      arrangements (engineToWatch.arrangements()),
      devicesNode (projectRoot.getChildWithName (IDs::DEVICEMANGER)),
      arrangementsNode (projectRoot.getChildWithName (IDs::ARRANGEMENTMANAGER))
{
    view.setMultiLine (true, false);
    view.setReadOnly (true);
    view.setCaretVisible (false);
    view.setScrollbarsShown (true);
    view.setFont (juce::Font (12.0f));
    view.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    view.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    view.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    view.setColour (juce::TextEditor::textColourId, getThemedColour (41, 20));
    addAndMakeVisible (view);

    if (devicesNode.getNumChildren() == 0)
        addLine ("No devices in the project");

    for (const auto& device : devicesNode)
    {
        addLine (deviceLogName (devices, device));
        watch (device);
    }

    // What a scene cut short before the log opened is still said on its row: it belongs in the log as well.
    for (const auto& scene : arrangements.getArrangement().getTree())
        addDeliveryCutLine (scene);

    devicesNode.addListener (this);
    arrangementsNode.addListener (this);
    setSize (600, 400);
}

DeviceLogComponent::~DeviceLogComponent()
{
    arrangementsNode.removeListener (this);
    devicesNode.removeListener (this);

    for (auto& [id, device] : watched)
        if (auto d = device.lock())
            d->removeStatusListener (this);
}

//==============================================================================
void DeviceLogComponent::watch (const juce::ValueTree& deviceNode)
{
    const auto id = deviceLogId (deviceNode);

    if (watched.count (id) > 0)
        return;

    if (auto device = devices.getDeviceWithUniqueId (id))
    {
        device->addStatusListener (this);
        watched[id] = device;

        // A problem the device met before the log opened is still in force: it belongs in the log as well.
        if (const auto& problem = device->getConnectionProblem(); problem.isNotEmpty())
            addLine (deviceNode[IDs::UserDeviceName].toString() + ": " + problem);
    }
}

void DeviceLogComponent::stopWatching (int deviceUniqueId)
{
    const auto found = watched.find (deviceUniqueId);

    if (found == watched.end())
        return;

    if (auto device = found->second.lock())
        device->removeStatusListener (this);

    watched.erase (found);

    for (auto it = lastBatteryWords.begin(); it != lastBatteryWords.end();)
        it = it->first.first == deviceUniqueId ? lastBatteryWords.erase (it) : std::next (it);
}

void DeviceLogComponent::addDeliveryCutLine (const juce::ValueTree& sceneNode)
{
    // Only the bound arrangement's scenes run; a scene says it once, and an empty notice says its patch changed.
    auto& arrangement = arrangements.getArrangement();

    if (! sceneNode.hasType (IDs::SCENE) || sceneNode.getParent() != arrangement.getTree())
        return;

    if (const auto* scene = arrangement.getScene (arrangement.getTree().indexOf (sceneNode)))
        if (const auto& notice = scene->getDeliveryCutNotice(); notice.isNotEmpty())
            addLine ("Scene \"" + sceneNode[IDs::Title].toString() + "\": " + notice);
}

void DeviceLogComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property == IDs::DeliveryCut)
        addDeliveryCutLine (node);
}

void DeviceLogComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != devicesNode || ! child.hasType (IDs::DEVICE))
        return;

    addLine (deviceLogName (devices, child) + ": added");
    watch (child);
}

void DeviceLogComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != devicesNode || ! child.hasType (IDs::DEVICE))
        return;

    stopWatching (deviceLogId (child));
    addLine (deviceLogName (devices, child) + ": removed");
}

void DeviceLogComponent::statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value)
{
    // The devices call their status listeners on the message thread, so the view may be touched here.
    JUCE_ASSERT_MESSAGE_THREAD

    const auto words = describeStatus (property, value);

    // A device streaming its battery state repeats it many times a second: only a change is news.
    if (const auto group = batteryGroup (property); group >= 0)
    {
        auto& last = lastBatteryWords[{ deviceUniqueId, group }];

        if (last == words)
            return;

        last = words;
    }

    const auto node = devicesNode.getChildWithProperty (IDs::DeviceUniqueId, deviceUniqueId);
    const auto name = node.isValid() ? node[IDs::UserDeviceName].toString() : "Device " + juce::String (deviceUniqueId);
    addLine (name + ": " + words);
}

int DeviceLogComponent::batteryGroup (const juce::Identifier& property)
{
    if (property == IDs::BatteryPercentage)
        return 0;

    if (property == IDs::BatteryIsCharging || property == IDs::BatteryChargingStatus)
        return 1;

    if (property == IDs::BatteryMinutesRemaining)
        return 2;

    return -1;
}

juce::String DeviceLogComponent::describeStatus (const juce::Identifier& property, const juce::var& value)
{
    if (property == IDs::BatteryPercentage)
        return "battery " + juce::String (juce::roundToInt ((double) value * 100.0)) + " %";

    if (property == IDs::BatteryIsCharging || property == IDs::BatteryChargingStatus)
        return (int) value >= 1 ? "charging" : "not charging";

    if (property == IDs::BatteryMinutesRemaining)
        return "battery lasts about " + juce::String (juce::roundToInt ((double) value)) + " min";

    if (property == IDs::FirmwareVersion)
        return "firmware " + value.toString();

    if (property == IDs::HandChanged)
        return (int) value == 0 ? "now the left hand" : "now the right hand";

    if (property == IDs::LEDColour)
        return "LED colour #" + ArgbColour ((juce::uint32) value.toString().getHexValue32()).toDisplayString (false);

    if (property == IDs::ConnectionAttemptFailed)
        return "connection attempt failed";

    if (property == IDs::ConnectionRequested)
        return "connecting to " + value.toString();

    if (property == IDs::ConnectionProblem)
        return value.toString().isNotEmpty() ? value.toString() : "the connection problem is over";

    return property.toString() + " " + value.toString();
}

void DeviceLogComponent::addLine (const juce::String& text)
{
    const auto now = juce::Time (engine.getClock().currentTimeMillis());
    lines.add (now.formatted ("%H:%M:%S") + "  " + text);

    if (lines.size() > maxLines)
        lines.removeRange (0, lines.size() - maxLines);

    view.setText (lines.joinIntoString ("\n"), false);
    showNewestLine();
}

void DeviceLogComponent::showNewestLine()
{
    // The start of the newest line, not its end: the device names at the left stay in view however long the line.
    // From the very start first, so that a view scrolled sideways before it had its width comes back.
    view.setCaretPosition (0);
    view.setCaretPosition (view.getTotalNumChars() - (lines.isEmpty() ? 0 : lines[lines.size() - 1].length()));
}

//==============================================================================
void DeviceLogComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, "Device Log", {});
}

void DeviceLogComponent::resized()
{
    const auto inner = juce::jmax (getHeight() - 32, 0);
    const auto header = juce::jmin (inner, 23);
    view.setBounds (16, 16 + header, juce::jmax (getWidth() - 32, 0), inner - header);
    showNewestLine(); // the lines were placed before the view had its width
}

/*
 * Passes each incoming value through mute and solo and on to the devices in slot order. The
 * message thread keeps the atomic flags, the output value and the device array in step with the
 * tree, slot i belonging to child i. The device thread reads the atomics without a lock and takes
 * deviceLock just long enough to copy one pointer. A device that loses its slot goes through
 * retire, which leaves ending its notes to the device thread.
 */
#include "model/MappingOutput.h"

#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/Palette.h"
#include "core/SafeDeleter.h"
#include "core/ThreadChecks.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "outputs/OutputKinds.h"

namespace
{
// Each flag is read on its own and guards no other data, so relaxed order is enough; the device
// array is handed over under deviceLock instead.
constexpr auto relaxed = std::memory_order_relaxed;

/** Keeps a device that left the output alive until the device thread can no longer be using it. */
class RetiredOutputDevice final : public SafelyDeleted
{
public:
    explicit RetiredOutputDevice (std::shared_ptr<OutputDevice> d) : device (std::move (d)) {}
    // Once out of its slot, the device is no longer reached by forEachDevice, so notes it still
    // has sounding must be ended here. The pointer is not null, since retire turns null away.
    void releaseOnDeviceThread() override { device->endNotes(); }

private:
    std::shared_ptr<OutputDevice> device;
};

bool isEmptyTree (const juce::ValueTree& tree)
{
    return ! tree.isValid() || (tree.getNumProperties() == 0 && tree.getNumChildren() == 0);
}
} // namespace

MappingOutput::MappingOutput (const juce::ValueTree& treeToUse, Engine& engineToUse)
    : PropertyOwner (IDs::MAPPINGOUTPUT),
      engine (engineToUse),
      deviceManager (engineToUse.service<DeviceManager>()),
      flags (engineToUse.getFlags())
{
    createPorts (engine.getClock(), 1, 0);
    leaveSoloCounterOutOfConforming (flags);

    declareProperty (IDs::UniqueId, engine.getUniqueIds().next());
    declareProperty (IDs::LabelColour, juce::String::toHexString (engine.getDefaultColours().next().getARGB()));
    declareProperty (IDs::Mute, false);
    declareProperty (IDs::Solo, false);
    declareProperty (IDs::Name, juce::String());
    declareProperty (IDs::Initialiser, false);
    declareProperty (IDs::ExitMessage, false);
    declareProperty (IDs::OutputValue, 1);
    declareProperty (IDs::ViewIsExpanded, false);

    // Taken before setTree binds the node: once defaults had been written into it, a new node
    // could no longer be told from a stored one.
    const auto wasEmpty = isEmptyTree (treeToUse);
    setTree (treeToUse);

    // A stored output with properties but no children stays without devices; the initial content
    // is for new nodes.
    if (! wasEmpty || ! tree.isValid())
        return;

    auto* settings = engine.findProvided<ApplicationSettings>();
    const auto initialContent =
        settings != nullptr ? settings->getPropertiesFile().getIntValue (IDs::MappingOutputInitialContent.toString())
                            : 0;

    // 1 gives a MIDI output, 2 an OSC output, and other values, like missing settings, add no
    // child. The child is appended after the tree is bound, so that valueTreeChildAdded makes its
    // device.
    if (initialContent == 1)
        tree.appendChild (juce::ValueTree (IDs::MIDIOUTPUT), nullptr);
    else if (initialContent == 2)
        tree.appendChild (juce::ValueTree (IDs::OSCOUTPUT), nullptr);
}

// The listener goes first, as the tree outlives the device array and the lock that its callbacks
// use.
MappingOutput::~MappingOutput() { tree.removeListener (this); }

//==============================================================================
std::shared_ptr<OutputDevice> MappingOutput::createOutputDevice (const juce::ValueTree& child) const
{
    return OutputKinds::create (child, engine);
}

void MappingOutput::refreshFromTree()
{
    muteFlag.store ((bool) tree.getProperty (IDs::Mute), relaxed);
    soloFlag.store ((bool) tree.getProperty (IDs::Solo), relaxed);
    uniqueId = (juce::int64) tree.getProperty (IDs::UniqueId);
    initialiserFlag.store ((bool) tree.getProperty (IDs::Initialiser), relaxed);
    exitMessageFlag.store ((bool) tree.getProperty (IDs::ExitMessage), relaxed);
    outputValue.store ((double) tree.getProperty (IDs::OutputValue, 1.0), relaxed);
    anyDeviceSoloed.store (hasSoloedOutputDevice(), relaxed);

    juce::Array<std::shared_ptr<OutputDevice>> old;

    {
        // Swapping empties the array in one short hold of the lock; the old devices are then
        // retired without making the device thread wait.
        const juce::ScopedLock sl (deviceLock);
        old.swapWith (devices);
    }

    for (auto& device : old)
        retire (std::move (device));

    // The array is empty at this point and the children come in order, so each insertion lands at
    // the end, at its child's index.
    for (auto child : tree)
        valueTreeChildAdded (tree, child);
}

void MappingOutput::retire (std::shared_ptr<OutputDevice> device)
{
    // The slot of a child of no output kind is empty and leaves nothing to retire.
    if (device == nullptr)
        return;

    // A processValue on the device thread may still hold a copy; the device
    // must not be destroyed there, since it lets go of the tree on destruction.
    SafeDeleter::retire (engine, std::make_shared<RetiredOutputDevice> (std::move (device)));
}

//==============================================================================
void MappingOutput::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed.hasType (IDs::MAPPINGOUTPUT))
    {
        if (property == IDs::Mute)
            muteFlag.store ((bool) changed.getProperty (property), relaxed);
        else if (property == IDs::Solo)
            soloFlag.store ((bool) changed.getProperty (property), relaxed);
        else if (property == IDs::Initialiser)
            initialiserFlag.store ((bool) changed.getProperty (property), relaxed);
        else if (property == IDs::ExitMessage)
            exitMessageFlag.store ((bool) changed.getProperty (property), relaxed);
        else if (property == IDs::OutputValue)
            outputValue.store ((double) changed.getProperty (property), relaxed);
        else if (property == IDs::SendMessageButtonPressed)
        {
            // processValue must run on the device thread, while the button's property changes on
            // the message thread. The weak pointer lets the output be deleted while the call is
            // waiting; the call then does nothing.
            deviceManager.callOnDeviceThread (
                [weak = weak_from_this()]
                {
                    if (auto self = weak.lock())
                        self->sendOutputValue();
                });
        }

        return;
    }

    // Recomputed over the children instead of copied from the changed one: with two children
    // soloed, turning one off must leave the flag true.
    if (property == IDs::Solo && changed.isAChildOf (tree))
        anyDeviceSoloed.store (hasSoloedOutputDevice(), relaxed);
}

void MappingOutput::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Tree callbacks also report changes deeper down, and only direct children own a slot.
    if (parent != tree)
        return;

    // Every child gets a slot, empty for a type of no output kind, so that the
    // slots keep matching the child indices when children are removed.
    auto device = createOutputDevice (child);
    const auto index = parent.indexOf (child);

    // The device is already built, so the lock covers the insertion alone.
    const juce::ScopedLock sl (deviceLock);
    devices.insert (index, std::move (device));
}

void MappingOutput::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int formerIndex)
{
    if (parent != tree)
        return;

    std::shared_ptr<OutputDevice> removed;

    {
        const juce::ScopedLock sl (deviceLock);

        if (! juce::isPositiveAndBelow (formerIndex, devices.size()))
            return;

        // Moved out under the lock and retired after it, so the slots behind it close up just as
        // the child indices did.
        removed = devices.removeAndReturn (formerIndex);
    }

    retire (std::move (removed));
}

void MappingOutput::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent != tree)
        return;

    const juce::ScopedLock sl (deviceLock);

    // The devices themselves are kept, with their sounding notes. With slots A, B, C, a move from
    // 0 to 2 gives B, C, A, the same order as the children.
    if (juce::isPositiveAndBelow (oldIndex, devices.size()) && juce::isPositiveAndBelow (newIndex, devices.size()))
        devices.move (oldIndex, newIndex);
}

bool MappingOutput::hasSoloedOutputDevice() const
{
    for (const auto& child : tree)
        if ((bool) child.getProperty (IDs::Solo))
            return true;

    return false;
}

//==============================================================================
int MappingOutput::getNumDeviceSlots() const
{
    const juce::ScopedLock sl (deviceLock);
    return devices.size();
}

std::shared_ptr<OutputDevice> MappingOutput::getDevice (int index) const
{
    const juce::ScopedLock sl (deviceLock);
    // An index out of range and an empty slot both give null. The pointer is copied before the
    // lock is released, so the caller's device survives its removal from the slot.
    return juce::isPositiveAndBelow (index, devices.size()) ? devices.getReference (index) : nullptr;
}

template <typename Function>
void MappingOutput::forEachDevice (Function&& fn) const
{
    // Devices may come and go on the message thread meanwhile: each step reads
    // the count and copies its pointer under one hold of the lock.
    for (int i = 0;; ++i)
    {
        // This copy keeps the device alive while fn runs, even if its slot is removed in the
        // meantime.
        std::shared_ptr<OutputDevice> device;

        {
            const juce::ScopedLock sl (deviceLock);

            if (i >= devices.size())
                return;

            device = devices.getReference (i);
        }

        if (device != nullptr)
            fn (*device);
    }
}

void MappingOutput::processInputValue (int, float value) { processValue (value); }

void MappingOutput::processValue (float value)
{
    KORVEL_ASSERT_DEVICE_THREAD (deviceManager.getDeviceThread());
    // Read once, so that the gate and every device work from the same answer if solo changes
    // during the pass.
    const auto soloed = soloFlag.load (relaxed);

    // Mute wins over any solo. Otherwise one of three opens the gate: this output's solo, a solo
    // count of 0, or a soloed device here. With a count of 1 and nothing soloed here, the value is
    // withheld; with one child soloed, it goes to all devices with soloed false.
    if (muteFlag.load (relaxed) || ! (soloed || flags.soloCount.load() == 0 || anyDeviceSoloed.load (relaxed)))
    {
        // Held back, the value may still end what the devices started.
        forEachDevice ([value] (OutputDevice& device) { device.valueWithheld (value); });
        return;
    }

    forEachDevice ([value, soloed] (OutputDevice& device) { device.sendIfNotSilenced (value, soloed); });
}

void MappingOutput::releaseNotes (const NoteOrigin& origin)
{
    KORVEL_ASSERT_DEVICE_THREAD (deviceManager.getDeviceThread());
    forEachDevice ([&origin] (OutputDevice& device) { device.endNotesOf (origin); });
}

// Takes the same gates as a value from a cord, so while the output is muted its devices are only
// told of a withheld value.
void MappingOutput::sendOutputValue() { processValue ((float) outputValue.load (relaxed)); }

void MappingOutput::releaseOnDeviceThread()
{
    // With the receive port detached, no cord can bring a value that starts a note after the
    // devices have ended theirs.
    detachReceivePorts();

    forEachDevice (
        [] (OutputDevice& device)
        {
            device.releaseDeviceReference();
            device.endNotes();
        });
}

//==============================================================================
bool MappingOutput::canBeInitialiserOrExitMessage (const juce::ValueTree& mappingOutputNode, Alerts& alerts)
{
    if (! mappingOutputNode.getChildWithName (IDs::SCENESWITCHOUTPUT).isValid())
        return true;

    AlertSpec spec;
    spec.title = "Scene Switches can't be Initialisers or Exit Messages";
    spec.message = "One of the items in your mapping output is a scene switch - these can't be made initialisers or "
                   "exit messages. Please remove the scene switch and try again";
    spec.icon = AlertSpec::Icon::none;
    spec.buttons = { { "OK", 0 } };
    // The callback is empty because the answer changes nothing: the result is false whatever the
    // user presses.
    alerts.show (spec, {});
    return false;
}

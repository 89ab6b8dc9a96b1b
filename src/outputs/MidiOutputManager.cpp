#include "outputs/MidiOutputManager.h"

#include "core/ThreadChecks.h"
#include "devices/DeviceManager.h"
#include "platform/MidiOutputPorts.h"
#include "platform/VirtualMidiDriver.h"

MidiOutputManager::MidiOutputManager (Engine& engineToServe)
    : ClockTimer (engineToServe.getClock()),
      engine (engineToServe),
      clock (engineToServe.getClock())
{
}

bool MidiOutputManager::startsSenderThreads() const noexcept { return engine.getOptions().startsMidiSenderThreads; }

MidiOutputManager::~MidiOutputManager()
{
    stopTimer();

    {
        const juce::ScopedLock sl (referencesLock);

        for (int i = references.size(); --i >= 0;)
            references.remove (i);

        numReferences = 0;
    }

    virtualPort.replace (nullptr).reset(); // stops its thread (5000 ms at most) and closes the port
}

//==============================================================================
int MidiOutputManager::getPortIndex (const juce::String& portName)
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    if (portName == virtualPortName)
        return virtualPortIndex;

    const auto key = portName.toStdString();

    if (auto found = portIndexByName.find (key); found != portIndexByName.end())
        return found->second;

    // Indices count the names handed out here, not the table on the device
    // thread, which may not have taken the previous reference yet.
    const auto index = (int) portIndexByName.size();
    auto reference = std::make_unique<MidiOutputReference> (clock, engine.getPlatform<MidiOutputPorts>(), *this,
                                                            portName, index, startsSenderThreads());
    reference->triggerAsyncUpdate();

    // The port table changes only on the device thread. Shared so that the
    // task stays copyable; a task that never runs deletes the reference.
    auto holder = std::make_shared<std::unique_ptr<MidiOutputReference>> (std::move (reference));

    postToDeviceThread ([&served = engine, holder]
                        { served.service<MidiOutputManager>().addReference (std::move (*holder)); });

    portIndexByName[key] = index;
    return index;
}

void MidiOutputManager::addReference (std::unique_ptr<MidiOutputReference> reference)
{
    if (reference == nullptr)
        return;

    const juce::ScopedLock sl (referencesLock);
    const auto index = reference->getIndex();

    // A reference whose task was lost leaves its slot empty.
    while (references.size() < index)
        references.add (nullptr);

    if (references.size() == index)
        references.add (reference.release());
    else if (references[index] == nullptr)
        references.set (index, reference.release());

    numReferences = references.size();

    // From the first hardware port on there are ports to watch.
    if (! isTimerRunning())
        startTimer (refreshIntervalMs);
}

MidiOutputReference* MidiOutputManager::getReference (int portIndex) const
{
    const juce::ScopedLock sl (referencesLock);
    return references[portIndex];
}

bool MidiOutputManager::isPortActive (int portIndex) const
{
    auto* reference = getReference (portIndex);
    return reference != nullptr && reference->isActive();
}

//==============================================================================
namespace
{
// The block a single message or note travels in, kept per sending thread so
// that the live path does not allocate once it has warmed up.
juce::MidiBuffer& getScratchBlock()
{
    thread_local juce::MidiBuffer block;
    block.clear();
    return block;
}
} // namespace

void MidiOutputManager::sendMessage (int portIndex, const juce::MidiMessage& message)
{
    auto& block = getScratchBlock();
    block.addEvent (message, 0);
    sendBlock (portIndex, block);
}

void MidiOutputManager::sendNoteWithLength (int portIndex, int channel, int note, int velocity, int lengthMs)
{
    const auto nibble = (juce::uint8) juce::jlimit (0, 15, channel - 1);
    const auto v = (juce::uint8) juce::jlimit (0, 127, velocity);
    const auto number = (juce::uint8) (note & 0x7f);

    const juce::uint8 noteOn[] = { (juce::uint8) (0x90 | nibble), number, v };
    const juce::uint8 noteOff[] = { (juce::uint8) (0x80 | nibble), number, 0 };

    auto& block = getScratchBlock();
    block.addEvent (noteOn, 3, 0);
    block.addEvent (noteOff, 3, juce::jmax (0, lengthMs));
    sendBlock (portIndex, block);
}

void MidiOutputManager::sendBlock (int portIndex, const juce::MidiBuffer& block)
{
    if (portIndex == virtualPortIndex)
    {
        virtualPort.use ([&] (WindowsMidiPort& port)
                         { port.sendBlockOfMessages (block, (double) clock.getMillisecondCounter(), 1000.0); });
        return;
    }

    // The table only grows on this thread, so it can be read here without the lock.
    if (portIndex < 0 || portIndex >= references.size())
        return;

    if (auto* reference = references.getUnchecked (portIndex))
        reference->sendBlock (block);
}

//==============================================================================
void MidiOutputManager::refreshPortStates (const juce::Array<juce::MidiDeviceInfo>& availableOutputs)
{
    for (auto* reference : references)
    {
        if (reference == nullptr)
            continue;

        // Matched by the reference's own name, so that a port missing when first
        // asked for, or gone again before its reopening, opens once it appears.
        bool found = false;

        for (const auto& info : availableOutputs)
            found = found || info.name == reference->getName();

        if (reference->isActive() && ! found)
        {
            reference->setActiveState (false);
        }
        else if (! reference->isActive() && found)
        {
            reference->setActiveState (false);
            reference->triggerAsyncUpdate();
        }
    }
}

void MidiOutputManager::timerCallback()
{
    // Read here, handed to the port table on the device thread.
    auto available = engine.getPlatform<MidiOutputPorts>().getAvailableDevices();

    postToDeviceThread ([&served = engine, available = std::move (available)]
                        { served.service<MidiOutputManager>().refreshPortStates (available); });
}

void MidiOutputManager::postToDeviceThread (std::function<void()> task)
{
    // The device manager goes before the ports: a task still queued then has run by the time they go, so every
    // task finds them.
    if (auto* devices = engine.find<DeviceManager>())
        devices->callOnDeviceThread (std::move (task));
    else if (task)
        task();
}

//==============================================================================
void MidiOutputManager::openVirtualPort()
{
    auto port = std::make_unique<WindowsMidiPort> (clock, engine.getPlatform<VirtualMidiDriver>());
    port->open (virtualPortName);
    virtualPortError = port->getCreationError();
    virtualPortUnavailable = ! port->hasPort();
    auto* started = port.get();

    virtualPort.replace (std::move (port)).reset(); // the previous port, if any: no send can reach it any more

    if (startsSenderThreads())
        started->startSending (juce::Thread::Priority::highest);
}

int MidiOutputManager::processDueMessages()
{
    int taken = 0;

    virtualPort.use ([&] (WindowsMidiPort& port) { taken += port.processDueMessages(); });

    for (auto* reference : references)
        if (reference != nullptr)
            taken += reference->processDueMessages();

    return taken;
}

//==============================================================================
const juce::File& MidiOutputManager::getAnalogLabExecutable()
{
    static const auto file = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                                 .getChildFile ("Arturia")
                                 .getChildFile ("Analog Lab V")
                                 .getChildFile ("Analog Lab V.exe");
    return file;
}

const juce::File& MidiOutputManager::getAnalogLabMidiPreferencesFile()
{
    static const auto file = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                                 .getParentDirectory()
                                 .getChildFile ("ProgramData")
                                 .getChildFile ("Arturia")
                                 .getChildFile ("Analog Lab V")
                                 .getChildFile ("tmp")
                                 .getChildFile ("plugin.prefmidi.xml");
    return file;
}

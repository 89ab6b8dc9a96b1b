/*
 * Holds what the music tools share: their common node properties, their list of parameters, the
 * checks on whether they may play, and the route for work onto the device thread. A kind adds its
 * parameters first, then has them matched by identifier to nodes of the INSTRUMENTPARAMETERS list.
 * Shutdown takes separate steps: the combinations are told of the deletion, queued calls are
 * disarmed through the shared handle, and the parameters are detached from their inputs.
 */
#include "music/Instrument.h"

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/Palette.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "model/Scene.h"
#include "music/InstrumentParameter.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"

#include <cmath>

// Members are initialised in the order the class declares them, so devices has to stay ahead of
// engine, which is fetched from it.
Instrument::Instrument (const juce::Identifier& type, const juce::String& displayName, Scene* scene)
    : sceneFlags (scene != nullptr ? scene->getFlags() : nullptr),
      engineFlags (scene != nullptr ? &scene->getEngineFlags() : nullptr),
      signalMonitor (scene != nullptr ? &scene->getSignalMonitor() : nullptr),
      devices (scene->getDeviceManager()),
      engine (devices.getEngine()),
      deviceThreadHandle (std::make_shared<DeviceThreadHandle> (this))
{
    leaveSoloCounterOutOfConforming (engine.getFlags());

    // Drawn for every tool, also one loaded with a colour of its own, so that new tools keep cycling.
    declareProperty (IDs::LabelColour, juce::String::toHexString (engine.getDefaultColours().next().getARGB()));
    declareProperty (IDs::Mute, false);
    declareProperty (IDs::Solo, false);
    declareProperty (IDs::Name, displayName);
    declareProperty (IDs::Type, type.toString());
    declareProperty (IDs::MidiOutputPort, MidiOutputManager::virtualPortName);
    declareProperty (IDs::MidiChannel, 1);

    addRequiredChildType (IDs::INSTRUMENTPARAMETERS);
}

// Queued calls share ownership of the handle, so it can outlive the tool; one that runs after this
// finds null and is skipped.
Instrument::~Instrument() { stopDeviceThreadCalls(); }

void Instrument::callOnDeviceThread (std::function<void()> call, DeviceThread::Delivery delivery)
{
    engine.postToDeviceThread (
        [handle = deviceThreadHandle, call = std::move (call)]
        {
            // Tested when the call runs, not when it is posted, so a release that happens in
            // between still cancels it.
            if (handle->instrument.load() != nullptr)
                call();
        },
        delivery);
}

std::shared_ptr<InstrumentParameter> Instrument::addParameter (const juce::Identifier& parameterId,
                                                               const juce::String& displayName, float outputMin,
                                                               float outputMax)
{
    auto parameter =
        std::make_shared<InstrumentParameter> (parameterId, displayName, outputMin, outputMax, signalMonitor, devices);
    parameters.push_back (parameter);
    return parameter;
}

bool Instrument::canPlay() const noexcept { return sceneFlags != nullptr && sceneFlags->allowsSending(); }

bool Instrument::muteAndSoloAllow (bool muted, bool soloed) const noexcept
{
    // A tool outside any scene plays nothing anyway (canPlay); only its own mute is known.
    if (engineFlags == nullptr)
        return ! muted;

    // Mute wins over solo: a tool both muted and soloed is silent. With soloCount at 1, a tool
    // that is not soloed is refused and the soloed one passes, unless the global mute is on.
    return ! muted && ! engineFlags->globalMute.load (std::memory_order_relaxed) &&
           (soloed || engineFlags->soloCount.load (std::memory_order_relaxed) == 0);
}

int Instrument::wholeValueOf (float value, int low, int high) noexcept
{
    // NaN fails every comparison, so it would pass through the limits below and reach the cast to
    // int, which is undefined for it.
    if (std::isnan (value))
        return low;

    // Limiting before the cast keeps infinities and huge values within int. With limits 1 and 127,
    // 99.9 gives 99, 0.7 gives 1 and 300 gives 127.
    return (int) juce::jlimit ((double) low, (double) high, std::trunc ((double) value));
}

void Instrument::bindParameterTrees()
{
    const auto list = tree.getChildWithName (IDs::INSTRUMENTPARAMETERS);

    for (auto& parameter : parameters)
    {
        const auto node = list.getChildWithProperty (IDs::parameterId, parameter->getParameterId().toString());

        // A parameter with no matching node keeps the tree it already had.
        if (node.isValid())
            parameter->setTree (node);
    }
}

void Instrument::createMissingParameterTrees()
{
    auto list = tree.getChildWithName (IDs::INSTRUMENTPARAMETERS);

    if (! list.isValid())
        return;

    for (auto& parameter : parameters)
    {
        const auto id = parameter->getParameterId().toString();

        // Nodes already present are left as they are, so a repeated call adds nothing.
        if (! list.getChildWithProperty (IDs::parameterId, id).isValid())
            list.appendChild (juce::ValueTree (IDs::INSTRUMENTPARAMETER, { { IDs::parameterId, id } }), nullptr);
    }
}

void Instrument::shutDownParameters()
{
    for (auto& parameter : parameters)
        parameter->getCombination()->setBeingDeleted();
}

void Instrument::detachParameters()
{
    for (auto& parameter : parameters)
    {
        auto& combination = parameter->getCombination();
        // Undoes the registration made in the InstrumentParameter constructor. It comes first so
        // that whatever the combination reports while its identifiers are removed no longer
        // reaches the parameter.
        combination->removeListener (parameter.get());
        combination->removeAllInputIdentifiers();
    }
}

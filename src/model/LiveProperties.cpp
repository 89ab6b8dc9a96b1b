#include "model/LiveProperties.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "model/MusicIDs.h"
#include "outputs/OutputKinds.h"

#include <initializer_list>
#include <vector>

namespace
{
struct Entry
{
    std::vector<juce::Identifier> nodeTypes;
    std::vector<juce::Identifier> properties;
};

std::vector<juce::Identifier> outputDeviceNodeTypes()
{
    std::vector<juce::Identifier> types;

    for (const auto& kind : OutputKinds::all())
        types.push_back (kind.type);

    return types;
}

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> list {
        // The values a mapping input sends, as it sends them, and the editors' requests: send a value now, show
        // this input in the signal graphs.
        { { IDs::MAPPINGINPUT },
          { IDs::InputMessageSent, IDs::InputMessageEnd, IDs::AltInputMessageSent, IDs::AltInputMessageEnded,
            IDs::SendMessageButtonPressed, IDs::SendAltMessageButtonPressed, IDs::SelectedAsCurrentMovementSignalSource,
            IDs::SelectedAsCurrentEventSignalSource } },

        // A mapping output sent by hand, or chosen on the canvas.
        { { IDs::MAPPINGOUTPUT }, { IDs::SendMessageButtonPressed, IDs::Select } },

        // An output device chosen on the canvas, or shown by the inspector.
        { outputDeviceNodeTypes(), { IDs::Select, IDs::Display } },

        // The music tools as they play: the chord played last, the legacy grid's cell; auditions and Stop all;
        // the chord or melody the editor shows, and the chord names it works out from the notes.
        { { IDs::INSTRUMENT },
          { IDs::ChordPlayed, IDs::CurrentRow, IDs::CurrentColumn, IDs::StopAllChords, IDs::PlayCurrentMelody,
            IDs::CurrentChord, IDs::CurrentMelody } },
        { { IDs::CHORD }, { IDs::SendChord, IDs::ChordName, IDs::ChordShortName } },
        { { IDs::MELODY }, { IDs::PlayCurrentMelody } },

        // The other signal sources a movement editor shows in the signal graphs when it appears.
        { { IDs::MELODY, IDs::INSTRUMENTPARAMETER }, { IDs::SelectedAsCurrentMovementSignalSource } },

        // The scene in play, which opening an arrangement and the performance switch, with what the switch asks
        // the scenes to send; the canvas selecting every tile.
        { { IDs::ARRANGEMENT }, { IDs::CurrentScene } },
        { { IDs::SCENE }, { IDs::SendInitialisers, IDs::SendExitMessages, IDs::SelectAll } },

        // The device whose tile was chosen last.
        { { IDs::DEVICEMANGER }, { IDs::CurrentDevice } },

        // Whether the devices an input or a feedback output names are there: the engine works it out again at
        // every load, so a device of a kind this program lacks changes nothing the user made.
        { { IDs::INPUTCOMBINATION, IDs::DEVICEFEEDBACKOUTPUT }, { IDs::Valid } },
    };

    return list;
}

bool contains (const std::vector<juce::Identifier>& names, const juce::Identifier& name)
{
    return std::find (names.begin(), names.end(), name) != names.end();
}

/**
    What any device says of itself as it runs: how it was last reached, that
    its inputs were brought up to date, that it was added or removed (an edit
    then comes with the node itself).
*/
bool isDeviceStatus (const juce::ValueTree& node, const juce::Identifier& property)
{
    return node.getParent().hasType (IDs::DEVICEMANGER) &&
           (property == IDs::SensorModuleConnectionType || property == IDs::DeviceInputsUpdated ||
            property == IDs::DeviceAdded || property == IDs::DeviceRemoved);
}
} // namespace

bool LiveProperties::isLive (const juce::ValueTree& node, const juce::Identifier& property)
{
    if (isDeviceStatus (node, property))
        return true;

    for (const auto& entry : entries())
        if (contains (entry.properties, property) && contains (entry.nodeTypes, node.getType()))
            return true;

    return false;
}

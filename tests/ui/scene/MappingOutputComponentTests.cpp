#include "core/ModelIDs.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "ui/scene/MappingOutputComponent.h"

#include <gtest/gtest.h>

TEST (MappingOutputComponent, TheTileSaysInALineWhatItsOneOutputSends)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    const auto node = [] (const juce::Identifier& type, std::initializer_list<std::pair<juce::Identifier, juce::var>> p)
    {
        juce::ValueTree tree (type);

        for (auto& [name, value] : p)
            tree.setProperty (name, value, nullptr);

        return tree;
    };

    struct Case
    {
        juce::ValueTree output;
        const char* shown;
    } cases[] = {
        { node (IDs::MIDIOUTPUT, { { IDs::MessageType, (int) MidiOutputDevice::controlChange },
                                   { IDs::Channel, 1 },
                                   { IDs::MIDINumber, 20 } }),
          "CC 1/20" },
        { node (IDs::OSCOUTPUT, { { IDs::AddressPattern, "/glove/little" } }), "/glove/little" },
        { node (IDs::GLOBALMUTEOUTPUT, {}), "Global Mute" },
        { node (IDs::SPEECHOUTPUT, { { IDs::Text, "Hello" } }), "Hello" },
        { node (IDs::DEVICEFEEDBACKOUTPUT, {}), "Feedback" },
    };

    for (auto& c : cases)
    {
        juce::ValueTree mapping (IDs::MAPPINGOUTPUT);
        mapping.appendChild (c.output, nullptr);
        MappingOutputComponent tile (mapping);
        EXPECT_EQ (tile.getDisplayedText(), juce::String (c.shown)) << c.output.getType().toString();

        mapping.setProperty (IDs::Name, "Swell", nullptr);
        EXPECT_EQ (tile.getDisplayedText(), "Swell") << "a name wins over the summary";
    }

    juce::ValueTree empty (IDs::MAPPINGOUTPUT);
    EXPECT_EQ (MappingOutputComponent (empty).getDisplayedText(), "Empty Mapping Output");
}

#pragma once

#include "engine/KorvelEngine.h"
#include "ui/Inspectable.h"
#include "ui/look/IconButton.h"
#include "ui/look/IconComponent.h"
#include "ui/look/MidiPortComboBox.h"
#include "ui/scene/SelectableComponent.h"

#include <memory>

/**
    The tile of a music tool on the scene canvas: the tool's kind icon, its
    MIDI channel and output port, its name and a mute switch, on a gradient
    of the node's label colour. A press selects it and shows its inspector;
    the right button offers the scene items' clipboard and colour commands.
    The controls edit the node directly, outside the undo history.
*/
class InstrumentComponent : public SelectableComponent,
                            public juce::ValueTree::Listener,
                            public juce::SettableTooltipClient,
                            public Inspectable
{
public:
    /** A tile of a music tool of a scene of the engine. */
    InstrumentComponent (KorvelEngine& engine, const juce::ValueTree& instrumentTree);
    ~InstrumentComponent() override;

    juce::ValueTree getValueTree() override { return tree; }

    /** The chord machine's page for a chord machine, the note matrix's for a note matrix, none otherwise. */
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    /** The tile menu's item ids. */
    enum MenuItem
    {
        copyItem = 1,
        cutItem,
        duplicateItem,
        deleteItem,
        copyColourItem,
        pasteColourItem,
        colourSelectorItem
    };

    static constexpr int tileWidth = 200, tileHeight = 90;

    // What tests look at.
    const juce::String& getTypeName() const noexcept { return typeName; }
    juce::Colour getTileColour() const noexcept { return tileColour; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getPortLabel() noexcept { return portLabel; }
    juce::ComboBox& getChannelBox() noexcept { return channelBox; }
    MidiOutputComboBox& getPortBox() noexcept { return portBox; }
    IconButton& getMuteButton() noexcept { return muteButton; }
    IconComponent* getTypeIcon() const noexcept { return typeIcon.get(); }

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    KorvelEngine& engine;

    static constexpr int channelTooltip = 56, portTooltip = 57, instrumentTileTooltip = 58;

    void updateNameTexts();
    void showMenu();

    juce::ValueTree tree;
    juce::Label nameLabel;
    juce::String typeName;
    IconButton muteButton;
    juce::Colour tileColour { 0 };
    juce::ComboBox channelBox;
    juce::Label portLabel;
    std::unique_ptr<IconComponent> typeIcon;
    MidiOutputComboBox portBox { engine };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentComponent)
};

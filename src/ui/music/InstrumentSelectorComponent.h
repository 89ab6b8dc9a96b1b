#pragma once

#include "ui/look/IconButton.h"
#include "ui/look/Labels.h"

class KorvelEngine;
class InstrumentSelectorComponent;

/** One choice of the add-instrument chooser: the kind's icon as a button, its name below. */
class InstrumentOption : public juce::Component,
                         private juce::Button::Listener
{
public:
    InstrumentOption (const juce::String& iconName, const juce::String& name, int kind,
                      InstrumentSelectorComponent& owner);
    ~InstrumentOption() override;

    IconButton& getButton() noexcept { return button; }
    PanelLabel& getLabel() noexcept { return label; }
    int getKind() const noexcept { return kind; }

    void resized() override;
    void lookAndFeelChanged() override;

private:
    void buttonClicked (juce::Button*) override;

    PanelLabel label;
    IconButton button;
    InstrumentSelectorComponent& owner;
    int kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentOption)
};

/**
    The add-instrument chooser that the toolbar opens in a call-out box: one
    option per music-tool kind. Choosing one appends a new instrument to the
    current scene as one undo step "Add Instrument" (making a scene first
    when the arrangement has none) and closes the call-out box.
*/
class InstrumentSelectorComponent : public juce::Component
{
public:
    /** Adds to the engine's current scene. */
    explicit InstrumentSelectorComponent (KorvelEngine& engine);

    /** Adds an instrument of the kind to the current scene and closes the enclosing call-out box. */
    void addInstrument (int kind);

    int getNumOptions() const noexcept { return options.size(); }
    InstrumentOption* getOption (int index) const noexcept { return options[index]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int optionSize = 80;

private:
    KorvelEngine& engine;
    juce::OwnedArray<InstrumentOption> options;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentSelectorComponent)
};

#pragma once

#include "ui/look/IconButton.h"
#include "ui/look/IconComponent.h"
#include "ui/look/Styles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KorvelEngine;

/** The icon of an output node type: "MIDI", "OSC", ...; "piano_24px" for a type that is no output kind. */
juce::String getIconNameForOutputType (const juce::Identifier& nodeType);

/**
    A one-line row summarising one output node of a mapping output: the
    kind icon, what it sends (or, for device feedback, a small view the
    device makes) and the output's own mute and solo switches. The row keeps
    its output node, not an index, so it stays right however the outputs are
    reordered.
*/
class OutputOverviewComponent : public juce::Component,
                                public juce::ValueTree::Listener,
                                public juce::SettableTooltipClient
{
public:
    /**
        A row of an output of a scene of the engine. onTile: the row lies on a
        coloured tile; blackFeedbackText: what a device feedback view is told.
    */
    OutputOverviewComponent (KorvelEngine& engine, juce::ValueTree output, bool onTile, bool blackFeedbackText);
    ~OutputOverviewComponent() override;

    virtual void overviewMouseDown (const juce::MouseEvent& e) = 0;

    const juce::ValueTree& getOutputTree() const noexcept { return output; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    // What tests look at.
    juce::Label& getSummaryLabel() noexcept { return summaryLabel; }
    juce::Component* getFeedbackSummary() const noexcept { return feedbackSummary.get(); }
    IconButton& getPowerButton() noexcept { return powerButton; }
    IconButton& getSoloButton() noexcept { return soloButton; }
    IconComponent& getKindIcon() noexcept { return kindIcon; }

    static constexpr float cornerSize = 6.0f;

protected:
    juce::ValueTree output;

private:
    /** Renews the device feedback view; false when the output shows no view (the label says "Feedback"). */
    bool updateFeedbackSummary();

    KorvelEngine& engine;
    IconButton powerButton { "power_rounded_24px", 0.6f, StyleNames::buttonTranslucentMute };
    IconButton soloButton { "solo", 0.5f, StyleNames::buttonTranslucentSolo };
    juce::Label summaryLabel;
    std::unique_ptr<juce::Component> feedbackSummary;
    const bool onTile, blackFeedbackText;
    IconComponent kindIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputOverviewComponent)
};

/** A row of the inspector's output list: its presses go to the list, which selects it. */
class InspectorOutputOverviewComponent : public OutputOverviewComponent
{
public:
    InspectorOutputOverviewComponent (KorvelEngine& engine, juce::ValueTree output);

    void overviewMouseDown (const juce::MouseEvent& e) override;
};

/**
    A row under an expanded mapping output tile on the scene canvas: a press
    focuses it and asks for it in the inspector, its menu and the Delete and
    Backspace keys remove its output (not undoable).
*/
class SceneViewableOutputOverviewComponent : public OutputOverviewComponent
{
public:
    SceneViewableOutputOverviewComponent (KorvelEngine& engine, juce::ValueTree output);

    void overviewMouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    /**
        Removes the output after the current event has finished: the tile
        deletes this row when its output goes, which must not happen while
        the row's own handler is still running.
    */
    void removeOutputLater();
};

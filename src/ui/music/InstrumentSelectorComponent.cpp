/*
 * Offers one button per instrument kind and adds the chosen kind to the current scene. Each option
 * keeps a reference to its selector and a kind number; a click passes that number to
 * addInstrument, which begins the scene edit, creates the instrument and dismisses the enclosing
 * call-out box. The selector owns its options, so their reference back to it stays valid while
 * they exist.
 */
#include "ui/music/InstrumentSelectorComponent.h"

#include "engine/KorvelEngine.h"
#include "model/Scene.h"
#include "model/UndoController.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/CurrentSceneEdit.h"

InstrumentOption::InstrumentOption (const juce::String& iconName, const juce::String& name, int instrumentKind,
                                    InstrumentSelectorComponent& selector)
    : button (iconName, 1.0f, StyleNames::buttonPrimary),
      owner (selector),
      kind (instrumentKind)
{
    button.hideBackground();
    button.setAlpha (0.9f);
    button.setTitle (name);
    button.addListener (this);
    addAndMakeVisible (button);

    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (11.0f, juce::Font::bold));
    addAndMakeVisible (label);

    // Called by hand once, so the label has its themed colour before any look-and-feel change
    // arrives.
    lookAndFeelChanged();
}

InstrumentOption::~InstrumentOption() { button.removeListener (this); }

void InstrumentOption::lookAndFeelChanged()
{
    juce::Component::lookAndFeelChanged();
    label.setColour (juce::Label::textColourId, getThemedColour (41, 20));
}

void InstrumentOption::resized()
{
    const auto width = getWidth(), height = getHeight();
    button.setBounds ((width - 50) / 2, height < 50 ? (height - 50) / 2 : 0, 50, 50);

    // At a height of 80 the label starts at 50 + 5 = 55 and gets the remaining 25 pixels. At a
    // height of 40 it starts at 40 - 10 = 30, over the button, and gets 10.
    const auto top = juce::jmin (height, 50) + juce::jmin (height - 50, 5);
    label.setBounds (0, top, width, juce::jlimit (0, 25, height - top));
}

void InstrumentOption::buttonClicked (juce::Button*) { owner.addInstrument (kind); }

//==============================================================================
InstrumentSelectorComponent::InstrumentSelectorComponent (KorvelEngine& engineToEdit) : engine (engineToEdit)
{
    // Kind numbers as the scene makes them: 1 note matrix, 0 chord machine.
    options.add (new InstrumentOption ("note-matrix", "Note Matrix", 1, *this));
    options.add (new InstrumentOption ("chord-machine", "Chord Machine", 0, *this));

    for (auto* option : options)
        addAndMakeVisible (option);

    setSize (optionSize * options.size(), 100);
}

void InstrumentSelectorComponent::addInstrument (int kind)
{
    const auto scene = beginCurrentSceneEdit (engine, "Add Instrument");

    // Without a scene nothing is added and the call-out box stays open.
    if (! scene.isValid())
        return;

    Scene::createInstrument (scene, kind, UndoController::getUndoManager (engine));

    // JUCE dismisses the box through a posted message, so the option whose click led here is still
    // alive when this returns.
    if (auto* box = dynamic_cast<juce::CallOutBox*> (getParentComponent()))
        box->dismiss();
}

void InstrumentSelectorComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanel (g, area, false, {}, {});
}

void InstrumentSelectorComponent::resized()
{
    const auto innerWidth = juce::jmax (getWidth() - 20, 0), innerHeight = juce::jmax (getHeight() - 20, 0);
    const auto gap = juce::jmin (innerHeight, 10);

    juce::Array<juce::FlexItem> items;

    for (auto* option : options)
        items.add (juce::FlexItem (*option)
                       .withWidth ((float) optionSize)
                       .withHeight ((float) optionSize)
                       .withMinWidth ((float) optionSize)
                       .withMinHeight ((float) optionSize));

    // At the initial height of 100, innerHeight is 80 and gap is 10, so the row starts at 10 + 10
    // + (80 - 10 - 80) / 2 = 15.
    layOutFlexItems ({ 10, 10 + gap + (innerHeight - gap - optionSize) / 2, innerWidth, optionSize }, items,
                     juce::FlexBox::Direction::row);
}

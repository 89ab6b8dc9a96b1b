/*
 * Keeps a filtered, sorted copy of the factory's processor infos and serves it to the list box as
 * its model. Typing in the search box runs refreshList(), which rebuilds that copy, and a click on
 * a row runs addProcessor(). Row numbers are indices into the filtered copy, so they hold only
 * until the next refresh.
 */
#include "ui/scene/ProcessorSelectorComponent.h"

#include "engine/KorvelEngine.h"
#include "model/ProcessorFactory.h"
#include "model/Scene.h"
#include "model/UndoController.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/CurrentSceneEdit.h"

#include <algorithm>

ProcessorSelectorComponent::ProcessorSelectorComponent (KorvelEngine& engineToEdit) : engine (engineToEdit)
{
    setTitle ("Add Signal Processor");

    searchBox.setTitle ("Search Processors");
    searchBox.setTextToShowWhenEmpty ("Search", juce::Colours::grey);
    searchBox.onTextChange = [this] { refreshList(); };
    addAndMakeVisible (searchBox);

    listBox.setTitle ("Signal Processors");
    listBox.setRowHeight (rowHeight);
    listBox.setModel (this);
    addAndMakeVisible (listBox);

    refreshList();
    setSize (defaultWidth, defaultHeight);
}

// Detaches the list box from this model before the members and the model base are destroyed.
ProcessorSelectorComponent::~ProcessorSelectorComponent() { listBox.setModel (nullptr); }

void ProcessorSelectorComponent::refreshList()
{
    filtered.clear();
    const auto search = searchBox.getText();

    // Blank text lists everything. Other text is matched with its spaces kept, so "Zoom " does not
    // find "Zoom".
    for (const auto& info : engine.service<ProcessorFactory>().getProcessorInfos())
        if (search.trim().isEmpty() || info.name.contains (search))
            filtered.add (info);

    // Character codes decide, so "Zoom" comes before "invert".
    std::sort (filtered.begin(), filtered.end(),
               [] (const ProcessorInfo& a, const ProcessorInfo& b) { return a.name.compare (b.name) < 0; });

    listBox.updateContent();
    // Needed when a new search gives as many rows as before but with other names.
    listBox.repaint();
}

void ProcessorSelectorComponent::addProcessor (int row)
{
    if (! juce::isPositiveAndBelow (row, filtered.size()))
        return;

    // Follows the row check, so that a row outside the list begins no edit.
    const auto scene = beginCurrentSceneEdit (engine, "Add Signal Processor");

    if (! scene.isValid())
        return;

    Scene::createSignalProcessor (scene, filtered.getReference (row).name, UndoController::getUndoManager (engine));

    // The call-out box need not be the direct parent, so the whole chain is climbed. Without one,
    // the processor is added and nothing closes.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (auto* box = dynamic_cast<juce::CallOutBox*> (parent))
        {
            box->dismiss();
            break;
        }
    }
}

void ProcessorSelectorComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, false, {}, {});
}

void ProcessorSelectorComponent::resized()
{
    auto area = getLocalBounds().reduced (10);
    searchBox.setBounds (area.removeFromTop (20));
    area.removeFromTop (10);
    listBox.setBounds (area);
}

void ProcessorSelectorComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (getThemedColour (28, 35));

    // A list box may ask for rows past the last one, to fill its empty space.
    if (! juce::isPositiveAndBelow (row, filtered.size()))
        return;

    g.setColour (getThemedColour (41, 20));
    g.setFont (juce::Font (14.0f));
    g.drawText (filtered.getReference (row).name, 10, 0, juce::jmax (width - 20, 0), height,
                juce::Justification::centredLeft, true);
}

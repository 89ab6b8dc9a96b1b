/*
 * Swaps the page on screen when another object is inspected and draws a placeholder while there is
 * no page. The area and the inspected object know each other: the area keeps a plain pointer to
 * the object, and the object keeps a safe pointer to the area, through which its destructor calls
 * inspectableDeleted. That call is what keeps the plain pointer from outliving its object.
 */
#include "ui/InspectorContainerComponent.h"

#include "ui/UserInterface.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

InspectorContainerComponent::InspectorContainerComponent (UserInterface& userInterface)
    : icons (userInterface.service<ondo::Icons>())
{
    setTitle ("Inspector");
    setFocusContainerType (FocusContainerType::focusContainer);
}

InspectorContainerComponent::~InspectorContainerComponent() { clear(); }

void InspectorContainerComponent::showInspectable (Inspectable& inspectable)
{
    if (currentInspectable == &inspectable)
        return;

    // Set even when the object turns out to have no page, so showing it again does not ask it for
    // one again.
    currentInspectable = &inspectable;
    inspectable.shownIn = this;

    if (currentInspector != nullptr)
    {
        // Someone else may still hold the old page, so it is hidden and detached here rather than
        // left to its destructor.
        currentInspector->setVisible (false);
        removeChildComponent (currentInspector.get());
    }

    currentInspector = std::shared_ptr<InspectorComponent> (inspectable.createInspectorComponent());

    if (currentInspector != nullptr)
        addAndMakeVisible (*currentInspector);

    // Places the new page before inspectorWasShown, which can then rely on its final bounds.
    resized();
    repaint();

    if (currentInspector != nullptr)
        currentInspector->inspectorWasShown();
}

void InspectorContainerComponent::clear()
{
    if (currentInspector != nullptr)
    {
        removeChildComponent (currentInspector.get());
        currentInspector = nullptr;
    }

    currentInspectable = nullptr;
    resized();
    repaint();
}

void InspectorContainerComponent::inspectableDeleted (Inspectable* inspectable)
{
    // Compares addresses without touching the object, which is already in its destructor. An
    // object shown earlier and since replaced does not match, and the current page stays.
    if (inspectable != nullptr && inspectable == currentInspectable)
        clear();
}

void InspectorContainerComponent::resized()
{
    if (currentInspector != nullptr)
        currentInspector->setBounds (getLocalBounds());
}

void InspectorContainerComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    const auto header = juce::jmin (height, headerHeight);

    g.setColour (getThemedColour (29, 36));
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, header).toFloat(), 6.0f);

    const auto bodyTop = header + juce::jmin (gap, height - header);
    g.setColour (getThemedColour (24, 32));
    g.fillRoundedRectangle (juce::Rectangle<int> (0, bodyTop, width, height - bodyTop).toFloat(), 6.0f);

    if (currentInspector != nullptr)
        return;

    const auto colour = getThemedColour (23, 36);
    const auto h = juce::jmin (height, 46);
    // Centres a block 58 high (icon 30, space 8, text 20) in what lies below the header and gap,
    // 46 together. At height 300 the icon starts at 144 and the text ends at 202.
    const auto top = h + (height - h - 58) / 2;

    if (auto icon = icons.getIcon ("data_info_alert_24px", colour))
        icon->drawWithin (g, juce::Rectangle<int> ((width - 30) / 2, top, 30, 30).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);

    g.setColour (colour);
    g.drawText ("Inspector", juce::Rectangle<int> (0, top + 38, width, 20), juce::Justification::centred, true);
}

/*
 * Keeps a canvas for the arrangement's scenes and shows the one at the CurrentScene index in the
 * viewport. setArrangementTree starts listening to the tree and builds the canvases; from then on
 * changes in the tree add, remove or rebuild them. resized() does more than layout: it is where a
 * canvas is put into the viewport, so a change of scenes or of the index has to end with a call to
 * it. sceneComponents owns the canvases and the viewport merely borrows one, which it must let go
 * before that canvas is deleted.
 */
#include "ui/scene/ArrangementComponent.h"

#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "platform/TerminationRequests.h"
#include "ui/ApplicationCommands.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/ProcessorSelectorComponent.h"

ArrangementComponent::ArrangementComponent (KorvelEngine& engineToShow) : engine (engineToShow)
{
    setTitle ("Current Scene");
    setFocusContainerType (FocusContainerType::focusContainer);

    hint.setText ("Add a scene using the \"+\" button at the top of the Scenes panel in the sidebar",
                  juce::dontSendNotification);
    hint.setFont (juce::Font (13.0f));
    addAndMakeVisible (hint);

    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);

    // Drags anywhere inside (tiles, ports, the canvas) scroll the canvas near the edges.
    addMouseListener (this, true);
}

ArrangementComponent::~ArrangementComponent()
{
    // Listening stops first, so no change in the tree reaches the area while its canvases are
    // being deleted.
    arrangementTree.removeListener (this);
    removeSceneComponents();
}

void ArrangementComponent::setArrangementTree (const juce::ValueTree& arrangement)
{
    arrangementTree.removeListener (this);
    arrangementTree = arrangement;
    arrangementTree.addListener (this);
    rebuildSceneComponents();
}

void ArrangementComponent::rebuildSceneComponents()
{
    removeSceneComponents();

    // Canvases are added hidden, and resized() then shows the current one. The termination request
    // is asked about before each scene, so a long rebuild can be cut short.
    for (const auto& child : arrangementTree)
        if (child.getType() == IDs::SCENE && ! TerminationRequests::isRequested()) // else the program is ending
            addChildComponent (*sceneComponents.emplace_back (std::make_unique<SceneComponent> (engine, child)));

    // Laid out once for all the scenes, not once for each.
    resized();
    repaint();
}

void ArrangementComponent::removeSceneComponents()
{
    // The canvas on show is a child of the viewport's, not of the area's, so the loop below would
    // not find it. Passing false leaves its deletion to sceneComponents.
    viewport.setViewedComponent (nullptr, false);

    // From the last child on, each at once: a canvas that took itself off as it went would search the children for
    // itself, for every one of thousands of scenes.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* child = getChildComponent (i); child != &hint && child != &viewport)
            removeChildComponent (i);

    sceneComponents.clear();
}

void ArrangementComponent::addSceneComponent (const juce::ValueTree& sceneTree)
{
    auto& canvas = *sceneComponents.emplace_back (std::make_unique<SceneComponent> (engine, sceneTree));
    addChildComponent (canvas);
    repaint();
    resized();
}

void ArrangementComponent::removeSceneComponent (const juce::ValueTree& sceneTree)
{
    for (auto it = sceneComponents.begin(); it != sceneComponents.end(); ++it)
    {
        // Value trees compare equal when they refer to the same node, so a second scene with
        // identical content is not mistaken for this one.
        if ((*it)->getSceneTree() != sceneTree)
            continue;

        if (viewport.getViewedComponent() == it->get())
            viewport.setViewedComponent (nullptr, false);

        // Erasing invalidates the iterator, hence the return below instead of another turn of the
        // loop.
        sceneComponents.erase (it);
        repaint();
        resized();
        return;
    }
}

int ArrangementComponent::getCurrentSceneIndex() const
{
    // Without the property, or without a valid tree, the index is -1, which matches no canvas.
    return (int) arrangementTree.getProperty (IDs::CurrentScene, -1);
}

SceneComponent* ArrangementComponent::getCurrentSceneComponent() const
{
    return dynamic_cast<SceneComponent*> (viewport.getViewedComponent());
}

void ArrangementComponent::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (! arrangementTree.isValid() || arrangementTree.getNumChildren() == 0)
    {
        viewport.setViewedComponent (nullptr, false);
        viewport.setVisible (false);
        hint.setVisible (true);
        hint.setBounds (220, 190, w, 50);
        return;
    }

    hint.setVisible (false);
    viewport.setVisible (true);
    const auto index = getCurrentSceneIndex();
    bool shown = false;

    // Visits every canvas, not just the current one, because the canvas shown before has to be
    // hidden.
    for (int i = 0; i < (int) sceneComponents.size(); ++i)
    {
        auto& canvas = *sceneComponents[(size_t) i];

        if (i != index)
        {
            canvas.setVisible (false);
            continue;
        }

        if (viewport.getViewedComponent() != &canvas)
            viewport.setViewedComponent (&canvas, false);

        canvas.setVisible (true);
        canvas.setBounds (0, 0, w, h);
        viewport.setBounds (0, 0, w, h);
        shown = true;
    }

    // The index fits no canvas, as with -1 or one past the end: the viewport lets go of whichever
    // it still held.
    if (! shown)
        viewport.setViewedComponent (nullptr, false);
}

void ArrangementComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (getThemedColour (27, 33));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    const auto index = getCurrentSceneIndex();

    // The range check has to come before the canvas is looked up, since the index is read from the
    // tree and may fit no canvas.
    if (arrangementTree.getNumChildren() == 0 || ! juce::isPositiveAndBelow (index, (int) sceneComponents.size()) ||
        ! sceneComponents[(size_t) index]->isEmpty())
        return;

    // The band is 90 high and centred: with a height of 600 it starts at 255, the icon fills 255
    // to 315 and the text 325 to 345, where the band ends.
    const juce::Rectangle<int> band (0, (h - 90) / 2, w, 90);
    const auto colour = getThemedColour (25, 36);
    g.setColour (colour);
    g.setFont (juce::Font (12.0f));

    if (auto icon = ondo::Icons::find (engine, "conversion_path_24px", colour))
    {
        icon->drawWithin (g, juce::Rectangle<float> ((float) (w - 60) / 2.0f, (float) band.getY(), 60.0f, 60.0f),
                          juce::RectanglePlacement::centred, 1.0f);
        g.drawText ("Empty Scene", 0, band.getY() + 70, w, 20, juce::Justification::centred, true);
    }
    else
    {
        g.drawText ("Empty Scene", band, juce::Justification::centred, true);
    }
}

void ArrangementComponent::mouseDown (const juce::MouseEvent& event)
{
    // The null check matters below: with no canvas on show getCurrentSceneComponent() is null too,
    // and a null target would match it.
    if (! event.mods.isPopupMenu() || event.eventComponent == nullptr)
        return;

    // The canvas background, or the hint when there is no scene yet (the choice then makes one);
    // tiles have menus of their own.
    const auto* target = event.eventComponent;

    if (target == getCurrentSceneComponent() || (hint.isVisible() && (target == this || target == &hint)))
        showProcessorMenu (event.getEventRelativeTo (this).getPosition());
}

void ArrangementComponent::showProcessorMenu (juce::Point<int> position)
{
    // The area hears its own presses twice, as itself and as its own mouse listener.
    if (processorCallOut != nullptr)
        return;

    const auto screenPosition = localPointToGlobal (position);
    // The box deletes itself when dismissed, which clears the safe pointer and lets the chooser
    // open again. With no parent given, the target is in screen coordinates: a 4 by 4 square
    // around the point.
    processorCallOut = &juce::CallOutBox::launchAsynchronously (
        std::make_unique<ProcessorSelectorComponent> (engine),
        juce::Rectangle<int> (screenPosition, screenPosition).expanded (2), nullptr);
    ApplicationCommands::passKeysTo (*processorCallOut);
}

void ArrangementComponent::mouseDrag (const juce::MouseEvent& event)
{
    // The event may come from a tile, with a position of its own. The area's coordinates suit
    // autoScroll because the viewport fills the area from 0, 0. Scrolling starts within 30 of an
    // edge, by at most 5 a step.
    const auto position = event.getEventRelativeTo (this).getPosition();
    viewport.autoScroll (position.x, position.y, 30, 5);
}

void ArrangementComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == IDs::CurrentScene && tree == arrangementTree)
    {
        // The switch shows once the change has settled, a turn of the message loop later.
        juce::MessageManager::callAsync (
            [area = juce::Component::SafePointer<ArrangementComponent> (this)]
            {
                // The area may be deleted before the message is delivered; the safe pointer is
                // then null.
                if (area != nullptr)
                {
                    // The inspector showed a tile of the scene left behind.
                    UserInterfaceServices::service<InspectorContainerComponent> (area->engine).clear();

                    area->repaint();
                    area->resized();
                }
            });
    }
    else if (property == IDs::NODECREATED && tree.getType() == IDs::SCENE)
    {
        // A scene gets its canvas when NODECREATED changes on it, not when it joins the tree. The
        // type check matters because the listener also hears of nodes further down.
        addSceneComponent (tree);
    }
}

void ArrangementComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // Removals inside a scene are heard here too; the type check leaves them alone.
    if (child.getType() == IDs::SCENE)
        removeSceneComponent (child);
}

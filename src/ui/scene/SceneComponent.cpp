#include "ui/scene/SceneComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/InputCombination.h"
#include "model/MusicIDs.h"
#include "model/Scene.h"
#include "model/UndoController.h"
#include "platform/TerminationRequests.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/PatchCord.h"
#include "ui/scene/SceneEditorIDs.h"
#include "ui/scene/SceneItemSelection.h"
#include "ui/sidebar/DeviceInputDragDescription.h"

#include <set>
#include <unordered_map>

namespace
{
juce::int64 getId (const juce::ValueTree& tree, const juce::Identifier& property)
{
    return (juce::int64) tree.getProperty (property);
}

/** The element of a tile, sharing the tile's ownership so that cords holding it weakly expire with the tile. */
template <typename TileType>
std::shared_ptr<SceneNodeUIElement> elementOf (const std::shared_ptr<TileType>& tile)
{
    return { tile, &tile->getSceneNodeUIElement() };
}

template <typename TileType>
std::shared_ptr<SceneNodeUIElement> findElementIn (const juce::Array<std::shared_ptr<TileType>>& tiles,
                                                   juce::int64 uniqueId)
{
    for (const auto& tile : tiles)
        if (tile->getSceneNodeUIElement().getUniqueId() == uniqueId)
            return elementOf (tile);

    return {};
}

const juce::Colour numberGrey { 0xff808080 };
} // namespace

//==============================================================================
SceneComponent::SceneComponent (KorvelEngine& engineToUse, const juce::ValueTree& tree)
    : ClockTimer (engineToUse.getClock()),
      engine (engineToUse),
      sceneTree (tree)
{
    sceneTree.addListener (this);
    setWantsKeyboardFocus (true);
    addKeyListener (this);
    lasso.setColour (juce::LassoComponent<juce::Component::SafePointer<SelectableComponent>>::lassoOutlineColourId,
                     getColourForId (ColourIds::accent));
    rebuildTiles();
}

SceneComponent::~SceneComponent()
{
    sceneTree.removeListener (this);
    removeKeyListener (this);
    stopTimer();
    removeChildComponent (&lasso);

    // Tiles first: their ports are children of this canvas.
    clearTiles();
}

//==============================================================================
void SceneComponent::clearTiles()
{
    // Taken off the canvas from the last child on, each at once; a tile that took itself off as it went would search
    // the canvas's children for itself, for every one of thousands.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (getChildComponent (i) != &lasso)
            removeChildComponent (i);

    connections.clear();
    selectedConnection.reset();
    inputTiles.clear();
    outputTiles.clear();
    instrumentTiles.clear();
    processorTiles.clear();
}

void SceneComponent::rebuildTiles()
{
    clearTiles();
    deselectAllSceneItems (engine);

    {
        const juce::ScopedValueSetter<bool> oneLayout (rebuilding, true);

        for (const auto& input : sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST))
            addMappingInputComponent (input, false);

        for (const auto& output : sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST))
            addMappingOutputComponent (output, false);

        for (const auto& processor : sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST))
        {
            // The program is ending: the rest of a large scene would only be taken down again.
            if (TerminationRequests::isRequested())
                break;

            addSignalProcessorComponent (processor);
        }

        // The elements found by id at once, as findNodeUIElement finds them (inputs, processors, outputs, the first
        // of an id).
        std::unordered_map<juce::int64, std::shared_ptr<SceneNodeUIElement>> elementsById;

        for (const auto& tile : inputTiles)
            elementsById.emplace (tile->getSceneNodeUIElement().getUniqueId(), elementOf (tile));

        for (const auto& tile : processorTiles)
            elementsById.emplace (tile->getSceneNodeUIElement().getUniqueId(), elementOf (tile));

        for (const auto& tile : outputTiles)
            elementsById.emplace (tile->getSceneNodeUIElement().getUniqueId(), elementOf (tile));

        auto elementWithId = [&elementsById] (juce::int64 id)
        {
            const auto found = elementsById.find (id);
            return found != elementsById.end() ? found->second : nullptr;
        };

        for (const auto& connection : sceneTree.getChildWithName (IDs::CONNECTEDNODELIST))
            addNodeConnectionBetween (elementWithId (getId (connection, IDs::SourceUniqueId)),
                                      elementWithId (getId (connection, IDs::DestinationUniqueId)), connection);

        for (const auto& instrument : sceneTree.getChildWithName (IDs::INSTRUMENTLIST))
            addInstrumentComponent (instrument, false);
    }

    resized();
    repaint();
}

template <typename TileType>
void SceneComponent::addTile (juce::Array<std::shared_ptr<TileType>>& tiles, const juce::ValueTree& tree, bool select)
{
    auto tile = [&]
    {
        if constexpr (std::is_constructible_v<TileType, KorvelEngine&, const juce::ValueTree&>)
            return std::make_shared<TileType> (engine, tree);
        else
            return std::make_shared<TileType> (tree);
    }();

    // A rebuild adds the tiles in their order, behind every port, and lays them out once at its end.
    if (rebuilding)
    {
        tiles.add (tile);
        addAndMakeVisible (*tile);
        return;
    }

    const auto parent = tree.getParent();
    const auto index = parent.isValid() ? parent.indexOf (tree) : -1;

    if (index >= 0 && index < tiles.size())
        tiles.insert (index, tile);
    else
        tiles.add (tile);

    addAndMakeVisible (*tile);
    tile->toFront (false);
    resized();
    repaint();

    if (select)
    {
        // A new tile shows its page at once; tiles without one are only selected.
        if constexpr (std::is_base_of_v<Inspectable, TileType>)
            UserInterfaceServices::service<InspectorContainerComponent> (engine).showInspectable (*tile);

        selectAndFocusTile (*tile);
    }
}

void SceneComponent::addMappingInputComponent (const juce::ValueTree& tree, bool select)
{
    addTile (inputTiles, tree, select);
}

void SceneComponent::addMappingOutputComponent (const juce::ValueTree& tree, bool select)
{
    addTile (outputTiles, tree, select);
}

void SceneComponent::addInstrumentComponent (const juce::ValueTree& tree, bool select)
{
    addTile (instrumentTiles, tree, select);
}

void SceneComponent::addSignalProcessorComponent (const juce::ValueTree& tree)
{
    addTile (processorTiles, tree, false);
}

template <typename TileType>
void SceneComponent::removeTile (juce::Array<std::shared_ptr<TileType>>& tiles, const juce::ValueTree& tree)
{
    for (int i = tiles.size(); --i >= 0;)
    {
        if (tiles.getReference (i)->getValueTree() == tree)
        {
            removeChildComponent (tiles.getReference (i).get());
            tiles.remove (i);
            resized();
            return;
        }
    }
}

void SceneComponent::removeMappingInputComponent (const juce::ValueTree& tree) { removeTile (inputTiles, tree); }
void SceneComponent::removeMappingOutputComponent (const juce::ValueTree& tree) { removeTile (outputTiles, tree); }
void SceneComponent::removeInstrumentComponent (const juce::ValueTree& tree) { removeTile (instrumentTiles, tree); }

void SceneComponent::removeSignalProcessorComponent (const juce::ValueTree& tree) { removeTile (processorTiles, tree); }

//==============================================================================
void SceneComponent::addNodeConnection (const juce::ValueTree& connection)
{
    auto source = findNodeUIElement (getId (connection, IDs::SourceUniqueId));

    if (source == nullptr)
        return;

    addNodeConnectionBetween (std::move (source), findNodeUIElement (getId (connection, IDs::DestinationUniqueId)),
                              connection);
}

void SceneComponent::addNodeConnectionBetween (std::shared_ptr<SceneNodeUIElement> source,
                                               std::shared_ptr<SceneNodeUIElement> destination,
                                               const juce::ValueTree& connection)
{
    if (source == nullptr || destination == nullptr)
        return;

    auto cord = std::make_shared<NodeConnection>();
    cord->source = source;
    cord->destination = destination;
    cord->sourcePort = (int) connection[IDs::SourcePortNumber];
    cord->destinationPort = (int) connection[IDs::DestinationPortNumber];
    connections.add (std::move (cord));
}

void SceneComponent::removeNodeConnection (const juce::ValueTree& connection)
{
    const auto sourceId = getId (connection, IDs::SourceUniqueId);
    const auto destinationId = getId (connection, IDs::DestinationUniqueId);
    const auto sourcePort = (int) connection[IDs::SourcePortNumber];
    const auto destinationPort = (int) connection[IDs::DestinationPortNumber];

    connections.removeIf (
        [&] (const std::shared_ptr<NodeConnection>& cord)
        {
            const auto source = cord->source.lock();
            const auto destination = cord->destination.lock();

            if (source == nullptr || destination == nullptr)
                return true;

            return source->getUniqueId() == sourceId && destination->getUniqueId() == destinationId &&
                   cord->sourcePort == sourcePort && cord->destinationPort == destinationPort;
        });
}

std::shared_ptr<SceneNodeUIElement> SceneComponent::findNodeUIElement (juce::int64 uniqueId) const
{
    if (auto found = findElementIn (inputTiles, uniqueId))
        return found;

    if (auto found = findElementIn (processorTiles, uniqueId))
        return found;

    return findElementIn (outputTiles, uniqueId);
}

//==============================================================================
void SceneComponent::selectAndFocusTile (SelectableComponent& tile)
{
    selectOnlySceneItem (engine, &tile);

    if (tile.isShowing())
        tile.grabKeyboardFocus();

    repaint();
}

template <typename Visitor>
void SceneComponent::forEachNodeTile (Visitor&& visit) const
{
    for (const auto& tile : inputTiles)
        visit (*tile, tile->getSceneNodeUIElement());

    for (const auto& tile : outputTiles)
        visit (*tile, tile->getSceneNodeUIElement());

    for (const auto& tile : processorTiles)
        visit (*tile, tile->getSceneNodeUIElement());
}

void SceneComponent::setAlphaOfAllNodeTiles (float alpha)
{
    forEachNodeTile (
        [alpha] (juce::Component& tile, SceneNodeUIElement& element)
        {
            tile.setAlpha (alpha);
            element.setOpacity (alpha);
        });
}

void SceneComponent::highlightConnectedNodeTiles (SceneNodeUIElement& start)
{
    std::set<const SceneNodeUIElement*> visited;
    juce::Array<SceneNodeUIElement*> waiting { &start };

    while (! waiting.isEmpty())
    {
        auto* element = waiting.removeAndReturn (waiting.size() - 1);

        if (! visited.insert (element).second)
            continue;

        element->getOwnerTile().setAlpha (1.0f);
        element->setOpacity (1.0f);

        for (const auto& cord : connections)
            if (auto source = cord->source.lock(); source.get() == element)
                if (auto destination = cord->destination.lock())
                    waiting.add (destination.get());
    }
}

void SceneComponent::highlightConnectionsFrom (SceneNodeUIElement& element)
{
    setAlphaOfAllNodeTiles (0.1f);
    highlightConnectedNodeTiles (element);
    resized();
    repaint();
}

void SceneComponent::ungroupMappingOutput (juce::ValueTree outputTree)
{
    juce::Array<juce::ValueTree> outputs;

    for (const auto& output : outputTree)
        outputs.add (output);

    for (const auto& output : outputs)
    {
        juce::ValueTree single (IDs::MAPPINGOUTPUT);
        single.appendChild (output.createCopy(), nullptr);
        Scene::addMappingOutputCopy (sceneTree, single, true, nullptr, engine.getUniqueIds());
    }

    Scene::removeMappingInput (outputTree, nullptr);
}

void SceneComponent::selectAllTiles()
{
    deselectAllSceneItems (engine);

    for (const auto& tile : inputTiles)
        addSceneItemToSelection (engine, tile.get());

    for (const auto& tile : outputTiles)
        addSceneItemToSelection (engine, tile.get());

    for (const auto& tile : instrumentTiles)
        addSceneItemToSelection (engine, tile.get());

    for (const auto& tile : processorTiles)
        addSceneItemToSelection (engine, tile.get());

    repaint();
}

bool SceneComponent::isEmpty() const
{
    return inputTiles.isEmpty() && outputTiles.isEmpty() && instrumentTiles.isEmpty() && processorTiles.isEmpty();
}

//==============================================================================
SceneLayout SceneComponent::computeLayout() const
{
    SceneLayout::Content content;
    content.width = getWidth();
    content.numInstruments = instrumentTiles.size();
    content.numInputs = inputTiles.size();

    for (const auto& tile : outputTiles)
        content.outputs.push_back (
            { (int) tile->getOverviewComponents().size(), (bool) tile->getValueTree()[IDs::ViewIsExpanded] });

    for (const auto& tile : processorTiles)
    {
        const auto& element = tile->getSceneNodeUIElement();
        content.processors.push_back (
            { tile->getYPosition(), element.getNumReceivePorts(), element.getNumSendPorts() });
    }

    return SceneLayout::compute (content);
}

void SceneComponent::applyLayout (const SceneLayout& layout)
{
    for (int i = 0; i < instrumentTiles.size(); ++i)
    {
        instrumentTiles.getReference (i)->setVisible (true);
        instrumentTiles.getReference (i)->setBounds (layout.instruments[(size_t) i]);
    }

    for (int i = 0; i < inputTiles.size(); ++i)
        inputTiles.getReference (i)->setBounds (layout.inputs[(size_t) i]);

    dropPlaceholderY = layout.dropPlaceholderY;

    for (int i = 0; i < outputTiles.size(); ++i)
    {
        auto& tile = *outputTiles.getReference (i);
        tile.setBounds (layout.outputs[(size_t) i]);

        const auto& places = layout.summaries[(size_t) i];
        const auto& summaries = tile.getOverviewComponents();

        for (size_t s = 0; s < summaries.size(); ++s)
        {
            if (places.empty())
            {
                if (summaries[s]->getParentComponent() == this)
                    removeChildComponent (summaries[s].get());

                continue;
            }

            addAndMakeVisible (*summaries[s]);
            summaries[s]->setBounds (places[s]);
        }
    }

    for (int i = 0; i < processorTiles.size(); ++i)
        processorTiles.getReference (i)->setBounds (layout.processors[(size_t) i]);

    forEachNodeTile ([this] (juce::Component&, SceneNodeUIElement& element) { element.layoutPorts (*this); });
}

void SceneComponent::resized()
{
    applyLayout (computeLayout());
    updateCanvasHeight();
}

void SceneComponent::updateCanvasHeight()
{
    // Setting a new height lays out once more, with the same result.
    setSize (getWidth(), computeLayout().canvasHeight);
}

//==============================================================================
void SceneComponent::paintOverChildren (juce::Graphics& g)
{
    if (draggingCord)
    {
        g.setColour (getColourForId (cordRefusal.isEmpty() ? ColourIds::accent : ColourIds::error));
        strokePatchCord (g, createPatchCordPath (cordLine.toFloat()), 2.0f);
    }

    paintTileNumbers (g);
    paintNodeConnections (g);

    if (dropPlaceholderShown)
        paintDropPlaceholder (g);

    if (draggingCord && cordRefusal.isNotEmpty())
        paintPatchCordRefusal (g);
}

void SceneComponent::paintTileNumbers (juce::Graphics& g)
{
    g.setFont (juce::Font (12.0f));

    for (int i = 0; i < outputTiles.size(); ++i)
    {
        const auto bounds = outputTiles.getReference (i)->getBounds();
        g.setColour (numberGrey);
        g.drawText (juce::String (i + 1), bounds.getRight(), bounds.getY(), numberBoxWidth, bounds.getHeight(),
                    juce::Justification::centred, false);
    }

    for (int i = 0; i < inputTiles.size(); ++i)
    {
        auto& tile = *inputTiles.getReference (i);
        const auto bounds = tile.getBounds();
        const auto valid = (bool) tile.getValueTree().getChildWithName (IDs::INPUTCOMBINATION)[IDs::Valid];

        if (valid)
        {
            g.setColour (numberGrey);
        }
        else
        {
            g.setColour (juce::Colour (0xffff0000));
            g.fillRect (bounds.getX() - 26, bounds.getY() + 4, 22, juce::jmax (0, bounds.getHeight() - 8));
            g.setColour (juce::Colours::white);
        }

        g.drawText (juce::String (i + 1), bounds.getX() - numberBoxWidth, bounds.getY(), numberBoxWidth,
                    bounds.getHeight(), juce::Justification::centred, false);
    }
}

void SceneComponent::paintNodeConnections (juce::Graphics& g)
{
    selectedConnection.reset();
    int best = 100000;

    for (const auto& cord : connections)
    {
        const auto source = cord->source.lock();
        const auto destination = cord->destination.lock();

        if (source == nullptr || destination == nullptr || ! source->isSendPortActive (cord->sourcePort))
            continue;

        const auto start = source->getSendPortCentre (cord->sourcePort);
        const auto end = destination->getReceivePortCentre (cord->destinationPort);

        if (! start.has_value() || ! end.has_value())
            continue;

        const auto path = createPatchCordPath ({ start->toFloat(), end->toFloat() });
        juce::Point<float> nearest;
        path.getNearestPoint (selectionPoint, nearest, {}, 0.6f);
        const auto distance = selectionPoint.getDistanceFrom (nearest);

        auto thickness = 2.0f;

        if (distance < 10.0f && distance < (float) best)
        {
            best = (int) distance;
            selectedConnection = cord;
            g.setColour (getColourForId (ColourIds::accent));
            thickness = 4.0f;
        }
        else
        {
            g.setColour (juce::Colours::white);
        }

        g.setOpacity (source->getOpacity());
        strokePatchCord (g, path, thickness);
    }
}

void SceneComponent::paintDropPlaceholder (juce::Graphics& g)
{
    juce::Path outline;
    outline.addRoundedRectangle ((float) SceneLayout::sideMargin, (float) dropPlaceholderY,
                                 (float) SceneLayout::columnWidth, (float) SceneLayout::tileHeight, 6.0f, 1.0f);

    juce::Path dashed;
    const float dashes[] = { 3.0f, 5.0f };
    juce::PathStrokeType (0.5f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 76));
    g.fillPath (dashed);
}

void SceneComponent::paintPatchCordRefusal (juce::Graphics& g)
{
    constexpr int width = 240, height = 52, offset = 14;
    auto box = juce::Rectangle<int> (cordLine.getEndX() + offset, cordLine.getEndY() + offset, width, height);
    box = box.constrainedWithin (getLocalBounds());

    g.setColour (getColourForId (ColourIds::error));
    g.fillRoundedRectangle (box.toFloat(), 4.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (cordRefusal, box.reduced (6, 4), juce::Justification::centredLeft, 3);
}

//==============================================================================
void SceneComponent::dragPatchCord (const juce::MouseEvent& event, juce::int64 sourceNode, int sourcePort)
{
    const auto pointer = event.getEventRelativeTo (this).getPosition();

    if (! draggingCord)
    {
        draggingCord = true;
        const auto portCentre = getLocalArea (event.eventComponent, event.eventComponent->getLocalBounds()).getCentre();
        cordLine.setStart (portCentre);
        cordSourceNode = sourceNode;
        cordSourcePort = sourcePort;
        selectedConnection.reset();
        selectionPoint = {};
    }

    cordLine.setEnd (pointer);

    for (const auto& tile : outputTiles)
        tile->getSceneNodeUIElement().updateReceivePortHover (pointer);

    for (const auto& tile : processorTiles)
        tile->getSceneNodeUIElement().updateReceivePortHover (pointer);

    cordRefusal = findPatchCordRefusalAt (pointer);
    repaint();
}

juce::String SceneComponent::findPatchCordRefusalAt (juce::Point<int> point) const
{
    const auto check = [&] (const auto& tiles) -> juce::String
    {
        for (const auto& tile : tiles)
        {
            auto& element = tile->getSceneNodeUIElement();

            if (! element.findReceivePortNear (point).has_value())
                continue;

            if (const auto result = Scene::checkConnection (sceneTree, cordSourceNode, element.getUniqueId());
                result.failed())
                return result.getErrorMessage();
        }

        return {};
    };

    if (const auto refusal = check (outputTiles); refusal.isNotEmpty())
        return refusal;

    return check (processorTiles);
}

template <typename TileType>
void SceneComponent::connectPatchCordAt (juce::Point<int> point, const juce::Array<std::shared_ptr<TileType>>& tiles)
{
    for (const auto& tile : tiles)
    {
        const auto& element = tile->getSceneNodeUIElement();
        const auto port = element.findReceivePortNear (point);

        if (! port.has_value() || cordSourceNode <= 0)
            continue;

        auto* undoManager = beginSceneUndoStep (engine, "Add Connection");

        // A loop is refused here as well; the drag has already shown why.
        Scene::addConnection (sceneTree, cordSourceNode, element.getUniqueId(), cordSourcePort, *port, undoManager);
    }
}

void SceneComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto& mods = event.mods;

    if (event.eventComponent == this && ! mods.isShiftDown() && ! mods.isCommandDown() && ! mods.isAltDown())
        deselectAllSceneItems (engine);

    selectionPoint = event.getEventRelativeTo (this).position.roundToInt().toFloat();

    if (! mods.isRightButtonDown())
    {
        addChildComponent (lasso);
        lasso.beginLasso (event.getEventRelativeTo (this), this);
    }

    repaint();
}

void SceneComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (isLassoActive())
        lasso.dragLasso (event.getEventRelativeTo (this));

    repaint();
}

void SceneComponent::mouseUp (const juce::MouseEvent& event)
{
    if (draggingCord)
    {
        draggingCord = false;
        cordRefusal.clear();
        const auto release = event.getEventRelativeTo (this).getPosition();
        connectPatchCordAt (release, outputTiles);
        connectPatchCordAt (release, processorTiles);

        forEachNodeTile (
            [] (juce::Component&, SceneNodeUIElement& element) {
                element.updateReceivePortHover ({ -1000, -1000 });
            });
    }

    lasso.endLasso();
    removeChildComponent (&lasso);
    repaint();
}

void SceneComponent::findLassoItemsInArea (juce::Array<juce::Component::SafePointer<SelectableComponent>>& results,
                                           const juce::Rectangle<int>& area)
{
    deselectAllSceneItems (engine);

    const auto collect = [&] (const auto& tiles)
    {
        for (const auto& tile : tiles)
        {
            if (! tile->getBounds().intersects (area))
                continue;

            results.add (tile.get());
            addSceneItemToSelection (engine, tile.get());
        }
    };

    collect (inputTiles);
    collect (outputTiles);
    collect (instrumentTiles);
    collect (processorTiles);
}

juce::SelectedItemSet<juce::Component::SafePointer<SelectableComponent>>& SceneComponent::getLassoSelection()
{
    if (auto* selection = selectedSceneItems (engine))
        return *selection;

    // The user interface has gone (a window closing late): the lasso selects into a set of this canvas's own.
    noSelection.deselectAll();
    return noSelection;
}

//==============================================================================
bool SceneComponent::keyPressed (const juce::KeyPress& key, juce::Component*) { return handleKey (key); }

bool SceneComponent::handleKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto plain = ! mods.isShiftDown() && ! mods.isCommandDown() && ! mods.isAltDown();
    const auto code = key.getKeyCode();

    if (key.isKeyCode (juce::KeyPress::backspaceKey) || key.isKeyCode (juce::KeyPress::deleteKey))
    {
        if (! plain)
            return false;

        if (selectedConnection != nullptr)
        {
            removeSelectedPatchCord();
        }
        else
        {
            deleteSelectedSceneItems (engine);
            repaint();
        }

        return true;
    }

    auto digit = -1;

    if (code >= '0' && code <= '9')
        digit = code - '0';
    else if (code >= juce::KeyPress::numberPad0 && code <= juce::KeyPress::numberPad9)
        digit = code - juce::KeyPress::numberPad0;

    if (digit >= 0)
    {
        if (! outputNumberEntryRunning)
        {
            outputNumberEntryRunning = true;
            startTimer (outputNumberEntryMs);
        }

        typedDigits << digit;
        return true;
    }

    if (! plain)
        return false;

    if (code == '.')
    {
        if (outputNumberEntryRunning)
            typedSendPort = 1;

        return false;
    }

    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);

    if (letter == 'm')
    {
        toggleMuteOfSelectedSceneItems (engine);
        return true;
    }

    if (letter == 's')
    {
        toggleSoloOfSelectedSceneItems (engine);
        return true;
    }

    return false;
}

void SceneComponent::removeSelectedPatchCord()
{
    const auto source = selectedConnection->source.lock();
    const auto destination = selectedConnection->destination.lock();

    if (source == nullptr || destination == nullptr)
        return;

    auto cords = sceneTree.getChildWithName (IDs::CONNECTEDNODELIST);

    for (const auto& cord : cords)
    {
        if (getId (cord, IDs::SourceUniqueId) == source->getUniqueId() &&
            getId (cord, IDs::DestinationUniqueId) == destination->getUniqueId() &&
            (int) cord[IDs::SourcePortNumber] == selectedConnection->sourcePort &&
            (int) cord[IDs::DestinationPortNumber] == selectedConnection->destinationPort)
        {
            auto* undoManager = beginSceneUndoStep (engine, "Remove Patch Cord");

            cords.removeChild (cord, undoManager);
            return;
        }
    }
}

void SceneComponent::timerCallback()
{
    stopTimer();
    outputNumberEntryRunning = false;

    const auto number = typedDigits.getIntValue();

    if (number >= 1 && number <= outputTiles.size())
    {
        const auto outputId = outputTiles.getReference (number - 1)->getSceneNodeUIElement().getUniqueId();

        if (auto* selection = selectedSceneItems (engine))
            for (const auto& item : *selection)
            {
                auto* input = dynamic_cast<MappingInputComponent*> (item.getComponent());

                if (input == nullptr)
                    continue;

                auto* undoManager = beginSceneUndoStep (engine, "Add Connection");

                Scene::addConnection (sceneTree, input->getSceneNodeUIElement().getUniqueId(), outputId, typedSendPort,
                                      0, undoManager);
            }
    }

    typedSendPort = 0;
    typedDigits.clear();
}

//==============================================================================
bool SceneComponent::isDeviceInputDescription (const juce::var& description)
{
    return DeviceInputDragDescription::isDeviceInput (description);
}

void SceneComponent::showDropPlaceholder (const SourceDetails& details, bool shouldBeShown)
{
    if (! isDeviceInputDescription (details.description))
        return;

    dropPlaceholderShown = shouldBeShown;
    resized();
    repaint();
}

void SceneComponent::itemDragEnter (const SourceDetails& details) { showDropPlaceholder (details, true); }
void SceneComponent::itemDragExit (const SourceDetails& details) { showDropPlaceholder (details, false); }

void SceneComponent::itemDropped (const SourceDetails& details)
{
    const auto& description = details.description;
    const auto position = details.localPosition;

    if (description.toString() == "MappingInputComponent" && ! description.isArray())
    {
        if (position.x < getWidth() / 2)
            reorderTiles (inputTiles, IDs::MAPPINGINPUTLIST, details.sourceComponent.get(), position.y);
    }
    else if (description.toString() == "MappingOutputComponent" && ! description.isArray())
    {
        if (position.x > getWidth() / 2)
            reorderTiles (outputTiles, IDs::MAPPINGOUTPUTLIST, details.sourceComponent.get(), position.y);
    }
    else if (isDeviceInputDescription (description))
    {
        // A device gone meanwhile adds nothing; the placeholder goes either way.
        showDropPlaceholder (details, false);
        dropDeviceInput (*description.getArray());
    }
}

template <typename TileType>
void SceneComponent::reorderTiles (const juce::Array<std::shared_ptr<TileType>>& tiles,
                                   const juce::Identifier& listType, juce::Component* dragged, int y)
{
    auto from = -1, to = -1;

    for (int i = 0; i < tiles.size(); ++i)
    {
        if (tiles.getReference (i).get() == dragged)
            from = i;

        if (tiles.getReference (i)->getY() <= y)
            to = i;
    }

    if (from < 0 || to < 0 || from == to)
        return;

    // Reordering is not an undo step: the tiles follow the child-order notification.
    sceneTree.getChildWithName (listType).moveChild (from, to, nullptr);
}

void SceneComponent::dropDeviceInput (const juce::Array<juce::var>& values)
{
    const auto deviceId = (int) values.getReference (1);
    const auto inputType = (int) values.getReference (2);
    const auto inputId = values.getReference (3).toString();

    if (inputId.isEmpty())
        return;

    const auto device = engine.devices().getDeviceTreeWithUniqueId (deviceId);

    if (! device.isValid())
        return;

    auto* undoManager = beginSceneUndoStep (engine, "Add Mapping Input");

    const auto input = Scene::createMappingInput (sceneTree, undoManager);
    auto combination = input.getChildWithName (IDs::INPUTCOMBINATION);

    if (combination.isValid())
        InputCombination::addInputToTree (engine.devices(), combination, deviceId, device[IDs::DeviceType].toString(),
                                          inputId, inputType);
}

//==============================================================================
void SceneComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto type = tree.getType();

    if (property == IDs::NODECREATED)
    {
        if (type == IDs::MAPPINGINPUT)
            addMappingInputComponent (tree, true);
        else if (type == IDs::MAPPINGOUTPUT)
            addMappingOutputComponent (tree, true);
        else if (type == IDs::INSTRUMENT)
            addInstrumentComponent (tree, true);
        else if (type == IDs::SIGNALPROCESSOR)
            addSignalProcessorComponent (tree);
        else
            return;

        if (type != IDs::INSTRUMENT)
            selectedConnection.reset();
    }
    else if (type == IDs::MAPPINGOUTPUT)
    {
        resized();
        repaint();
    }
    else if (property == IDs::SCENE)
    {
        rebuildTiles();
    }
    else if (property == IDs::SelectAll)
    {
        selectAllTiles();
    }
    else if (property == IDs::Valid)
    {
        repaint();
    }
}

void SceneComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (child.getType() == IDs::CONNECTEDNODE)
    {
        addNodeConnection (child);
        selectedConnection.reset();
        repaint();
    }
    else if (parent.getType() == IDs::MAPPINGOUTPUT)
    {
        resized();
    }
}

void SceneComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    const auto parentType = parent.getType(), childType = child.getType();

    if (childType == IDs::MAPPINGINPUT && parentType == IDs::MAPPINGINPUTLIST)
    {
        removeMappingInputComponent (child);
        selectedConnection.reset();
    }
    else if (childType == IDs::MAPPINGOUTPUT && parentType == IDs::MAPPINGOUTPUTLIST)
    {
        removeMappingOutputComponent (child);
        selectedConnection.reset();
    }
    else if (childType == IDs::SIGNALPROCESSOR && parentType == IDs::SIGNALPROCESSORLIST)
    {
        removeSignalProcessorComponent (child);
        selectedConnection.reset();
    }
    else if (childType == IDs::CONNECTEDNODE)
    {
        removeNodeConnection (child);
        selectedConnection.reset();
    }
    else if (childType == IDs::INSTRUMENT)
    {
        removeInstrumentComponent (child);
    }

    if (parentType == IDs::MAPPINGOUTPUT)
        resized();

    repaint();
}

void SceneComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    const auto move = [&] (auto& tiles)
    {
        if (oldIndex != newIndex && juce::isPositiveAndBelow (oldIndex, tiles.size()))
            tiles.move (oldIndex, juce::jmin (newIndex, tiles.size() - 1));

        resized();
        repaint();
    };

    if (parent.getType() == IDs::MAPPINGINPUTLIST)
        move (inputTiles);
    else if (parent.getType() == IDs::MAPPINGOUTPUTLIST)
        move (outputTiles);
    else if (parent.getType() == IDs::MAPPINGOUTPUT)
    {
        // The tile keeps its own rows in its outputs' order: rebuilding every tile
        // would delete the rows, and the row whose handler made the move, under it.
        resized();
        repaint();
    }
    else
    {
        rebuildTiles();
        repaint();
    }
}

/*
 * Creates the ports of one scene tile and sets them on the canvas over the tile's left and right
 * edges. layoutPorts writes each port's bounds, and the drop search, hover and cord end points
 * read those bounds back, so their answers are in canvas coordinates and only as fresh as the last
 * layout. sendPorts and sendIndicators run in parallel: an index means the same send port in both.
 * Lookups by index go through itemAt, which turns an index out of range into null.
 */
#include "ui/scene/SceneNodeUIElement.h"

#include "ui/scene/SceneLayout.h"
#include "ui/scene/SelectableComponent.h"

namespace
{
// The pointer is only borrowed: the vector's shared_ptr goes on owning the item.
template <typename Item>
Item* itemAt (const std::vector<std::shared_ptr<Item>>& items, int index)
{
    return juce::isPositiveAndBelow (index, (int) items.size()) ? items[(size_t) index].get() : nullptr;
}

// Undoes the half-size offset of layoutPorts: a port 12 wide placed at x 94 has its centre at 100
// again.
juce::Point<int> centreOf (const juce::Component& port)
{
    return { port.getX() + port.getWidth() / 2, port.getY() + port.getHeight() / 2 };
}

void placeOnCanvas (juce::Component& canvas, juce::Component& child, juce::Rectangle<int> bounds)
{
    // Ports and lamps stay above every tile, however the tiles come and go, without being brought to the front at
    // each layout (each time a search of the canvas's children, for each of thousands).
    if (child.getParentComponent() != &canvas)
    {
        // Set before the child is added, because the place it gets among the canvas's children
        // depends on this flag.
        child.setAlwaysOnTop (true);
        canvas.addChildComponent (child);
    }

    child.setBounds (bounds);
    // addChildComponent does not show the child, so a newly added or returning one appears here,
    // with its bounds already set.
    child.setVisible (true);
}
} // namespace

// Negative counts become 0, so the stored counts match the sizes of the vectors and loops up to
// them stay in range.
SceneNodeUIElement::SceneNodeUIElement (SelectableComponent& ownerTile, Clock& clock, juce::int64 id, int receiveCount,
                                        int sendCount)
    : owner (ownerTile),
      nodeId (id),
      numReceivePorts (juce::jmax (0, receiveCount)),
      numSendPorts (juce::jmax (0, sendCount))
{
    for (int i = 0; i < numReceivePorts; ++i)
        receivePorts.push_back (std::make_shared<PatchCordPortComponent> (id, i, PatchCordPortComponent::receive));

    for (int i = 0; i < numSendPorts; ++i)
    {
        sendPorts.push_back (std::make_shared<PatchCordPortComponent> (id, i, PatchCordPortComponent::send));
        sendIndicators.push_back (std::make_shared<InputIndicatorComponent> (clock));
    }
}

void SceneNodeUIElement::layoutPorts (juce::Component& canvas)
{
    // getBounds leaves out the tile's own transform; it is applied here so that the ports sit on
    // the edges as they are seen.
    auto bounds = owner.getBounds();

    if (owner.isTransformed())
        bounds = bounds.transformedBy (owner.getTransform());

    const auto size = SceneLayout::portSize, half = size / 2;

    // Only active send ports share the right edge. With port 1 of two inactive this holds just 0,
    // and port 0 moves to the middle of the edge.
    std::vector<int> placedSends;

    for (int i = 0; i < numSendPorts; ++i)
    {
        if (sendPorts[(size_t) i]->isPortActive())
        {
            placedSends.push_back (i);
            continue;
        }

        canvas.removeChildComponent (sendPorts[(size_t) i].get());
        canvas.removeChildComponent (sendIndicators[(size_t) i].get());
    }

    for (int j = 0; j < (int) placedSends.size(); ++j)
    {
        const auto index = (size_t) placedSends[(size_t) j];
        const auto centre = SceneLayout::portCentreY (bounds.getY(), bounds.getHeight(), (int) placedSends.size(), j);
        // For a tile with its right edge at 300 and a centre at y 100, the port covers x 294 to
        // 306 and y 94 to 106. Its indicator starts at x 275, y 95 and ends 9 to the left of the
        // port.
        const juce::Rectangle<int> portBounds (bounds.getRight() - half, centre - half, size, size);
        placeOnCanvas (canvas, *sendPorts[index], portBounds);
        placeOnCanvas (
            canvas, *sendIndicators[index],
            { portBounds.getX() - 19, portBounds.getY() + 1, SceneLayout::indicatorSize, SceneLayout::indicatorSize });
    }

    for (int i = 0; i < numReceivePorts; ++i)
    {
        const auto centre = SceneLayout::portCentreY (bounds.getY(), bounds.getHeight(), numReceivePorts, i);
        placeOnCanvas (canvas, *receivePorts[(size_t) i], { bounds.getX() - half, centre - half, size, size });
    }
}

void SceneNodeUIElement::setPortTitles (const juce::String& name)
{
    for (int i = 0; i < numReceivePorts; ++i)
        receivePorts[(size_t) i]->setTitle (name + " Input Port " + juce::String (i + 1));

    for (int i = 0; i < numSendPorts; ++i)
        sendPorts[(size_t) i]->setTitle (name + " Output Port " + juce::String (i + 1));
}

void SceneNodeUIElement::setSendIndicatorActive (int index, bool active)
{
    if (auto* indicator = itemAt (sendIndicators, index))
    {
        if (active)
            indicator->activate();
        else
            indicator->startFading();
    }
}

std::optional<int> SceneNodeUIElement::findReceivePortNear (juce::Point<int> point) const
{
    // Gathered in port order, so the index found among the centres is the index of the port.
    std::vector<juce::Point<int>> centres;

    for (const auto& port : receivePorts)
        centres.push_back (centreOf (*port));

    return SceneLayout::findNearestWithinDropRadius (point, centres);
}

void SceneNodeUIElement::updateReceivePortHover (juce::Point<int> point)
{
    // Each port is set on each call, so a point outside them all clears the highlight. The port's
    // own square counts here, which is tighter than the radius of findReceivePortNear.
    for (const auto& port : receivePorts)
        port->setHighlighted (port->getBounds().contains (point));
}

std::optional<juce::Point<int>> SceneNodeUIElement::getReceivePortCentre (int index) const
{
    if (auto* port = itemAt (receivePorts, index))
        return centreOf (*port);

    return std::nullopt;
}

// A port taken off the canvas keeps its bounds, so an inactive one can still answer with its
// former place; ask isSendPortActive to tell them apart.
std::optional<juce::Point<int>> SceneNodeUIElement::getSendPortCentre (int index) const
{
    if (auto* port = itemAt (sendPorts, index))
        return centreOf (*port);

    return std::nullopt;
}

bool SceneNodeUIElement::isSendPortActive (int index) const
{
    auto* port = itemAt (sendPorts, index);
    return port != nullptr && port->isPortActive();
}

void SceneNodeUIElement::setSecondSendPortActive (bool active)
{
    if (numSendPorts < 2)
        return;

    // The ports are not spread anew here: layoutPorts has to run afterwards to add or remove this
    // one and move the other.
    sendPorts[1]->setPortActive (active);
    sendIndicators[1]->setVisible (active);
}

PatchCordPortComponent* SceneNodeUIElement::getReceivePort (int index) const { return itemAt (receivePorts, index); }
PatchCordPortComponent* SceneNodeUIElement::getSendPort (int index) const { return itemAt (sendPorts, index); }

InputIndicatorComponent* SceneNodeUIElement::getSendIndicator (int index) const
{
    return itemAt (sendIndicators, index);
}

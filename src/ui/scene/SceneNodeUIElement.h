#pragma once

#include "ui/scene/InputIndicatorComponent.h"
#include "ui/scene/PatchCordPortComponent.h"

#include <memory>
#include <optional>
#include <vector>

class SelectableComponent;

/**
    The port part of a tile that shows a scene node: its receive ports, its
    send ports with their activity indicators, and the opacity its outgoing
    cords are drawn with. The ports are placed on the canvas around the tile,
    not inside it, so that they can straddle the tile's edges.
*/
class SceneNodeUIElement
{
public:
    /** The send indicators fade by the clock, which must outlive them. */
    SceneNodeUIElement (SelectableComponent& owner, Clock& clock, juce::int64 nodeId, int numReceivePorts,
                        int numSendPorts);

    /** Places ports and indicators on the canvas around the owner tile; inactive send ports leave it. */
    void layoutPorts (juce::Component& canvas);

    /** Accessible titles of the ports: "<name> Input Port 1", "<name> Output Port 1" ... */
    void setPortTitles (const juce::String& name);

    /** Lights or starts fading one send indicator; an index that is not a send port's is ignored. */
    void setSendIndicatorActive (int index, bool active);

    /** The nearest receive port whose centre lies within 20 of the point (canvas coordinates). */
    std::optional<int> findReceivePortNear (juce::Point<int> point) const;

    /** Lights the receive port whose bounds hold the point, and only that one. */
    void updateReceivePortHover (juce::Point<int> point);

    std::optional<juce::Point<int>> getReceivePortCentre (int index) const;
    std::optional<juce::Point<int>> getSendPortCentre (int index) const;

    bool isSendPortActive (int index) const;

    /** With at least two send ports: shows or hides send port 1 and its indicator. */
    void setSecondSendPortActive (bool active);

    juce::int64 getUniqueId() const noexcept { return nodeId; }
    int getNumReceivePorts() const noexcept { return numReceivePorts; }
    int getNumSendPorts() const noexcept { return numSendPorts; }

    SelectableComponent& getOwnerTile() const noexcept { return owner; }

    float getOpacity() const noexcept { return opacity; }
    void setOpacity (float newOpacity) noexcept { opacity = newOpacity; }

    PatchCordPortComponent* getReceivePort (int index) const;
    PatchCordPortComponent* getSendPort (int index) const;
    InputIndicatorComponent* getSendIndicator (int index) const;

private:
    SelectableComponent& owner;
    juce::int64 nodeId;
    std::vector<std::shared_ptr<PatchCordPortComponent>> receivePorts, sendPorts;
    std::vector<std::shared_ptr<InputIndicatorComponent>> sendIndicators;
    float opacity = 1.0f;
    int numReceivePorts, numSendPorts;

    JUCE_DECLARE_NON_COPYABLE (SceneNodeUIElement)
};

#pragma once

#include "model/ReceivePort.h"
#include "model/SendPort.h"

#include <memory>

/**
    A node of a scene that values travel through along patch cords: mapping
    inputs, signal processors and mapping outputs. Each has numbered receive
    ports and send ports, created once by its constructor.

    Delivery is synchronous and depth first. A value that would reach a node
    already on its way (a cycle of cords) is dropped there, so a loop in the
    patch cannot recurse without end. The work one value causes is bounded
    too, whatever the wiring: a patch whose processors each feed several
    others, layer after layer, reaches its last layer along a number of paths
    that doubles with every layer, so a delivery stops making arrivals once it
    has made maxArrivalsPerDelivery of them, and the node that sent the value
    is told (deliveryCut). A delivery on a device thread that is being stopped
    ends at once.
*/
class SceneNode : public ReceivePort::Listener,
                  public SendPort::Listener
{
public:
    /** Deliveries nested deeper than this are dropped; no real scene comes near it. */
    static constexpr int maxDeliveryDepth = 64;

    /**
        How many times one value sent into the cords may arrive at a node (a
        node reached along two paths counts twice). A real patch fans a value
        out to a few dozen outputs at most, through a few processors, and
        joins a handful of paths: a few hundred arrivals at the very most. The
        limit leaves room above that and stays cheap to reach (an arrival costs
        the device thread a fraction of a microsecond), while ten layers of
        processors that each feed both of the next layer's ask for over 2,000.
    */
    static constexpr int maxArrivalsPerDelivery = 1024;

    SceneNode() = default;
    ~SceneNode() override;

    /** Forwards to processInputValue, unless this node is already on the current delivery path. */
    void valueReceived (int receivePortIndex, float value) final;

    virtual juce::int64 getUniqueId() const = 0;

    /** What the node does with a value arriving at one of its receive ports. */
    virtual void processInputValue (int receivePortIndex, float value);

    /** Forwards to releaseNotes, unless this node is already on the current delivery path. */
    void notesReleased (int receivePortIndex, const NoteOrigin& origin) final;

    /**
        What the node does when an origin lets go of the notes it started
        along the cords: by default it passes the release on out of every
        send port, so that the release reaches the outputs past a processor.
    */
    virtual void releaseNotes (const NoteOrigin& origin);

    /** Sends the origin's release out of every send port, along the cords as values go, bounded alike. */
    void sendRelease (const NoteOrigin& origin);

    /** Called on the message thread when a send port turns active or idle. */
    virtual void outputActivityChanged (int sendPortIndex, bool active);

    /**
        Called on the sending thread when a value this node sent into the
        cords was cut short on its way (too many arrivals, or nested too
        deep), once for that value, after its delivery. Must neither wait nor
        allocate: it runs on the live path.
    */
    virtual void deliveryCut() noexcept;

    void sendPortActivityChanged (int sendPortIndex, bool active) final;

    /** Sends out of one port; an index out of range does nothing. */
    void sendOutputValue (int sendPortIndex, float value);

    std::shared_ptr<ReceivePort> getReceivePort (int index) const;
    std::shared_ptr<SendPort> getSendPort (int index) const;
    int getNumReceivePorts() const { return receivePorts.size(); }
    int getNumSendPorts() const { return sendPorts.size(); }

    void connectSendPort (int sendPortIndex, std::shared_ptr<ReceivePort> receivePort);
    void disconnectSendPort (int sendPortIndex, const std::shared_ptr<ReceivePort>& receivePort);
    void disconnectAllSendPorts();

    /** Clears the activity of every send port, as after a rebuild of the node. */
    void clearSendPortActivity();

    /**
        Stops listening to this node's receive ports, so that values still
        arriving along cords go nowhere. For a retired node, on the device
        thread: once this returns no delivery is inside the node or can reach it.
    */
    void detachReceivePorts();

protected:
    /** Called once by each node kind's constructor; the send ports time their activity by the clock. */
    void createPorts (Clock& clock, int numReceivePorts, int numSendPorts);

private:
    // Filled once by the constructor and never changed after: read without a lock.
    juce::Array<std::shared_ptr<SendPort>> sendPorts;
    juce::Array<std::shared_ptr<ReceivePort>> receivePorts;

    JUCE_DECLARE_NON_COPYABLE (SceneNode)
};

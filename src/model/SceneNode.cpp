#include "model/SceneNode.h"

#include "core/Clock.h"

namespace
{
/**
    The nodes a delivery on this thread is passing through, innermost last.
    A fixed array per thread: checking it costs a short scan and no allocation.
*/
struct DeliveryPath
{
    const SceneNode* nodes[SceneNode::maxDeliveryDepth];
    int size = 0;

    bool contains (const SceneNode* node) const noexcept
    {
        for (int i = size; --i >= 0;)
            if (nodes[i] == node)
                return true;

        return false;
    }
};

thread_local DeliveryPath deliveryPath;

/** Puts a node on this thread's delivery path for the scope, if there is room. */
class ScopedPathEntry
{
public:
    explicit ScopedPathEntry (const SceneNode* node) noexcept
    {
        if (deliveryPath.size < SceneNode::maxDeliveryDepth)
        {
            deliveryPath.nodes[deliveryPath.size++] = node;
            entered = true;
        }
    }

    ~ScopedPathEntry()
    {
        if (entered)
            --deliveryPath.size;
    }

    bool isOnPath() const noexcept { return entered; }

private:
    bool entered = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedPathEntry)
};
} // namespace

SceneNode::~SceneNode()
{
    for (auto& port : sendPorts)
        port->removeListener (static_cast<SendPort::Listener*> (this));

    detachReceivePorts();

    sendPorts.clear();
    receivePorts.clear();
}

void SceneNode::createPorts (Clock& clock, int numReceivePorts, int numSendPorts)
{
    for (int i = 0; i < numReceivePorts; ++i)
    {
        receivePorts.add (std::make_shared<ReceivePort> (i));
        receivePorts.getLast()->addListener (this);
    }

    for (int i = 0; i < numSendPorts; ++i)
    {
        sendPorts.add (std::make_shared<SendPort> (clock, i));
        sendPorts.getLast()->addListener (static_cast<SendPort::Listener*> (this));
    }
}

void SceneNode::valueReceived (int receivePortIndex, float value)
{
    // A node already on the path means the cords form a loop back into it.
    if (deliveryPath.contains (this))
        return;

    const ScopedPathEntry entry (this);

    if (entry.isOnPath())
        processInputValue (receivePortIndex, value);
}

void SceneNode::processInputValue (int, float) {}

void SceneNode::outputActivityChanged (int, bool) {}

void SceneNode::sendPortActivityChanged (int sendPortIndex, bool active)
{
    outputActivityChanged (sendPortIndex, active);
}

void SceneNode::sendOutputValue (int sendPortIndex, float value)
{
    if (! juce::isPositiveAndBelow (sendPortIndex, sendPorts.size()))
        return;

    // The node owns its ports for its whole life: no copy of the pointer is needed.
    auto& port = *sendPorts.getReference (sendPortIndex);

    // A node that starts a delivery is on its path too, so a loop ends before
    // coming back to the sender.
    if (deliveryPath.contains (this))
    {
        port.sendOutputValueFromPort (value);
    }
    else
    {
        const ScopedPathEntry entry (this);
        port.sendOutputValueFromPort (value);
    }
}

std::shared_ptr<ReceivePort> SceneNode::getReceivePort (int index) const { return receivePorts[index]; }

std::shared_ptr<SendPort> SceneNode::getSendPort (int index) const { return sendPorts[index]; }

void SceneNode::connectSendPort (int sendPortIndex, std::shared_ptr<ReceivePort> receivePort)
{
    if (auto port = getSendPort (sendPortIndex))
        port->connect (std::move (receivePort));
}

void SceneNode::disconnectSendPort (int sendPortIndex, const std::shared_ptr<ReceivePort>& receivePort)
{
    if (auto port = getSendPort (sendPortIndex))
        port->disconnect (receivePort);
}

void SceneNode::disconnectAllSendPorts()
{
    for (auto& port : sendPorts)
        port->disconnectAll();
}

void SceneNode::clearSendPortActivity()
{
    for (auto& port : sendPorts)
        port->clearActivity();
}

void SceneNode::detachReceivePorts()
{
    for (auto& port : receivePorts)
        port->removeListener (this);
}

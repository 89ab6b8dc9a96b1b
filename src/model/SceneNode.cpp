#include "model/SceneNode.h"

#include "core/Clock.h"
#include "core/DeviceThread.h"

#include <optional>

namespace
{
/**
    The delivery under way on this thread: the nodes it is passing through,
    innermost last, and what it may still do. A fixed array per thread:
    checking it costs a short scan and no allocation.
*/
struct DeliveryPath
{
    const SceneNode* nodes[SceneNode::maxDeliveryDepth];
    int size = 0;
    int arrivalsLeft = 0;
    bool cut = false;
    const std::atomic<bool>* stopping = nullptr; // the device thread's this delivery runs for, if any

    bool contains (const SceneNode* node) const noexcept
    {
        for (int i = size; --i >= 0;)
            if (nodes[i] == node)
                return true;

        return false;
    }

    /** Counts an arrival at a node; false when the delivery may make no more (it is then cut). */
    bool takeArrival() noexcept
    {
        // The engine is stopping its device thread: what is left of the delivery is dropped, not reported.
        if (stopping != nullptr && stopping->load (std::memory_order_relaxed))
            return false;

        if (arrivalsLeft <= 0)
        {
            cut = true;
            return false;
        }

        --arrivalsLeft;
        return true;
    }
};

thread_local DeliveryPath deliveryPath;

/**
    Puts a node on this thread's delivery path for the scope, if there is
    room; the first node on an empty path starts a delivery of its own.
*/
class ScopedPathEntry
{
public:
    explicit ScopedPathEntry (const SceneNode* node) noexcept : startsDelivery (deliveryPath.size == 0)
    {
        if (startsDelivery)
        {
            deliveryPath.arrivalsLeft = SceneNode::maxArrivalsPerDelivery;
            deliveryPath.cut = false;
            deliveryPath.stopping = DeviceThread::getCallingThreadStopFlag();
        }

        if (deliveryPath.size < SceneNode::maxDeliveryDepth)
        {
            deliveryPath.nodes[deliveryPath.size++] = node;
            entered = true;
        }
        else
        {
            deliveryPath.cut = true; // what lies deeper is not reached
        }
    }

    ~ScopedPathEntry()
    {
        if (entered)
            --deliveryPath.size;
    }

    bool isOnPath() const noexcept { return entered; }

    /** Whether this entry started the delivery and the delivery was cut; asked once it is over. */
    bool startedACutDelivery() const noexcept { return startsDelivery && deliveryPath.cut; }

private:
    const bool startsDelivery;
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

    if (entry.isOnPath() && deliveryPath.takeArrival())
        processInputValue (receivePortIndex, value);

    if (entry.startedACutDelivery())
        deliveryCut();
}

void SceneNode::processInputValue (int, float) {}

void SceneNode::notesReleased (int, const NoteOrigin& origin)
{
    if (deliveryPath.contains (this))
        return;

    const ScopedPathEntry entry (this);

    if (entry.isOnPath() && deliveryPath.takeArrival())
        releaseNotes (origin);

    if (entry.startedACutDelivery())
        deliveryCut();
}

void SceneNode::releaseNotes (const NoteOrigin& origin) { sendRelease (origin); }

void SceneNode::sendRelease (const NoteOrigin& origin)
{
    const auto startsDelivery = ! deliveryPath.contains (this);
    std::optional<ScopedPathEntry> entry;

    if (startsDelivery)
        entry.emplace (this);

    for (auto& port : sendPorts)
        port->sendReleaseFromPort (origin);

    if (entry.has_value() && entry->startedACutDelivery())
        deliveryCut();
}

void SceneNode::outputActivityChanged (int, bool) {}

void SceneNode::deliveryCut() noexcept {}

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

        if (entry.startedACutDelivery())
            deliveryCut();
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

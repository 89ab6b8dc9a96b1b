#pragma once

#include "core/Clock.h"
#include "devices/AsyncDeviceCall.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/Device.h"
#include "devices/DeviceKindOf.h"
#include "devices/PostureClassifier.h"
#include "devices/PostureClassifierOwner.h"
#include "devices/other/XsensPacket.h"
#include "platform/UdpSendSocket.h"

#include <array>
#include <atomic>
#include <memory>

class DeviceManager;

/** Where the suit's handshake goes and which ports are listened on: the product broadcasts to 9999. */
struct XsensNetwork
{
    UdpEndpoint handshakeTarget { 0xFFFFFFFFu, (std::uint16_t) XsensPacket::basePort };
    int basePort = XsensPacket::basePort;
};

/**
    An Xsens motion-capture suit, heard through its streaming software on the
    local network: the position of 24 body segments relative to the hips,
    four body features and a lower- and an upper-body posture among nine
    trainable ones, all as device inputs.

    connect() broadcasts the handshake; the streaming software's reply moves
    the listening port, and its data packets are decoded on the receiver
    thread "XsensDataReceiver". Everything else runs on the message thread.

    Once asked to connect, the suit keeps at it: a handshake unanswered is
    sent again every connectTimeoutMs, a listening port another program holds
    is tried again every retryIntervalMs, and a stream that stops for
    silenceLimitMs shows the suit disconnected and asks the streaming software
    again. What keeps it from the stream is said through the device's
    connection problem.
*/
class XsensController final : public Device,
                              public DeviceKindOf<XsensController>,
                              private juce::Thread,
                              public PostureClassifierOwner,
                              private ClockTimer
{
public:
    enum ConnectionState
    {
        disconnected = 0,
        connected = 1,
        connecting = 3
    };

    static constexpr int numSegments = 24;
    static constexpr int numPostures = 9;
    static constexpr int connectTimeoutMs = 3000;
    static constexpr int silenceLimitMs = 3000;
    static constexpr int retryIntervalMs = 500;
    static constexpr int waitIntervalMs = 200;

    using Network = XsensNetwork;

    XsensController (DeviceManager& manager, const juce::ValueTree& deviceTree, Network network = {});
    ~XsensController() override;

    /** The kind, as the device factory knows it. */
    static DeviceKind kind();

    static std::shared_ptr<XsensController> create (DeviceManager& manager, const juce::ValueTree& deviceTree,
                                                    Network network = {});

    /** The segment names in table order; the position inputs append "XPostion", "YPostion" and "ZPostion". */
    static const juce::String& getSegmentName (int segment);
    static const juce::Identifier& positionInput (int segment, int axis);

    //==============================================================================
    /**
        Starts a connection attempt: state 3, listen on the base port,
        broadcast the handshake; from then on the suit is kept connected (see
        above). A base port that cannot be bound leaves the state 0 at once.
    */
    void connect();

    /** Closes the receive socket and listens on the port; false when it cannot be bound. */
    bool openSocket (int port);
    void closeSocket();

    /** A reply of the streaming software: listen on the base port + k. Message thread. */
    void handleReply (int portOffset);

    /** Decodes the 23 records of a data packet into the inputs; receiver thread. */
    void processPacket (const XsensPacket::Records& records) noexcept;

    //==============================================================================
    juce::Value& getConnectionStateValue() noexcept { return connectionState; }
    ConnectionAnalyser& getConnectionAnalyser() noexcept { return connectionAnalyser; }
    const std::shared_ptr<StreamAnalyser>& getPacketStream() const noexcept { return packetStream; }
    PostureClassifier& getLowerBodyClassifier() noexcept { return lowerBodyClassifier; }
    PostureClassifier& getUpperBodyClassifier() noexcept { return upperBodyClassifier; }

    /** The port the receiver listens on, or -1. */
    int getListeningPort() const;

    /** Replies dropped because they came from another address than the one the handshake went to. */
    int getNumRejectedReplies() const noexcept { return rejectedReplies.load(); }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void refreshFromTree() override;
    juce::String getIconName() const override { return "xsens-device"; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier&, juce::ValueTree&) override
    {
        return nullptr;
    }
    void outputValueReceived (juce::Identifier&, juce::var, float) override {}
    void requestConnection() override {}

    juce::ValueTree& getDeviceTree() override { return tree; }
    void storeTrainingSet (PostureClassifier& classifier, const juce::String& text) override;
    juce::Value getPostureNameValue (int index) override;
    juce::Value getPostureNameValue (PostureClassifier& classifier, int index) override;

private:
    void run() override;
    void timerCallback() override;

    /** Listens on the base port and sends the handshake; false, with the reason said, when the port is held. */
    bool askStreamer();
    void disconnectedBecause (const juce::String& problem);
    void classifyPostures() noexcept;
    void buildInputs();
    bool acceptsReplyFrom (const UdpEndpoint& sender) const noexcept;

    static void handleQueuedWorkOf (Device& device);

    const Network network;
    UdpSendSocket broadcastSocket;
    juce::Value connectionState { juce::var ((int) disconnected) };
    std::unique_ptr<juce::DatagramSocket> receiveSocket;

    PostureClassifier lowerBodyClassifier;
    PostureClassifier upperBodyClassifier;

    // The receiver thread's alone.
    std::array<SuitVector, numSegments> positions {};
    std::array<SuitQuaternion, numSegments> orientations {};
    SuitQuaternion hipsOrientation;
    XsensPacket::Records records;
    juce::Array<float> lowerFeatures, upperFeatures;

    ConnectionAnalyser connectionAnalyser { *this };
    std::shared_ptr<StreamAnalyser> packetStream;

    // Message thread: whether connect() was asked for, and when the last handshake went out.
    bool keepConnected = false, basePortHeld = false;
    juce::int64 lastHandshakeTime = 0;

    // The time of the latest data packet, or of the reply that connected; set by the receiver thread too.
    std::atomic<juce::int64> lastSignOfLife { 0 };

    std::atomic<int> pendingReply { -1 };
    std::atomic<int> rejectedReplies { 0 };
    AsyncDeviceCall replyCall { *this, &XsensController::handleQueuedWorkOf };

    JUCE_DECLARE_NON_COPYABLE (XsensController)
};

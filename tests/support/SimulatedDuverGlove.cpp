/*
 * Plays a glove's board that a program can talk to over UDP or a pseudo-terminal. A receive thread
 * decodes incoming OSC and passes each message to handle(), which records it, updates the stream
 * target and builds a reply; answer() then drops the reply, holds it or passes it to transmit().
 * An optional second thread streams made-up sensor frames, which go straight to transmit(), as do
 * messages sent by hand. The mutex named lock guards the record, the target and the held answers,
 * while sendLock lets one thread write at a time; where both are needed, sendLock is taken first.
 */
#include "support/SimulatedDuverGlove.h"

#include "support/PeerOscCodec.h"
#include "support/PseudoTerminal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include <sys/socket.h>

// Builds the name from the identity's "/name" or, when that is empty, from the hand, so both must
// be set before this call. Serial AB12CD34 on a right glove gives "Ondo Glove (Right) - AB12CD34".
void SimulatedDuverGlove::Options::setSerialNumber (const std::string& serial)
{
    const auto display = identity["/name"];
    name =
        (display.empty() ? std::string (left ? "Ondo Glove (Left)" : "Ondo Glove (Right)") : display) + " - " + serial;
    identity["/serialnumber"] = serial;
    accessPointSsid = "Ondo Glove " + serial;
}

// Puts in the hand's own serial number, so a different one has to be set after this call.
// setSerialNumber comes last because it reads the "/name" written here. With the default
// receivePortBase of 8000, the left glove streams to port 8002 and the right one to 8001.
void SimulatedDuverGlove::Options::setHand (bool leftHand)
{
    left = leftHand;
    identity["/name"] = left ? "Ondo Glove (Left)" : "Ondo Glove (Right)";
    address = left ? "127.0.0.2" : "127.0.0.1";
    setSerialNumber (left ? "AB12CD35" : "AB12CD34");
}

SimulatedDuverGlove::SimulatedDuverGlove (Options o) : options (std::move (o))
{
    if (options.usb)
    {
        terminal = std::make_unique<PseudoTerminal>();
        running = true;
        receiveThread = std::thread ([this] { runUsb(); });
    }
    else
    {
        ahoySocket = std::make_unique<juce::DatagramSocket> (true);
        commandSocket = std::make_unique<juce::DatagramSocket> (false);
        sendSocket = std::make_unique<juce::DatagramSocket> (true);

        // Gloves on one machine share the port "/ahoy" comes to: a question sent to this machine's address reaches
        // one of them, picked by the question's source port, which is new each time; so each glove is asked within
        // a few rounds, as a broadcast on a network asks every glove on it.
        const int shared = 1;
        ::setsockopt (ahoySocket->getRawSocketHandle(), SOL_SOCKET, SO_REUSEPORT, &shared, sizeof (shared));

        // SO_REUSEPORT only counts when set before the bind. Port 0 lets the system pick a free
        // port, both for sending and for a commandPort left at 0. If one bind fails, running stays
        // false and no thread starts.
        running = ahoySocket->bindToPort (options.ahoyPort) && commandSocket->bindToPort (options.commandPort) &&
                  sendSocket->bindToPort (0);

        if (running)
            receiveThread = std::thread ([this] { runUdp(); });
    }

    // A rate of 0 starts no stream, which also keeps runStream() from dividing by zero.
    if (running && options.streamRateHz > 0)
        streamThread = std::thread ([this] { runStream(); });
}

SimulatedDuverGlove::~SimulatedDuverGlove()
{
    // Both loops check this flag once a round, so the stream thread may take up to one period to
    // end. The threads use the sockets, the terminal and the locks, and destroying a joinable
    // std::thread ends the process, so both are joined before any member goes.
    stopping = true;

    if (streamThread.joinable())
        streamThread.join();

    if (receiveThread.joinable())
        receiveThread.join();
}

int SimulatedDuverGlove::getCommandPort() const noexcept
{
    // Asks the socket rather than the options, since commandPort may be 0 while the bound port is
    // a real one.
    return commandSocket != nullptr ? commandSocket->getBoundPort() : -1;
}

std::string SimulatedDuverGlove::getPortName() const
{
    return terminal != nullptr ? terminal->getName() : std::string();
}

bool SimulatedDuverGlove::waitUntilPortReleased (int timeoutMs) const
{
    return terminal != nullptr && terminal->waitUntilSlaveClosed (timeoutMs);
}

juce::String SimulatedDuverGlove::getStreamTarget() const
{
    const std::lock_guard<std::mutex> l (lock);
    return targetAddress.isEmpty() ? juce::String() : targetAddress + ":" + juce::String (targetPort);
}

//==============================================================================
void SimulatedDuverGlove::runUdp()
{
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<std::uint8_t> buffer (65536);

    while (! stopping)
    {
        // One thread serves both sockets in turn, waiting up to 10 ms on each, so a message may
        // wait that long behind the other, idle socket.
        for (auto* socket : { ahoySocket.get(), commandSocket.get() })
        {
            if (socket->waitUntilReady (true, 10) != 1)
                continue;

            juce::String sender;
            int senderPort = 0;
            const auto n = socket->read (buffer.data(), (int) buffer.size(), false, sender, senderPort);

            if (n <= 0)
                continue;

            // Read with the glove's own decoder, not the program's.
            PeerOscCodec::forEachMessage (reinterpret_cast<const std::uint8_t*> (buffer.data()), (std::size_t) n,
                                          [&] (const OscMessage& m) { handle (m, sender); });
        }
    }
}

void SimulatedDuverGlove::runUsb()
{
    // The reader is fed raw chunks and calls back once per frame. There is no sender address on
    // USB, so handle() gets an empty one and learns no target from it.
    PeerOscCodec::SlipReader reader (
        [this] (const std::vector<std::uint8_t>& frame)
        {
            const auto message = PeerOscCodec::decode (frame.data(), frame.size());

            if (message.isValid())
                handle (message, {});
        });

    while (! stopping)
    {
        const auto bytes = terminal->read (4096, 10);

        if (! bytes.empty())
            reader.feed (bytes.data(), bytes.size());
    }
}

// Runs whether or not anyone listens: over Wi-Fi, transmit() drops the frames until a target is
// known.
void SimulatedDuverGlove::runStream()
{
    const auto period = std::chrono::duration<double> (1.0 / options.streamRateHz);
    double phase = 0;
    int frame = 0;

    while (! stopping)
    {
        ++frame;
        phase += 0.02;
        // A turn by phase about the z axis is the unit quaternion (cos(phase/2), 0, 0,
        // sin(phase/2)). At 0.02 radians a frame, a full turn takes about 314 frames.
        const auto half = (float) (phase / 2);
        sendQuaternion (std::cos (half), 0, 0, std::sin (half));
        sendSensors ({ 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.3f, 0.0f, 0.5f });

        std::vector<float> bend;

        // Eight sine waves, each 0.3 radians ahead of the one before, scaled to stay between 0 and
        // 1.
        for (int i = 0; i < 8; ++i)
            bend.push_back (0.5f + 0.5f * (float) std::sin (phase + i * 0.3));

        sendBend (bend);

        // Only a glove left to itself moves its own button: a test that presses it must be the only one to.
        const auto every = options.streamButtonEvery;

        // With every = 10, frame 10 presses (1 is odd), frame 20 releases (2 is even), and so on.
        // The test for 0 comes first to keep the remainder from dividing by zero.
        if (every > 0 && frame % every == 0)
            sendButton ((frame / every) % 2 == 1);

        if (frame % 500 == 0)
            sendBattery (80, 120, 3.9f, 150, "Discharging");

        // Sleeps a whole period on top of the work done, so the real rate is a little below
        // streamRateHz.
        std::this_thread::sleep_for (period);
    }
}

//==============================================================================
namespace
{
/** The board's settings and commands that it acknowledges by echoing them ("/name" only when it sets the name). */
bool isSetting (const OscMessage& message)
{
    static const std::set<std::string> settings {
        "/default",
        "/wifi/throughput",
        "/rate/temperature",
        "/rate/humidity",
        "/auxserial/baud",
        "/auxserial/rtscts",
        "/auxserial/passthrough",
        "/battery/capacity",
        "/ahrs/magnetometer",
        "/wifi/region",
        "/wifi/ap/band",
        "/wifi/mode",
        "/wifi/client/ssid",
        "/wifi/client/key",
        "/mute",
        "/reset",
    };

    // A "/name" without an argument is a query and is answered from the identity. Setting the name
    // only echoes it; the identity keeps its old value.
    return settings.count (message.getAddress()) != 0 ||
           (message.getAddress() == "/name" && message.getNumArguments() == 1);
}
} // namespace

// Called on the receive thread. The message is recorded and the target updated before the reply is
// built, so the echo of "/wifi/send/ip" already goes to the new address.
void SimulatedDuverGlove::handle (const OscMessage& message, const juce::String& senderAddress)
{
    const auto& address = message.getAddress();

    {
        const std::lock_guard<std::mutex> l (lock);
        received.push_back (message);

        // The first sender of a command other than "/ahoy" becomes the target; later senders don't
        // replace it, only "/wifi/send/ip" does.
        if (address != "/ahoy" && targetAddress.isEmpty() && senderAddress.isNotEmpty())
            targetAddress = senderAddress;

        if (targetPort == 0)
            targetPort = options.receivePortBase + juce::IPAddress (juce::String (options.address)).address[3];

        if (address == "/wifi/send/ip" && message.getNumArguments() == 1 && message.getArgument (0).isString())
            targetAddress = juce::String (message.getArgument (0).getString());

        if (address == "/wifi/send/port" && message.getNumArguments() == 1 && message.getArgument (0).isInt32())
            targetPort = message.getArgument (0).getInt32();
    }

    // Waiters wake before the reply is sent, so waitForReceived() returning does not mean the
    // answer has gone out.
    receivedSignal.notify_all();

    OscMessage reply;

    if (address == "/ahoy")
    {
        if (options.usb)
        {
            reply = OscMessage ("/ahoy");
            reply.addString (options.name);
        }
        else if (message.getNumArguments() == 1 && message.getArgument (0).isString())
        {
            // This answer goes to the address given in the question, not to the stream target, so
            // it is written here and does not pass through answer().
            OscMessage wifi ("/ahoy");
            wifi.addString (options.address);
            wifi.addInt32 (options.secondPort);
            wifi.addInt32 (getCommandPort());
            wifi.addString (options.name);

            const auto bytes = PeerOscCodec::encode (wifi);
            const std::lock_guard<std::mutex> l (sendLock);
            sendSocket->write (juce::String (message.getArgument (0).getString()), options.answerPort, bytes.data(),
                               (int) bytes.size());
        }
    }
    else if (address == "/wifi/send/ip" || address == "/wifi/send/port" || address == "/unmute" ||
             address == "/apply" || address == "/echo")
    {
        reply = message;
    }
    else if (isSetting (message))
    {
        reply = message;
    }
    else if (address == "/wifi/ap/ssid")
    {
        // The set reply replaces the whole message, its address included.
        if (options.accessPointReply.has_value())
            reply = *options.accessPointReply;
        else
        {
            reply = OscMessage (address);
            reply.addString (options.accessPointSsid);
        }
    }
    else if (address == "/glove/left")
    {
        reply = OscMessage ("/glove/left");
        reply.addBool (options.left);
    }
    else if (auto text = options.identity.find (address); text != options.identity.end())
    {
        reply = OscMessage (address);
        reply.addString (text->second);
    }

    // An address that no branch knows leaves the reply empty and gets no answer.
    if (! reply.isEmpty())
        answer (reply);
}

// An ignored address is dropped even while answers are held. The lock is released before
// transmit(), which takes the same non-recursive mutex itself.
void SimulatedDuverGlove::answer (const OscMessage& message)
{
    {
        const std::lock_guard<std::mutex> l (lock);

        if (std::find (ignored.begin(), ignored.end(), message.getAddress()) != ignored.end())
            return;

        if (holding)
        {
            heldAnswers.push_back (message);
            return;
        }
    }

    transmit (message);
}

void SimulatedDuverGlove::transmit (const OscMessage& message)
{
    // Written with the glove's own encoders, not the program's.
    const auto bytes = PeerOscCodec::encode (message);

    // Keeps the stream, the receive thread and the test from mixing their frames on the terminal
    // or using the send socket at once.
    const std::lock_guard<std::mutex> sending (sendLock);

    if (terminal != nullptr)
    {
        terminal->write (PeerOscCodec::slipFrame (bytes));
        return;
    }

    juce::String host;
    int port = 0;

    {
        // The target is copied so that the lock isn't held during the network write.
        const std::lock_guard<std::mutex> l (lock);
        host = targetAddress;
        port = targetPort;
    }

    if (host.isNotEmpty() && port > 0)
        sendSocket->write (host, port, bytes.data(), (int) bytes.size());
}

//==============================================================================
void SimulatedDuverGlove::send (const OscMessage& message) { transmit (message); }

void SimulatedDuverGlove::sendQuaternion (float w, float x, float y, float z)
{
    OscMessage m ("/quaternion");
    m.addFloat32 (w);
    m.addFloat32 (x);
    m.addFloat32 (y);
    m.addFloat32 (z);
    transmit (m);
}

void SimulatedDuverGlove::sendSensors (const std::vector<float>& nine)
{
    OscMessage m ("/sensors");

    for (auto v : nine)
        m.addFloat32 (v);

    transmit (m);
}

void SimulatedDuverGlove::sendBend (const std::vector<float>& values)
{
    OscMessage m ("/glove/bend");

    for (auto v : values)
        m.addFloat32 (v);

    transmit (m);
}

void SimulatedDuverGlove::sendButton (bool pressed)
{
    OscMessage m ("/glove/button");
    m.addBool (pressed);
    transmit (m);
}

void SimulatedDuverGlove::sendBattery (float percentage, float minutes, float voltage, float current,
                                       const std::string& state)
{
    OscMessage m ("/battery");
    m.addFloat32 (percentage);
    m.addFloat32 (minutes);
    m.addFloat32 (voltage);
    m.addFloat32 (current);
    m.addString (state);
    transmit (m);
}

//==============================================================================
std::vector<OscMessage> SimulatedDuverGlove::getReceived() const
{
    const std::lock_guard<std::mutex> l (lock);
    return received;
}

int SimulatedDuverGlove::countReceived (const std::string& address) const
{
    const std::lock_guard<std::mutex> l (lock);
    return (int) std::count_if (received.begin(), received.end(),
                                [&] (const OscMessage& m) { return m.getAddress() == address; });
}

bool SimulatedDuverGlove::waitForReceived (const std::string& address, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> l (lock);
    // The count covers everything received since the glove was made, so messages that came before
    // the call count too, and the wait may end at once.
    return receivedSignal.wait_for (l, std::chrono::milliseconds (timeoutMs),
                                    [&]
                                    {
                                        return std::count_if (received.begin(), received.end(),
                                                              [&] (const OscMessage& m)
                                                              { return m.getAddress() == address; }) >= count;
                                    });
}

void SimulatedDuverGlove::holdAnswers()
{
    const std::lock_guard<std::mutex> l (lock);
    holding = true;
}

void SimulatedDuverGlove::releaseAnswers()
{
    // The held answers are swapped out under the lock and sent in order after it is released, to
    // the target known by then. As holding is already off, the answer to a newly arrived command
    // may slip in between them.
    std::vector<OscMessage> answers;

    {
        const std::lock_guard<std::mutex> l (lock);
        holding = false;
        answers.swap (heldAnswers);
    }

    for (auto& m : answers)
        transmit (m);
}

// Checked when an answer is made, so answers already held still go out on release.
void SimulatedDuverGlove::ignore (const std::string& address)
{
    const std::lock_guard<std::mutex> l (lock);
    ignored.push_back (address);
}

std::string SimulatedDuverGlove::describe (const OscMessage& message)
{
    auto text = message.getAddress();

    for (int i = 0; i < message.getNumArguments(); ++i)
    {
        const auto& argument = message.getArgument (i);
        // Quotes tell the string "1" from the number 1.
        text += " " + (argument.isString() ? "\"" + argument.getString() + "\"" : argument.toString());
    }

    return text;
}

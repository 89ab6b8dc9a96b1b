/*
 * Keeps a list of gloves current by asking "/ahoy" again and again over two routes, UDP and USB
 * serial, and gathering the answers in one listener. The message thread owns the list, the timer
 * and the schedule of a USB pass, while opening and closing serial ports is left to the probe
 * thread. Answers are copied and handed to the message thread before they touch the list. Work
 * left for later holds only weak references, to the manager or to its USB pass, so it lapses when
 * either is gone.
 */
#include "devices/gloves/DuverGloveDeviceManager.h"

#include "core/Alerts.h"
#include "core/ThreadChecks.h"
#include "devices/gloves/DuverMessages.h"
#include "outputs/OscSerial.h"
#include "outputs/OscSocket.h"
#include "outputs/OscUdpSender.h"
#include "platform/NetworkAdapters.h"
#include "platform/NetworkInterfaceList.h"
#include "platform/SerialDeviceList.h"
#include "platform/SerialPort.h"

namespace
{
} // namespace

DuverGloveDeviceManager::Ports DuverGloveDeviceManager::portsFor (const Engine::Options& options) noexcept
{
    const auto& network = options.duverGloves;
    // A default-made Ports supplies the fallbacks, so the standard numbers stand only in the
    // header. The option indices are 0 for ahoy, 1 for answers and 2 for streams.
    const Ports own;
    return { network.portOr (0, own.ahoy), network.portOr (1, own.answers), network.portOr (2, own.streams) };
}

std::uint32_t DuverGloveDeviceManager::getAhoyTarget() const noexcept
{
    return engine.getOptions().duverGloves.address;
}

DuverGloveDeviceManager::DuverGloveDeviceManager (Engine& engineToServe)
    : DiscoveredDeviceManager (engineToServe.getClock()),
      ClockTimer (engineToServe.getClock()),
      engine (engineToServe)
{
}

void DuverGloveDeviceManager::start()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    // Started already: the socket exists from then on.
    if (ahoySocket != nullptr)
        return;

    probes = std::make_unique<JobThread> ("Glove USB probes");
    ahoySocket = std::make_shared<OscSocket>();
    ahoySocket->addListener (this);

    OscConnectionSettings settings;
    settings.connectionType = 0;
    settings.ipAddress = juce::IPAddress (0, 0, 0, 0);
    settings.sendPort = 9000;
    settings.receivePort = getPorts().answers;
    listening = ahoySocket->open (settings);

    // A port that cannot be opened does not end the start: the questions and the timer still run,
    // and USB probes do not depend on this socket.
    if (! listening)
    {
        engine.getAlerts().show ({ "Connection Error",
                                   "Duver Ahoy connection not be opened\nMake sure that port: " +
                                       juce::String (settings.receivePort) + " is free",
                                   AlertSpec::Icon::warning,
                                   { { "OK", 1 } } },
                                 [] (int) {});
    }

    discoverWifi();
    startTimer (timerIntervalMs);
}

// The order matters. The probe connection belongs to the probe thread, so this thread may close it
// only after the jobs have ended.
DuverGloveDeviceManager::~DuverGloveDeviceManager()
{
    stopTimer();

    // A probe under way ends first: it uses the connection and the port name.
    if (probes != nullptr)
        probes->removeAllJobs();

    if (ahoySocket != nullptr)
    {
        ahoySocket->removeListener (this);
        ahoySocket->close();
    }

    closeProbeConnection();
}

//==============================================================================
void DuverGloveDeviceManager::timerCallback()
{
    // With a tick every 2 s and a limit of 10 s, a glove gets about five rounds of questions
    // before it drops off the list.
    removeDevicesWithOldTimestamps (maxSilenceSeconds);
    discoverWifi();

    if (scanning.load())
        discoverUsb();
}

void DuverGloveDeviceManager::startDiscovery()
{
    scanning.store (true);
    discoverUsb();
    discoverWifi();
}

// Only the timer's further passes stop. A pass already scheduled runs to its end, including the
// last step that closes the port.
void DuverGloveDeviceManager::stopDiscovery() { scanning.store (false); }

void DuverGloveDeviceManager::discoverWifi()
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    // The rounds go out at 0, 150, 300, 450 and 600 ms, so they are over well before the next
    // timer tick at 2000 ms.
    for (int round = 0; round < 5; ++round)
        engine.callAfterDelay (round * 150,
                               whileAlive ([] (DuverGloveDeviceManager& manager) { manager.sendAhoyBroadcasts(); }));
}

void DuverGloveDeviceManager::sendAhoyBroadcasts()
{
    const auto ahoyPort = getPorts().ahoy;

    // A set target replaces the broadcasts altogether; no other network is asked.
    if (const auto target = getAhoyTarget(); target != 0)
    {
        // The glove answers to the address the question names: the target's own, on this machine.
        const auto address = juce::IPAddress ((juce::uint32) target).toString();
        const auto ahoy = DuverMessages::makeStringMessage ("/ahoy", address.toStdString());
        OscUdpSender().sendTo (ahoy, address, ahoyPort);
        return;
    }

    // Each network gets a question of its own, because the text must name this machine's address
    // on that same network for the glove to be able to reach it.
    for (auto& local : getLocalIPv4Addresses (engine.getPlatform<NetworkInterfaceList>()))
    {
        OscUdpSender sender;
        const auto ahoy = DuverMessages::makeStringMessage ("/ahoy", local.toString().toStdString());
        sender.sendTo (ahoy, broadcastAddressOf (local).toString(), ahoyPort);
    }
}

// On Windows and Linux, rfind with position 0 tests for a prefix. On Linux the directory is cut
// off first: "/dev/ttyACM0" becomes "ttyACM0" and passes, while "/dev/ttyS0" becomes "ttyS0" and
// does not.
bool DuverGloveDeviceManager::isProbedPortName (const std::string& portName)
{
#if JUCE_WINDOWS
    return portName.rfind ("COM", 0) == 0;
#elif JUCE_MAC
    return portName.find ("usbmodem") != std::string::npos;
#else
    const auto slash = portName.find_last_of ('/');
    const auto base = slash == std::string::npos ? portName : portName.substr (slash + 1);
    return base.rfind ("ttyACM", 0) == 0 || base.rfind ("ttyUSB", 0) == 0;
#endif
}

void DuverGloveDeviceManager::discoverUsb()
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    // This drops the only lasting reference to the previous pass, so its weak pointers expire and
    // its remaining probes do nothing. Two passes thus never take turns on the ports.
    usbPass = std::make_shared<UsbPass>();
    const std::weak_ptr<UsbPass> pass = usbPass;

    std::vector<std::string> ports;

    for (auto& name : SerialPort::getAvailablePorts (engine.getPlatform<SerialDeviceList>()))
        if (isProbedPortName (name))
            ports.push_back (name);

    // Opening a port waits for the serial thread: the probes run on a thread of
    // their own, so that the window never waits for them.
    int probe = 0;

    // The counter runs on across the sweeps, which spaces all probes evenly. Two ports A and B are
    // probed as A 0, B 150, A 300, B 450, A 600 and B 750 ms, with the closing step at 900 ms.
    // Four ports need 1800 ms and still fit between two timer ticks; five need 2250 ms, so while
    // scanning the next pass cuts the end off.
    for (int sweep = 0; sweep < 3; ++sweep)
    {
        for (auto& name : ports)
        {
            engine.callAfterDelay (probe++ * probeSpacingMs, whileAlive ([pass, name] (DuverGloveDeviceManager& manager)
                                                                         { manager.queueProbe (pass, name); }));
        }
    }

    // The empty name opens nothing; it makes the probe thread let go of the last port, which would
    // otherwise stay open after the pass.
    engine.callAfterDelay (probe * probeSpacingMs,
                           whileAlive ([pass] (DuverGloveDeviceManager& manager) { manager.queueProbe (pass, {}); }));
}

void DuverGloveDeviceManager::closeProbeConnection()
{
    // Runs on the probe thread, or in the destructor once that thread has no jobs left. With no
    // connection there is nothing to do, as at the first probe.
    if (usbConnection == nullptr)
        return;

    // Gone, not only closed: its serial thread has let the port go before the
    // next probe opens one, perhaps the same.
    usbConnection->removeListener (this);
    usbConnection.reset();
}

// The pass is checked here and again inside the job, since a job can wait in the queue while a
// newer pass begins.
void DuverGloveDeviceManager::queueProbe (std::weak_ptr<UsbPass> pass, const std::string& portName)
{
    // Not started, it has no thread to probe on.
    if (pass.expired() || probes == nullptr)
        return;

    probes->addJob (
        [this, pass, portName]
        {
            // A later pass has taken over from this one.
            if (pass.expired())
                return;

            // A probe leaves its port open when it returns, and the next one closes it here. The
            // time between two probes is therefore the time a glove has to answer. This must stay
            // ahead of the test for an empty name, which relies on it.
            closeProbeConnection();

            // An empty name ends the pass.
            if (portName.empty() || ! SerialPort::isPortAvailable (engine.getPlatform<SerialDeviceList>(), portName))
                return;

            {
                // The name is stored before the port is opened, so that even the first answer
                // finds the right port. The lock is needed because the answers are read on another
                // thread than this one.
                const std::lock_guard<std::mutex> l (probeLock);
                probedPort = portName;
            }

            usbConnection = std::make_shared<OscSerial> (engine.getPlatform<SerialDeviceList>(),
                                                         engine.getOptions().serialOpenTimeoutMs);
            // Listening starts before the question is sent, so a quick answer is not missed.
            usbConnection->addListener (this);

            OscConnectionSettings settings;
            settings.connectionType = 1;
            settings.serialPortName = portName;

            if (usbConnection->open (settings))
            {
                const OscMessage ahoy ("/ahoy");
                usbConnection->send (ahoy);
                usbConnection->send (ahoy);
            }
        });
}

//==============================================================================
void DuverGloveDeviceManager::oscMessageReceived (const OscMessage& message)
{
    // Both the socket and the serial connection report here. The two kinds of answer are told
    // apart by their arguments, four for Wi-Fi and one for USB, not by where they came from.
    if (auto wifi = DuverMessages::readWifiAnswer (message))
    {
        juce::MessageManager::callAsync (whileAlive (
            [answer = std::move (*wifi)] (DuverGloveDeviceManager& manager)
            {
                const juce::String name (answer.name.displayName);
                const auto serialNumber = juce::String::fromUTF8 (answer.name.serialNumber.c_str());
                const juce::IPAddress address (juce::String (answer.ipAddress));
                // The ports swap places here: the glove's third argument is the port to send to,
                // its second the port to receive on.
                const auto sendPort = (juce::uint16) answer.thirdArgument;
                const auto receivePort = (juce::uint16) answer.secondArgument;

                // Listed already: the glove is as it says now, set up for the other hand or at a new address.
                if (manager.addUdpDevice (name, serialNumber, address, sendPort, receivePort) == nullptr)
                {
                    if (auto listed = std::dynamic_pointer_cast<UDPDiscoveredDevice> (
                            manager.getDevice (serialNumber, DiscoveredDevice::udp)))
                    {
                        listed->name = name;
                        // The old address is removed first, so that a glove which has moved is
                        // listed only under its new one.
                        listed->ipAddresses.clearQuick();
                        listed->ipAddresses.add (address);
                        listed->sendPort = sendPort;
                        listed->receivePort = receivePort;
                    }
                }

                manager.sendChangeMessage();
            }));
    }
    else if (auto usb = DuverMessages::readUsbAnswer (message))
    {
        std::string port;

        {
            // The port is copied now and not in the later call, because by then the next probe may
            // have put another name there.
            const std::lock_guard<std::mutex> l (probeLock);
            port = probedPort;
        }

        juce::MessageManager::callAsync (whileAlive (
            [name = std::move (*usb), port] (DuverGloveDeviceManager& manager)
            {
                const juce::String displayName (name.displayName);
                const auto serialNumber = juce::String::fromUTF8 (name.serialNumber.c_str());

                // As on Wi-Fi, a null result leads to a lookup by serial number, and the listed
                // entry takes the new name and port.
                if (manager.addUsbDevice (displayName, serialNumber, juce::String (port)) == nullptr)
                {
                    if (auto listed = std::dynamic_pointer_cast<USBDiscoveredDevice> (
                            manager.getDevice (serialNumber, DiscoveredDevice::usb)))
                    {
                        listed->name = displayName;
                        listed->portName = juce::String (port);
                    }
                }

                manager.sendChangeMessage();
            }));
    }
}

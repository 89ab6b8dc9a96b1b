#pragma once

#include "devices/gloves/OndoGlove.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/GloveTest.h"
#include "support/RecordingDeviceUserInterface.h"
#include "support/sensorlink/SimulatedModule.h"

#include <algorithm>
#include <set>

namespace testing_support
{
inline juce::ValueTree ondoGloveNode()
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, IDs::OndoGloveV2Device.toString(), nullptr);
    node.setProperty (IDs::Hand, 0, nullptr);
    node.setProperty (IDs::UserDeviceName, "Stage Left", nullptr);
    return node;
}

/**
    A 2025 glove that the test connects, through the real sensor connection
    library, to a simulated glove on a pseudo-terminal, as over USB; the
    simulator records the command lines it receives.
*/
class OndoGloveCommandTest : public GloveTest
{
public:
    static constexpr const char* serialNumber = "OG-2025-0042";

protected:
    using Simulator = sensorlink_test::SimulatedModule;

    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<DeviceUserInterface> (&ui); }

    void SetUp() override
    {
        GloveTest::SetUp();
        OndoGlove::registerKind (engine->devices());
        glove = std::dynamic_pointer_cast<OndoGlove> (manager().createDevice (ondoGloveNode()));
        ASSERT_NE (glove, nullptr);
        settle();
        baseUseCount = glove.use_count();
    }

    void TearDown() override
    {
        waitForExchanges();
        glove.reset();
        settle();
        simulator.reset();
        GloveTest::TearDown();
    }

    static Simulator::Options gloveOptions()
    {
        Simulator::Options options;
        options.medium = Simulator::Medium::PseudoTerminal;
        options.glove = true;
        options.name = "Ondo Glove Left";
        options.serialNumber = serialNumber;
        return options;
    }

    /**
        Connects the glove to a new simulated glove, and waits until its
        version requests were answered. A test goes on only when it connected:
        ASSERT_NO_FATAL_FAILURE (connect()).
    */
    void connect (Simulator::Options options = gloveOptions())
    {
        // What the glove answers decides these tests, not how long a window may wait for it: on a busy machine an
        // exchange, from the first, can outlast the program's two seconds. The connection's own retries still end one
        // the glove leaves unanswered.
        glove->setExchangeLimit (std::chrono::seconds (30));

        glove->disconnect();
        simulator = std::make_unique<Simulator> (options);
        glove->connectToDevice (
            std::make_shared<USBDiscoveredDevice> ("Ondo Glove Left", serialNumber, simulator->getPortName()));

        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return glove->getConnectionState() == Glove::connectedUsb; }, 30000))
            << "the glove did not connect";
        ASSERT_TRUE (simulator->waitForLines (5, 30000)) << "the version requests and the ping";
        firstLine = simulator->receivedLines().size();
    }

    /** Everything the glove was sent since it connected. */
    std::vector<std::string> allLinesSinceConnecting() const
    {
        const auto lines = simulator->receivedLines();
        return { lines.begin() + (std::ptrdiff_t) std::min (firstLine, lines.size()), lines.end() };
    }

    /**
        What the glove was sent since it connected, without what connecting
        itself asks (the ping and the four versions): on a busy machine an
        answer can come after the connection's time-out, and the connection
        then asks again after the test has begun.
    */
    std::vector<std::string> linesSinceConnecting() const
    {
        static const std::vector<std::string> askedOnConnecting { R"({"ping":null})", R"({"hardware_version":null})",
                                                                  R"({"firmware_version":null})",
                                                                  R"({"bootloader_version":null})",
                                                                  R"({"wireless_firmware_version":null})" };

        std::vector<std::string> sent;

        for (auto& line : allLinesSinceConnecting())
            if (std::find (askedOnConnecting.begin(), askedOnConnecting.end(), line) == askedOnConnecting.end())
                sent.push_back (line);

        return sent;
    }

    bool waitForLine (const std::string& line)
    {
        return testing_support::runMessageLoopUntil (
            [&]
            {
                const auto lines = allLinesSinceConnecting();
                return std::find (lines.begin(), lines.end(), line) != lines.end();
            },
            30000);
    }

    /** The simulated glove logs a line before it takes the command in: waits until its LED shows the colour. */
    bool waitForLedColour (const std::string& colour)
    {
        return testing_support::runMessageLoopUntil ([&] { return simulator->getLedColour() == colour; }, 30000);
    }

    /**
        Exchanges that outlived their wait still hold the glove: they end within the library's retries, which a busy
        machine can stretch far: waited for before the engine goes.
    */
    void waitForExchanges()
    {
        if (glove == nullptr)
            return;

        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return glove.use_count() <= baseUseCount; }, 60000))
            << "an exchange still holds the glove";
    }

    // The serial ports and the network are left alone: the scanner and the announcements are played.
    FakeSensorLinkLibrary library { { false, true, true } };
    RecordingDeviceUserInterface ui;
    std::shared_ptr<OndoGlove> glove;
    long baseUseCount = 0; // the owners the glove has between exchanges
    std::unique_ptr<Simulator> simulator;
    std::size_t firstLine = 0;
};
} // namespace testing_support

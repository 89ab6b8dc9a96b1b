/*
 * Checks the MIDI input that is fed by UDP datagrams on a loopback port. The first test opens the
 * one listed input several times, sends raw bytes from a plain socket and compares what the
 * callbacks recorded; delivery is asynchronous, so it runs the message loop until their counts are
 * reached. The second checks which texts of the environment variable are taken as a port.
 */
#include "platform/DatagramMidiInputPorts.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
int freeLoopbackPort()
{
    // Binding to port 0 lets the system pick a free one; the probe is closed on return, so that
    // the input under test can bind the same number.
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

/** Keeps every message the input hands on, from its thread. */
struct RecordingCallback final : MidiInputPort::Callback
{
    void handleIncomingMidiMessage (const juce::String& inputName, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> l (lock);
        names.push_back (inputName);
        messages.push_back (
            std::vector<juce::uint8> (message.getRawData(), message.getRawData() + message.getRawDataSize()));
        // Stored last, under the lock: a reader that sees the count reach n knows that n messages
        // are already in the vectors.
        count.store ((int) messages.size());
    }

    std::mutex lock;
    std::vector<juce::String> names;
    std::vector<std::vector<juce::uint8>> messages;
    std::atomic<int> count { 0 };
};
} // namespace

TEST (DatagramMidiInputPorts, ListsOneInputThatHandsEachShortMessageDatagramToEveryStartedOpener)
{
    const auto port = (std::uint16_t) freeLoopbackPort();
    DatagramMidiInputPorts inputs (port);
    const auto devices = inputs.getAvailableDevices();
    ASSERT_EQ (devices.size(), 1);
    EXPECT_EQ (devices[0].name, "Korvel Input Double");

    // Two openers, as the program's devices and its MIDI control both open an input; a third never starts.
    RecordingCallback first, second, idle;
    EXPECT_EQ (inputs.openDevice ("another", first), nullptr);
    auto a = inputs.openDevice (devices[0].identifier, first);
    auto b = inputs.openDevice (devices[0].identifier, second);
    auto c = inputs.openDevice (devices[0].identifier, idle);
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);
    EXPECT_EQ (a->getName(), "Korvel Input Double");
    a->start();
    b->start();

    juce::DatagramSocket keys;
    const std::vector<std::vector<juce::uint8>> sent {
        { 0x90, 60, 100 }, { 0x80, 60, 0 }, { 0xb1, 7, 127 }, { 0xc2, 5 }, { 0xe0, 0, 64 },
    };
    // None is a complete short message: the first has no status byte (0x3c is below 0x80), the
    // second is system exclusive, the third is a note-on that lacks its velocity.
    const std::vector<std::vector<juce::uint8>> dropped { { 0x3c, 1, 2 }, { 0xf0, 1, 0xf7 }, { 0x90, 60 } };

    const auto play = [&]
    {
        for (const auto& bytes : dropped)
            keys.write ("127.0.0.1", port, bytes.data(), (int) bytes.size());

        for (const auto& bytes : sent)
            keys.write ("127.0.0.1", port, bytes.data(), (int) bytes.size());
    };

    play();
    ASSERT_TRUE (
        testing_support::runMessageLoopUntil ([&] { return first.count.load() >= 5 && second.count.load() >= 5; }));

    // Once closed, an opener gets nothing more; the others go on.
    a.reset();
    // The second round takes the second callback from 5 to 10 messages, while the first must stay
    // at the 5 compared below.
    play();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return second.count.load() >= 10; }));
    b.reset();

    EXPECT_EQ (first.messages, sent);
    EXPECT_EQ (second.messages.size(), 2 * sent.size());
    EXPECT_EQ (second.names.front(), "Korvel Input Double");
    EXPECT_EQ (idle.count.load(), 0);
}

TEST (DatagramMidiInputPorts, TheEnvironmentNamesThePort)
{
    const auto* before = std::getenv ("KORVEL_MIDI_INPUT_DOUBLE");
    // Copied, because setenv may replace the text that getenv's pointer leads to.
    const std::string saved = before != nullptr ? before : "";

    struct Case
    {
        const char* text;
        std::optional<std::uint16_t> port;
    };

    // 65536 is one past the largest 16-bit number, 0 is not accepted as a port, and letters after
    // the digits spoil the whole value.
    for (const auto& c : { Case { "9000", 9000 }, Case { "", std::nullopt }, Case { "0", std::nullopt },
                           Case { "65536", std::nullopt }, Case { "12ab", std::nullopt } })
    {
        ::setenv ("KORVEL_MIDI_INPUT_DOUBLE", c.text, 1);
        EXPECT_EQ (DatagramMidiInputPorts::portFromEnvironment(), c.port) << c.text;
    }

    if (before != nullptr)
        ::setenv ("KORVEL_MIDI_INPUT_DOUBLE", saved.c_str(), 1);
    else
        ::unsetenv ("KORVEL_MIDI_INPUT_DOUBLE");
}

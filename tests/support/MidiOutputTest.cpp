/*
 * Sets up MIDI output so that tests deliver messages themselves: the sender threads are switched
 * off in the engine's options before the output manager is first used, and opening a port is
 * followed by running the messages and device tasks it needs.
 */
#include "support/MidiOutputTest.h"

namespace testing_support
{
void openVirtualPortQuietly (Engine& engine)
{
    // The captured text is dropped; every capture needs its matching get before another can begin.
    testing::internal::CaptureStdout();
    engine.service<MidiOutputManager>().openVirtualPort();
    testing::internal::GetCapturedStdout();
}

void openSteppedVirtualPort (Engine& engine)
{
    engine.getOptions().startsMidiSenderThreads = false;
    openVirtualPortQuietly (engine);
}

void closeSteppedMidiOutput() {}
} // namespace testing_support

void MidiOutputTest::SetUp()
{
    EngineTest::SetUp();
    engine->getOptions().startsMidiSenderThreads = false;
}

void MidiOutputTest::TearDown()
{
    testing_support::closeSteppedMidiOutput();
    EngineTest::TearDown();
}

void MidiOutputTest::openVirtualPort() { testing_support::openVirtualPortQuietly (*engine); }

int MidiOutputTest::openHardwarePort (const juce::String& name)
{
    // The index is taken first; the work the request leaves behind runs in the two calls that
    // follow.
    const auto index = midi().getPortIndex (name);
    testing_support::pumpMessages();
    drainDeviceThread();
    return index;
}

void MidiOutputTest::refreshHardwarePorts()
{
    advance (MidiOutputManager::refreshIntervalMs);
    drainDeviceThread();
    testing_support::pumpMessages();
}

#include "support/MidiOutputTest.h"

void MidiOutputTest::SetUp()
{
    EngineTest::SetUp();
    ScheduledMidiSender::setStartsThreads (false);
    MidiOutputManager::deleteInstance();
}

void MidiOutputTest::TearDown()
{
    MidiOutputManager::deleteInstance();
    ScheduledMidiSender::setStartsThreads (true);
    EngineTest::TearDown();
}

void MidiOutputTest::openVirtualPort()
{
    testing::internal::CaptureStdout();
    midi().openVirtualPort();
    testing::internal::GetCapturedStdout();
}

int MidiOutputTest::openHardwarePort (const juce::String& name)
{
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

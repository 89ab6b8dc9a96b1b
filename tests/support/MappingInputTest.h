#pragma once

#include "model/MappingInput.h"
#include "support/CombinationTest.h"

#include <utility>

/**
    A receive port that records each value as "<port> <value> @<ms>", with the
    manual clock's time since an origin; the port's index names the send port
    it is corded to.
*/
class RecordingReceiver : public ReceivePort::Listener
{
public:
    explicit RecordingReceiver (Clock& clockToStampWith) : clock (clockToStampWith) {}

    void setOrigin (juce::uint32 originMs) { origin = originMs; }

    /** A receive port numbered after the send port it will be corded to. */
    std::shared_ptr<ReceivePort> makePort (int index);

    void valueReceived (int receivePortIndex, float value) override;

    std::vector<std::string> getLines() const { return lines; }
    std::vector<float> getValues() const { return values; }
    void clear();

private:
    Clock& clock;
    std::vector<std::shared_ptr<ReceivePort>> ports;
    std::vector<std::string> lines;
    std::vector<float> values;
    juce::uint32 origin = 0;
};

/**
    An engine test with one mapping input of an active scene over the test
    device's inputs, both of its send ports corded to a recorder.
*/
class MappingInputTest : public CombinationTest
{
public:
    using Properties = std::vector<std::pair<juce::Identifier, juce::var>>;

protected:
    void SetUp() override;
    void TearDown() override;

    /** Makes the node with the properties set before binding, binds a mapping input and lets registration finish. */
    std::shared_ptr<MappingInput> makeInput (const std::vector<Input>& inputs, const Properties& properties = {},
                                             SceneFlags* sceneToUse = nullptr);

    /** Lets the device thread release the input, as the deleter's task does, and drops it. */
    void retire (std::shared_ptr<MappingInput>& toRetire);

    std::vector<std::string> sent() const { return receiver.getLines(); }

    EngineFlags sceneEngineFlags; // which scene is current, for the scenes of the test
    SceneFlags scene { sceneEngineFlags };
    juce::ValueTree node;
    std::shared_ptr<MappingInput> input;
    RecordingReceiver receiver { clock };
};

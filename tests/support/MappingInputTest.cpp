/*
 * Builds one mapping input at a time and records what it sends. makeInput() cords each send port
 * to a port of the recorder, which turns every value into a line of text stamped with the manual
 * clock; retire() takes the input down again, before a new one is made and at the end of the test.
 */
#include "support/MappingInputTest.h"

#include "core/ModelIDs.h"

std::shared_ptr<ReceivePort> RecordingReceiver::makePort (int index)
{
    ports.push_back (std::make_shared<ReceivePort> (index));
    ports.back()->addListener (this);
    return ports.back();
}

void RecordingReceiver::valueReceived (int receivePortIndex, float value)
{
    values.push_back (value);
    // A value of 0.5 from send port 1, 20 ms after the origin, reads "1 0.5 @20".
    lines.push_back ((juce::String (receivePortIndex) + " " + juce::String (value) + " @" +
                      juce::String ((int) (clock.getMillisecondCounter() - origin)))
                         .toStdString());
}

void RecordingReceiver::clear()
{
    lines.clear();
    values.clear();
}

void MappingInputTest::SetUp()
{
    CombinationTest::SetUp();
    receiver.setOrigin (origin);
    scene.setActiveFlag (true);
}

void MappingInputTest::TearDown()
{
    // Comes before the base class's TearDown(), as retiring still uses the engine's device thread.
    retire (input);
    CombinationTest::TearDown();
}

std::shared_ptr<MappingInput> MappingInputTest::makeInput (const std::vector<Input>& inputs,
                                                           const Properties& properties, SceneFlags* sceneToUse)
{
    retire (input);

    node = juce::ValueTree (IDs::MAPPINGINPUT);
    node.appendChild (makeCombinationTree (inputs), nullptr);

    for (auto& [name, value] : properties)
        node.setProperty (name, value, nullptr);

    input = std::make_shared<MappingInput> (node, sceneToUse != nullptr ? sceneToUse : &scene, *engine);

    for (int port = 0; port < input->getNumSendPorts(); ++port)
        input->connectSendPort (port, receiver.makePort (port));

    settle();
    return input;
}

void MappingInputTest::retire (std::shared_ptr<MappingInput>& toRetire)
{
    if (toRetire == nullptr)
        return;

    toRetire->prepareForDeletion();
    // The task holds its own reference, so the input lives until it has been released there,
    // however late that is. The reset below empties the caller's pointer, which makes a second
    // retire() do nothing.
    manager().callOnDeviceThread ([held = toRetire] { held->releaseOnDeviceThread(); });
    settle();
    toRetire.reset();
}

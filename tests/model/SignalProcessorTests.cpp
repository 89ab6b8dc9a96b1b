/*
 * Drives SignalProcessor nodes through a real engine, from the stored tree to the values that
 * leave their ports. One fixture patches a node between two EndNodes and reads what the sink
 * received; the other cords it into a MappingOutput and reads the bytes that reach a virtual MIDI
 * port. The order matters: plug-ins are installed, then the processors are loaded, then nodes are
 * made, because a node finds its processor while it is constructed. Parameters are checked on two
 * sides, in the tree that gets saved and in the live objects the processor works with.
 */
#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "core/UnsavedWork.h"
#include "model/InvertProcessor.h"
#include "model/MappingOutput.h"
#include "model/ProcessorFactory.h"
#include "model/SignalProcessor.h"
#include "outputs/MidiOutputDevice.h"
#include "support/AllocationCounter.h"
#include "support/EndNode.h"
#include "support/EngineTest.h"
#include "support/MidiOutputTest.h"
#include "support/TemporaryUserFolders.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Loading is left to each test instead of SetUp, because a test that needs a plug-in must put it
// in place before the processors are loaded.
class SignalProcessorTest : public EngineTest
{
protected:
    /** Registers the processors as start-up does, after the test installed its plug-ins. */
    void loadProcessors() { engine->processors().loadProcessors (engine->getUnsavedWork().getFileWork()); }

    // Holds a ProcessorId and nothing else, so whatever else a test reads from the tree later was
    // written by the SignalProcessor or by the test itself.
    static juce::ValueTree processorNode (const juce::String& processorId)
    {
        return juce::ValueTree (IDs::SIGNALPROCESSOR, { { IDs::ProcessorId, processorId } });
    }

    // The id doubles as the name; a test that cares about the name overwrites it. The type is 1
    // for a float, 2 for an int and 3 for a bool. The value may be text, which is how a parameter
    // arrives from a project file.
    static juce::ValueTree storedParameter (const juce::String& id, const juce::var& value, int type)
    {
        return juce::ValueTree (
            IDs::SIGNALPROCESSORPARAMETER,
            { { IDs::ParameterID, id }, { IDs::Value, value }, { IDs::Name, id }, { IDs::Type, type } });
    }

    // The returned tree shares its data with the node's own, so setting a property on it is a real
    // edit that the node hears about. An unknown id gives an invalid tree, whose properties read
    // as void.
    static juce::ValueTree parameterNode (SignalProcessor& node, const juce::String& id)
    {
        return node.getTree().getChildWithName (IDs::PARAMETERS).getChildWithProperty (IDs::ParameterID, id);
    }

    // Also checks the kind: an unknown id throws from at(), and a parameter of another type throws
    // from the cast to a reference. The node must have a processor, as the pointer is followed
    // without a test.
    template <typename ParameterType>
    static ParameterType& live (SignalProcessor& node, const std::string& id)
    {
        return dynamic_cast<ParameterType&> (*node.getProcessor()->parameters.at (id));
    }

    /** Patches source -> node -> sink (send port `output` of the node) and sends values in on the device thread. */
    std::vector<float> sendThrough (SignalProcessor& node, std::initializer_list<float> values, int output = 0)
    {
        // The source has one send port and no receive port, the sink the reverse. Both last for
        // this call alone, so each call starts with an empty received list.
        EndNode source (*engine, 0, 1), sink (*engine, 1, 0);
        source.connectSendPort (0, node.getReceivePort (0));
        node.connectSendPort (output, sink.getReceivePort (0));

        manager().callOnDeviceThread (
            [&]
            {
                for (auto v : values)
                    source.sendOutputValue (0, v);
            });
        // The lambda holds references to locals, so it has to run before this method returns.
        // Draining also makes sure the sink is complete before it is read.
        drainDeviceThread();

        // The node outlives this call and may be patched again by the next one, so its send port
        // is handed back without a cord to a sink that is about to go.
        node.disconnectSendPort (output, sink.getReceivePort (0));
        return sink.received;
    }

    // As a member it exists before SetUp runs and lasts until after TearDown, so the temporary
    // folders cover the engine's whole life in a test.
    TemporaryUserFolders folders;
};
} // namespace

TEST_F (SignalProcessorTest, NewInvertNodeGetsItsPortsDescriptionAndParameters)
{
    loadProcessors();
    // A ValueTree is a handle to shared data. What the constructor fills in is therefore visible
    // through this variable, without asking the node for its tree.
    auto tree = processorNode ("invert");
    SignalProcessor node (tree, *engine);

    EXPECT_EQ (tree[IDs::Description].toString(), "inverts a signal");
    // Checks the stored kind as well as the value: an int 1 would also convert to true, but would
    // not be a bool.
    EXPECT_TRUE (tree[IDs::Active].isBool() && (bool) tree[IDs::Active]);
    EXPECT_EQ ((int) tree[IDs::NumReceivePorts], 1);
    EXPECT_EQ ((int) tree[IDs::NumSendPorts], 1);
    EXPECT_EQ (tree[IDs::LabelColour].toString(), "ffffffff");
    EXPECT_EQ ((int) tree[IDs::YPosition], 0);
    EXPECT_NE ((juce::int64) tree[IDs::UniqueId], 0);
    EXPECT_EQ (node.getUniqueId(), (juce::int64) tree[IDs::UniqueId]);
    EXPECT_EQ (node.getNumReceivePorts(), 1);
    EXPECT_EQ (node.getNumSendPorts(), 1);

    const auto parameters = tree.getChildWithName (IDs::PARAMETERS);
    ASSERT_EQ (parameters.getNumChildren(), 2);

    const auto minValue = parameterNode (node, "minValue");
    EXPECT_EQ (minValue.getType(), IDs::SIGNALPROCESSORPARAMETER);
    EXPECT_EQ (minValue[IDs::Name].toString(), "Min Value");
    EXPECT_EQ ((int) minValue[IDs::Type], 1);
    // A default goes into the tree in the parameter's own kind, a double here. It is text only
    // after a trip through a project file.
    EXPECT_TRUE (minValue[IDs::Value].isDouble());
    EXPECT_EQ ((double) minValue[IDs::Value], 0.0);

    const auto active = parameterNode (node, "active");
    EXPECT_EQ (active[IDs::Name].toString(), "Active");
    EXPECT_EQ ((int) active[IDs::Type], 3);
    EXPECT_TRUE (active[IDs::Value].isBool() && (bool) active[IDs::Value]);
}

TEST_F (SignalProcessorTest, StoredParametersWithTheProcessorsIdsKeepTheirValues)
{
    loadProcessors();
    auto tree = processorNode ("invert");
    juce::ValueTree parameters (IDs::PARAMETERS);
    // As read from a project file: every value is text.
    parameters.appendChild (storedParameter ("active", "0", 3), nullptr);
    auto minValue = storedParameter ("minValue", "0.3", 1);
    minValue.setProperty (IDs::Name, "Floor", nullptr);
    minValue.setProperty ("Foo", 1, nullptr);
    parameters.appendChild (minValue, nullptr);
    tree.appendChild (parameters, nullptr);

    SignalProcessor node (tree, *engine);

    EXPECT_EQ (node.getNumParameterBindings(), 2);
    // Comparing two ValueTrees with == asks whether they are the same node, not whether their
    // contents match. A rebuilt list with equal values would fail here.
    EXPECT_EQ (tree.getChildWithName (IDs::PARAMETERS), parameters) << "the stored node is kept";
    EXPECT_EQ (parameters.getNumChildren(), 2);
    EXPECT_EQ (minValue[IDs::Name].toString(), "Floor");
    // The tree keeps the text as it was stored, while the live parameter below holds the number
    // converted from it.
    EXPECT_EQ (minValue[IDs::Value].toString(), "0.3");
    // A property that is no part of a parameter is removed when the stored set is adopted, while
    // the changed name "Floor" stays.
    EXPECT_FALSE (minValue.hasProperty ("Foo"));
    EXPECT_FLOAT_EQ (live<FloatProcessorParameter> (node, "minValue").value.load(), 0.3f);
    // The default of this parameter is true, so false shows that the stored text "0" got through
    // and was read as a bool.
    EXPECT_FALSE (live<BoolProcessorParameter> (node, "active").value.load());
}

// A stored set is taken whole or not at all. Each of the three sets has a minValue of 0.75, yet it
// comes back as 0.0, because another id is missing, extra or different.
TEST_F (SignalProcessorTest, StoredParametersThatDifferAreReplacedByTheDefaults)
{
    loadProcessors();

    const std::vector<std::vector<juce::String>> storedSets = {
        { "minValue" },                   // one fewer
        { "minValue", "active", "gain" }, // one more
        { "minValue", "enabled" },        // as many, another id
    };

    for (const auto& ids : storedSets)
    {
        auto tree = processorNode ("invert");
        juce::ValueTree parameters (IDs::PARAMETERS);
        for (auto& id : ids)
            parameters.appendChild (storedParameter (id, 0.75, 1), nullptr);
        tree.appendChild (parameters, nullptr);

        SignalProcessor node (tree, *engine);

        // Looked up afresh, since the constructor may have put another list in place of the one
        // built above.
        const auto stored = tree.getChildWithName (IDs::PARAMETERS);
        ASSERT_EQ (stored.getNumChildren(), 2) << ids.size();
        EXPECT_EQ ((double) parameterNode (node, "minValue")[IDs::Value], 0.0);
        EXPECT_TRUE ((bool) parameterNode (node, "active")[IDs::Value]);
        EXPECT_EQ (live<FloatProcessorParameter> (node, "minValue").value.load(), 0.0f);
    }
}

TEST_F (SignalProcessorTest, EditingAStoredValueChangesTheLiveParameterInItsOwnKind)
{
    test_processors::install (test_processors::scaler, "scaler.processor");
    loadProcessors();
    auto invertTree = processorNode ("invert");
    SignalProcessor invert (invertTree, *engine);
    auto scalerTree = processorNode ("scaler");
    SignalProcessor scaler (scalerTree, *engine);

    parameterNode (invert, "minValue").setProperty (IDs::Value, 0.25, nullptr);
    // The edit reaches the live parameter inside setProperty, so nothing has to be drained first.
    // 0.25, 0.5 and 3.0 are exact as floats, which allows plain equality; the 0.3 in the
    // stored-values test needs a tolerance.
    EXPECT_EQ (live<FloatProcessorParameter> (invert, "minValue").value.load(), 0.25f);

    // The stored Type says bool; the live parameter is a float and stays one.
    parameterNode (invert, "minValue").setProperty (IDs::Type, 3, nullptr);
    parameterNode (invert, "minValue").setProperty (IDs::Value, 0.5, nullptr);
    EXPECT_EQ (live<FloatProcessorParameter> (invert, "minValue").value.load(), 0.5f);

    parameterNode (invert, "active").setProperty (IDs::Value, false, nullptr);
    EXPECT_FALSE (live<BoolProcessorParameter> (invert, "active").value.load());

    // A plug-in's parameters, told apart across the library boundary.
    EXPECT_EQ (scaler.getNumParameterBindings(), 3);
    EXPECT_EQ ((int) parameterNode (scaler, "gain")[IDs::Type], 1);
    EXPECT_EQ ((int) parameterNode (scaler, "output")[IDs::Type], 2);
    EXPECT_EQ ((int) parameterNode (scaler, "enabled")[IDs::Type], 3);
    parameterNode (scaler, "output").setProperty (IDs::Value, 1, nullptr);
    parameterNode (scaler, "gain").setProperty (IDs::Value, 3.0, nullptr);
    EXPECT_EQ (live<IntProcessorParameter> (scaler, "output").value.load(), 1);
    EXPECT_EQ (live<FloatProcessorParameter> (scaler, "gain").value.load(), 3.0f);
}

TEST_F (SignalProcessorTest, PluginProcessorRunsInANode)
{
    test_processors::install (test_processors::scaler, "scaler.processor");
    loadProcessors();
    auto tree = processorNode ("scaler");
    SignalProcessor node (tree, *engine);

    EXPECT_EQ (tree[IDs::Description].toString(), "scales a signal");
    EXPECT_EQ ((int) tree[IDs::NumReceivePorts], 1);
    EXPECT_EQ ((int) tree[IDs::NumSendPorts], 2);
    EXPECT_EQ (node.getNumSendPorts(), 2);

    // The scaler's defaults are a gain of 2 and output port 0, so 0.25 becomes 0.5 and 0.5 becomes
    // 1.0.
    EXPECT_EQ (sendThrough (node, { 0.25f, 0.5f }), (std::vector<float> { 0.5f, 1.0f }));

    // The "output" parameter picks the send port. The same input is sent twice, once with the sink
    // on port 0, which stays silent, and once with it on port 1.
    parameterNode (node, "output").setProperty (IDs::Value, 1, nullptr);
    EXPECT_EQ (sendThrough (node, { 0.25f }, 0), std::vector<float>());
    EXPECT_EQ (sendThrough (node, { 0.25f }, 1), (std::vector<float> { 0.5f }));

    parameterNode (node, "output").setProperty (IDs::Value, 7, nullptr);
    EXPECT_EQ (sendThrough (node, { 0.25f }, 1), std::vector<float>()) << "a port the node lacks sends nothing";
}

TEST_F (SignalProcessorTest, InvertBetweenTwoNodesInvertsValuesEndToEnd)
{
    loadProcessors();
    auto tree = processorNode ("invert");
    SignalProcessor node (tree, *engine);

    // With a floor of 0 the result is 127 minus the input: 127 - 31.75 = 95.25.
    EXPECT_EQ (sendThrough (node, { 0.0f, 31.75f, 127.0f }), (std::vector<float> { 127.0f, 95.25f, 0.0f }));

    // The floor is applied after the inversion and does not rescale it. 127 - 27 = 100 stays as it
    // is, while 127 - 100 = 27 lies below 40 and comes out as 40.
    parameterNode (node, "minValue").setProperty (IDs::Value, 40.0, nullptr);
    EXPECT_EQ (sendThrough (node, { 27.0f, 100.0f }), (std::vector<float> { 100.0f, 40.0f }));

    // An inactive invert lets values through unchanged. This differs from a node without a
    // processor, which passes nothing.
    parameterNode (node, "active").setProperty (IDs::Value, false, nullptr);
    EXPECT_EQ (sendThrough (node, { 100.0f }), (std::vector<float> { 100.0f }));
}

TEST_F (SignalProcessorTest, WarmValuePathAllocatesNothing)
{
    loadProcessors();
    auto tree = processorNode ("invert");
    SignalProcessor node (tree, *engine);
    EndNode source (*engine, 0, 1), sink (*engine, 1, 0);
    source.connectSendPort (0, node.getReceivePort (0));
    node.connectSendPort (0, sink.getReceivePort (0));
    // Room for the nine values of this test. Without it the sink's vector would grow during the
    // loop and its allocations would be counted against the value path.
    sink.received.reserve (16);
    source.sendOutputValue (0, 0.5f); // the first send after an idle spell tells the lamp

    // Counting begins here, after the patching, the reserve and the first send, so that just the
    // eight sends of the loop are measured.
    testing_support::ScopedAllocationCounter allocations;
    for (int i = 0; i < 8; ++i)
        source.sendOutputValue (0, 0.1f * (float) i);

    EXPECT_EQ (allocations.getNumAllocations(), 0u);
    // One warm-up value and eight counted ones. They have arrived without a drain, so a value
    // passes through the node within the send call.
    EXPECT_EQ (sink.received.size(), 9u);
}

TEST_F (SignalProcessorTest, NodeWithoutItsProcessorKeepsWhatItStoresAndPassesNothing)
{
    // A real library that could be loaded, put where loadProcessors does not pick it up. If naming
    // its path in a project loaded it, the last check of this test would notice.
    const auto elsewhere = folders.getRoot().getChildFile ("scaler.processor");
    ASSERT_TRUE (juce::File (test_processors::scaler).copyFileTo (elsewhere));
    loadProcessors();

    // A plug-in missing on this computer, and a name that is a path to a library.
    for (const auto& processorId : { juce::String ("granulator"), elsewhere.getFullPathName() })
    {
        auto tree = processorNode (processorId);
        tree.setProperty (IDs::Description, "grains", nullptr);
        juce::ValueTree parameters (IDs::PARAMETERS);
        auto size = storedParameter ("size", "0.4", 1);
        size.setProperty ("Curve", "log", nullptr);
        parameters.appendChild (size, nullptr);
        parameters.appendChild (storedParameter ("spread", "3", 2), nullptr);
        tree.appendChild (parameters, nullptr);
        // A deep copy, taken before the node is made, because parameters itself shares its data
        // with the tree the node works on.
        const auto before = parameters.createCopy();

        SignalProcessor node (tree, *engine);

        EXPECT_EQ (node.getProcessor(), nullptr);
        EXPECT_FALSE ((bool) tree[IDs::Active]);
        // The tree is given one port of each kind although the live node has none, so the stored
        // numbers and the node's own differ here on purpose.
        EXPECT_EQ ((int) tree[IDs::NumReceivePorts], 1);
        EXPECT_EQ ((int) tree[IDs::NumSendPorts], 1);
        EXPECT_EQ (node.getNumReceivePorts(), 0);
        EXPECT_EQ (node.getNumSendPorts(), 0);
        EXPECT_EQ (tree[IDs::Description].toString(), "grains");
        EXPECT_EQ (node.getNumParameterBindings(), 0);
        // isEquivalentTo compares contents all the way down. The extra "Curve" must survive,
        // unlike "Foo" on an invert: without the processor there is no list of parameters to judge
        // the stored ones by.
        EXPECT_TRUE (tree.getChildWithName (IDs::PARAMETERS).isEquivalentTo (before)) << "saving loses nothing";

        node.processInputValue (0, 0.5f); // dropped
        node.refreshFromTree();
        EXPECT_TRUE (tree.getChildWithName (IDs::PARAMETERS).isEquivalentTo (before));
    }

    EXPECT_FALSE (test_processors::isLoaded (elsewhere)) << "a project never names a library to load";
}

TEST_F (SignalProcessorTest, RetiredNodeDropsValuesAndIsDeletedAfterItsRelease)
{
    loadProcessors();
    auto node = std::make_shared<SignalProcessor> (processorNode ("invert"), *engine);
    // Watches the node without keeping it alive. Once the test resets its own pointer, the
    // deleter's reference decides how long the node lives.
    std::weak_ptr<SignalProcessor> watch = node;

    EndNode source (*engine, 0, 1), sink (*engine, 1, 0);
    source.connectSendPort (0, node->getReceivePort (0));
    node->connectSendPort (0, sink.getReceivePort (0));

    engine->deleter().scheduleForDeletion (node);
    node.reset();

    // Scheduled but not yet released: still patched, yet nothing passes.
    source.sendOutputValue (0, 0.25f);
    EXPECT_TRUE (sink.received.empty());
    ASSERT_FALSE (watch.expired());

    // Runs the release that was queued for the device thread. It drops the processor and cuts the
    // cords, but the object itself stays until a later sweep.
    drainDeviceThread();
    // Each lock() makes a temporary that ends with its statement, so these checks do not hold the
    // node past the sweep.
    EXPECT_EQ (watch.lock()->getProcessor(), nullptr);
    EXPECT_EQ (watch.lock()->getSendPort (0)->getNumConnections(), 0);
    source.sendOutputValue (0, 0.25f);
    EXPECT_TRUE (sink.received.empty());

    advance (SafeDeleter::sweepIntervalMs);
    EXPECT_TRUE (watch.expired());
}

//==============================================================================
namespace
{
class SignalPathTest : public MidiOutputTest
{
protected:
    void SetUp() override
    {
        // The base goes first, as the lines after it use the engine and the virtual port that it
        // prepares.
        MidiOutputTest::SetUp();
        openVirtualPort();
        engine->processors().loadProcessors (engine->getUnsavedWork().getFileWork());
    }

    /** The values of the control changes that reached the virtual port. */
    std::vector<int> sentControllerValues()
    {
        // Messages wait until they are due, so they are delivered before the port's bytes are
        // read. In a control change the bytes are status, controller number and value, which makes
        // index 2 the value.
        deliverDue();
        std::vector<int> values;
        for (const auto& bytes : virtualDriver.getSentBytes())
            values.push_back (bytes[2]);
        return values;
    }

    TemporaryUserFolders folders;
};
} // namespace

TEST_F (SignalPathTest, InvertCordedIntoAMappingOutputInvertsWhatItsMidiOutputSends)
{
    juce::ValueTree controller (IDs::MIDIOUTPUT);
    controller.setProperty (IDs::MessageType, MidiOutputDevice::controlChange, nullptr);
    controller.setProperty (IDs::Channel, 1, nullptr);
    controller.setProperty (IDs::MIDINumber, 7, nullptr);
    juce::ValueTree outputNode (IDs::MAPPINGOUTPUT);
    outputNode.appendChild (controller, nullptr);
    auto output = std::make_shared<MappingOutput> (outputNode, *engine);

    auto invert = std::make_shared<SignalProcessor> (
        juce::ValueTree (IDs::SIGNALPROCESSOR, { { IDs::ProcessorId, "invert" } }), *engine);
    EndNode source (*engine, 0, 1);
    source.connectSendPort (0, invert->getReceivePort (0));
    invert->connectSendPort (0, output->getReceivePort (0));

    manager().callOnDeviceThread (
        [&]
        {
            for (auto v : { 0.0f, 27.0f, 127.0f })
                source.sendOutputValue (0, v);
        });
    drainDeviceThread();

    // The invert has its default floor of 0, so 27 leaves as 127 - 27 = 100, and the mapping
    // output hands that number on unscaled as the controller value.
    EXPECT_EQ (sentControllerValues(), (std::vector<int> { 127, 100, 0 }));
}

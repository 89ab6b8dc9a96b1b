/*
 * Checks that a combination's tree and its registrations on device inputs stay in step. Inputs are
 * written as short specs such as "g:L1:1", turned into tree nodes and back, so that a tree can be
 * compared as a list of strings. The first tests call static helpers that edit a tree with no
 * combination bound to it. The others bind one, change the tree or a device, and look at validity,
 * identifiers, listener counts or recorded notifications. Registration happens on the device
 * thread, so a test has to settle before it reads the result of a change.
 */
#include "support/CombinationTest.h"

#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "support/StubDevice.h"

namespace
{
using T = DeviceInputType;

/** A device with two input groups, ungrouped inputs, and inputs whose kind can change at run time. */
class GroupedDevice : public StubDevice
{
public:
    // Used for the base class, the registration and the DeviceType of new nodes alike; they have
    // to agree for the manager to create this class from a node.
    static inline const juce::Identifier type { "GroupedTestDevice" };

    GroupedDevice (DeviceManager& manager, const juce::ValueTree& node) : StubDevice (manager, type, "Grouped")
    {
        // The inputs exist before the node is attached, and Dyn starts out as an event.
        addInputs ((int) T::Event);
        setTree (node);
    }

    bool hasDynamicInputs() const override { return true; }

    /** Rebuilds the inputs with another kind for the last one, as an OSC interface does when its user edits it. */
    void setDynamicKind (int kind)
    {
        // Without clearing, every input and group would be added a second time.
        clearInputs();
        addInputs (kind);
    }

    // Order matters: Left is added first and is group 0, the index StaticHelpers passes. Dyn comes
    // last, and a rebuild adds the rest in the same order, so changing its kind moves no other
    // input.
    void addInputs (int dynamicKind)
    {
        auto left = addInputGroup ("Left");
        addInputToGroup (left, "L1", {}, (int) T::Event);
        addInputToGroup (left, "L2", {}, (int) T::Event);
        addInputToGroup (left, "LQ1", {}, (int) T::Qualifier);
        addInputToGroup (left, "LQ2", {}, (int) T::Qualifier);
        auto right = addInputGroup ("Right");
        addInputToGroup (right, "R1", {}, (int) T::Event);
        addInputToGroup (right, "RQ1", {}, (int) T::Qualifier);
        addInputOfKind ("U1", {}, (int) T::Event);
        addInputOfKind ("U2", {}, (int) T::Event);
        addInputOfKind ("UQ1", {}, (int) T::Qualifier);
        addInputOfKind ("UQ2", {}, (int) T::Qualifier);
        addInputOfKind ("M", {}, (int) T::Movement);
        // Added without a kind; specs that use S name kind 4 themselves.
        addInput ("S", {});
        addInputOfKind ("Dyn", {}, dynamicKind);
    }
};

// Must differ from the id of every device the tests create, or the missing device would exist
// after all.
constexpr int missingDeviceId = 99;

// Adds two devices of the same kind to the inherited one. Their input names are equal, so a test
// can tell a rule about the same device from one about the same name.
class InputCombinationTree : public CombinationTest
{
protected:
    void SetUp() override
    {
        CombinationTest::SetUp();
        // The kind has to be registered before makeGrouped asks the manager for such a device, and
        // the base set-up has to come first because it provides the engine.
        engine->devices().registerDeviceKind (GroupedDevice::type, "Grouped",
                                              [] (const juce::ValueTree& node, DeviceManager& manager)
                                              { return std::make_shared<GroupedDevice> (manager, node); });
        g = makeGrouped();
        h = makeGrouped();
    }

    void TearDown() override
    {
        // The fixture's own references go before the base class takes down what the devices belong
        // to.
        g.reset();
        h.reset();
        CombinationTest::TearDown();
    }

    std::shared_ptr<GroupedDevice> makeGrouped()
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, GroupedDevice::type.toString(), nullptr);
        // The cast gives null if the manager returns nothing or a device of another class.
        return std::dynamic_pointer_cast<GroupedDevice> (manager().createDevice (node));
    }

    /** "g:L1:1" names input L1 of device g (h: the second device, x: no device) as an event input. */
    juce::ValueTree nodeFor (const juce::String& spec)
    {
        // "g:LQ1:2" becomes the id of g, the input LQ1 and kind 2. The kinds are 1 event, 2
        // qualifier, 3 movement and 4 qualifier set. A part left out reads as empty text, and a
        // missing kind as 0.
        auto parts = juce::StringArray::fromTokens (spec, ":", {});
        return InputIdentifier::createTree (deviceIdFor (parts[0]), {}, parts[1], parts[2].getIntValue());
    }

    int deviceIdFor (const juce::String& alias)
    {
        if (alias == "g")
            return g->getUniqueId();
        if (alias == "h")
            return h->getUniqueId();
        if (alias == "t")
            return device->getUniqueId();
        // Any alias not listed ends here, not just "x", so a mistyped one silently names a missing
        // device.
        return missingDeviceId;
    }

    // The reverse of nodeFor. An id that belongs to none of the three devices is written as "x",
    // so "x:M:3" comes back unchanged.
    juce::String specOf (const juce::ValueTree& child)
    {
        const auto id = (int) child.getProperty (IDs::DeviceUniqueId);
        const auto alias = id == g->getUniqueId()        ? "g"
                           : id == h->getUniqueId()      ? "h"
                           : id == device->getUniqueId() ? "t"
                                                         : "x";
        return juce::String (alias) + ":" + child.getProperty (IDs::InputId).toString() + ":" +
               child.getProperty (IDs::InputType).toString();
    }

    // Keeps the order of the children, so comparing two lists checks the order as well as the
    // content.
    juce::StringArray specsOf (const juce::ValueTree& combinationTree)
    {
        juce::StringArray specs;

        for (const auto& child : combinationTree)
            specs.add (specOf (child));

        return specs;
    }

    // Appends the nodes as given, without the exclusions of addInputToTree. A tree made here can
    // therefore hold inputs that adding them one by one would not leave together, such as "g:L1:1"
    // and "g:L2:1".
    juce::ValueTree makeTree (const juce::StringArray& specs)
    {
        juce::ValueTree t (IDs::INPUTCOMBINATION);

        for (auto& s : specs)
            t.appendChild (nodeFor (s), nullptr);

        return t;
    }

    /** Binds a combination to a tree of the given inputs and lets registration finish. */
    void bindSpecs (const juce::StringArray& specs)
    {
        tree = makeTree (specs);
        // A second call replaces the combination of the first, which lets a test bind several
        // trees in a loop. The recorder is not cleared.
        combination = std::make_shared<InputCombination> (manager());
        combination->addListener (&recorder);
        combination->setTree (tree);
        settle();
    }

    // The device must have the input, since the index found is used directly.
    int listenersOn (Device& d, const juce::Identifier& input)
    {
        return d.getInput (d.getIndexOfInput (input))->listeners.size();
    }

    std::shared_ptr<GroupedDevice> g, h;
};
} // namespace

TEST_F (InputCombinationTree, AddingAnInputRemovesWhatItExcludes)
{
    struct Rule
    {
        const char* description;
        juce::StringArray before;
        const char* added;
        juce::StringArray after;
    };

    // The added input goes to the end of the list. In the second rule g:L2 drops g:L1, of its own
    // device and group, and the movement g:M; g:R1 stays for its other group, h:L1 for its other
    // device and g:LQ1 because it is a qualifier.
    const Rule rules[] = {
        { "a movement removes all movements and events, of any device",
          { "g:L1:1", "g:LQ1:2", "h:M:3" },
          "g:M:3",
          { "g:LQ1:2", "g:M:3" } },
        { "an event removes movements and the events of its device and group",
          { "g:L1:1", "g:R1:1", "h:L1:1", "g:LQ1:2", "g:M:3" },
          "g:L2:1",
          { "g:R1:1", "h:L1:1", "g:LQ1:2", "g:L2:1" } },
        { "a qualifier removes only the qualifiers of its device and group",
          { "g:LQ1:2", "g:RQ1:2", "h:LQ1:2", "g:L1:1", "g:M:3" },
          "g:LQ2:2",
          { "g:RQ1:2", "h:LQ1:2", "g:L1:1", "g:M:3", "g:LQ2:2" } },
        { "a qualifier set removes nothing", { "g:L1:1", "g:M:3" }, "g:S:4", { "g:L1:1", "g:M:3", "g:S:4" } },
        { "a movement of a missing device still removes movements and events",
          { "g:L1:1", "g:LQ1:2", "g:M:3" },
          "x:M:3",
          { "g:LQ1:2", "x:M:3" } },
        { "an event of a missing device removes movements only",
          { "g:L1:1", "g:M:3" },
          "x:E:1",
          { "g:L1:1", "x:E:1" } },
        { "a qualifier of a missing device removes nothing", { "g:LQ1:2" }, "x:Q:2", { "g:LQ1:2", "x:Q:2" } },
        { "ungrouped events of one device exclude each other",
          { "g:U1:1", "h:U1:1" },
          "g:U2:1",
          { "h:U1:1", "g:U2:1" } },
        { "ungrouped qualifiers of one device exclude each other", { "g:UQ1:2" }, "g:UQ2:2", { "g:UQ2:2" } },
        { "an input the device lacks counts as ungrouped", { "g:Gone:1", "g:L1:1" }, "g:U1:1", { "g:L1:1", "g:U1:1" } },
    };

    for (auto& rule : rules)
    {
        SCOPED_TRACE (rule.description);
        auto t = makeTree (rule.before);
        // Built only to split the spec into the arguments of the call; the node itself never
        // enters the tree.
        const auto added = nodeFor (rule.added);
        InputCombination::addInputToTree (engine->devices(), t, (int) added.getProperty (IDs::DeviceUniqueId),
                                          "display name", added.getProperty (IDs::InputId).toString(),
                                          (int) added.getProperty (IDs::InputType));
        EXPECT_EQ (specsOf (t), rule.after);
    }
}

TEST_F (InputCombinationTree, StaticHelpers)
{
    auto node = InputIdentifier::createTree (5, "Shown", "L1", 1);
    // Three properties for four arguments: the display name "Shown" is not stored.
    EXPECT_EQ (node.getNumProperties(), 3);
    EXPECT_EQ (node.getPropertyName (0), IDs::DeviceUniqueId);
    EXPECT_EQ (node.getPropertyName (2), IDs::InputType);

    // An empty tree counts as having only state inputs, and so does a qualifier of a missing
    // device. A qualifier set does not.
    EXPECT_TRUE (InputCombination::hasOnlyStateInputs (makeTree ({})));
    EXPECT_TRUE (InputCombination::hasOnlyStateInputs (makeTree ({ "g:LQ1:2", "x:Q:2" })));
    EXPECT_FALSE (InputCombination::hasOnlyStateInputs (makeTree ({ "g:LQ1:2", "g:S:4" })));

    auto t = makeTree ({ "g:L1:1", "g:LQ1:2", "h:R1:1", "g:M:3" });
    // Goes by kind alone, so the event of h is removed along with that of g.
    InputCombination::removeInputsOfType (t, 1);
    EXPECT_EQ (specsOf (t), juce::StringArray ({ "g:LQ1:2", "g:M:3" }));

    t = makeTree ({ "g:L1:1", "g:L2:1", "g:R1:1", "h:L1:1", "g:LQ1:2" });
    // Device g, group 0 (Left) and kind 1 must all match: L1 and L2 go, while R1, the L1 of h and
    // the qualifier LQ1 each differ in one of them and stay.
    InputCombination::removeInputsInGroup (g->getDeviceManager(), t, g->getUniqueId(), 0, 1);
    EXPECT_EQ (specsOf (t), juce::StringArray ({ "g:R1:1", "h:L1:1", "g:LQ1:2" }));
}

TEST_F (InputCombinationTree, BindingConformsNodesAndRegistersOnEachInput)
{
    bindSpecs ({ "g:L1:1", "g:LQ1:2", "h:M:3" });

    EXPECT_TRUE (isValid());
    EXPECT_EQ (tree.getProperty (IDs::Name).toString(), "");
    // The threshold is a float widened to double, about 0.400000006. Comparing with the double 0.4
    // would fail.
    EXPECT_DOUBLE_EQ ((double) tree.getProperty (IDs::InputEventThreshold), (double) 0.4f);
    EXPECT_FALSE ((bool) tree.getChild (0).getProperty (IDs::Inverted));

    ASSERT_EQ (combination->getNumIdentifiers(), 3);
    // Identifiers follow the order of the children, so number 2 is the movement on h.
    EXPECT_EQ (combination->getIdentifier (2)->getInputIndex(), h->getIndexOfInput ("M"));
    EXPECT_EQ (listenersOn (*g, "L1"), 1);
    EXPECT_EQ (listenersOn (*g, "LQ1"), 1);
    EXPECT_EQ (listenersOn (*h, "M"), 1);
}

TEST_F (InputCombinationTree, AnyInputThatFailsToRegisterLeavesTheCombinationInvalid)
{
    struct Binding
    {
        juce::StringArray inputs;
        bool valid;
        int registered;
    };

    // An input that cannot be registered is not counted, but the others still are: of L1, Gone and
    // L2 two register and the whole is invalid. An empty combination is valid.
    const Binding bindings[] = {
        { { "g:L1:1", "g:Gone:1", "g:L2:1" }, false, 2 }, // a later success does not make it valid
        { { "g:L1:1", "g:Gone:1" }, false, 1 },
        { { "x:E:1", "g:L1:1" }, false, 1 },
        { { "g:L1:1", "g:L2:1" }, true, 2 },
        { {}, true, 0 },
    };

    for (auto& b : bindings)
    {
        SCOPED_TRACE (b.inputs.joinIntoString (", "));
        bindSpecs (b.inputs);
        EXPECT_EQ (isValid(), b.valid);
        EXPECT_EQ (combination->isInvalid(), ! b.valid);
        EXPECT_EQ (combination->getNumIdentifiers(), b.registered);
    }
}

TEST_F (InputCombinationTree, FollowsChildrenAddedAndRemoved)
{
    bindSpecs ({ "g:L1:1", "g:LQ1:2" });
    // Adding L2 also takes out L1, an event of the same group, so one call makes two changes to
    // the tree. The count stays 2, and L2 now stands after LQ1.
    InputCombination::addInputToTree (g->getDeviceManager(), tree, g->getUniqueId(), {}, "L2", 1);
    settle();
    ASSERT_EQ (combination->getNumIdentifiers(), 2);
    EXPECT_EQ (combination->getIdentifier (0)->getInputId(), "LQ1");
    EXPECT_EQ (combination->getIdentifier (1)->getInputId(), "L2");
    EXPECT_EQ (listenersOn (*g, "L1"), 0);
    EXPECT_EQ (listenersOn (*g, "L2"), 1);

    // One missing input added to a valid combination makes it invalid; removing it rebuilds it valid.
    tree.appendChild (nodeFor ("g:Gone:1"), nullptr);
    settle();
    EXPECT_FALSE (isValid());
    // Index 2 is the missing input, appended after LQ1 and L2.
    tree.removeChild (2, nullptr);
    settle();
    EXPECT_TRUE (isValid());
    EXPECT_EQ (combination->getNumIdentifiers(), 2);
    // Still one listener: the rebuild must not leave the earlier registration beside the new one.
    EXPECT_EQ (listenersOn (*g, "L2"), 1);
}

TEST_F (InputCombinationTree, ChangingTheDeviceOfAChildRebuildsTheWholeCombination)
{
    bindSpecs ({ "g:M:3" });
    tree.getChild (0).setProperty (IDs::DeviceUniqueId, h->getUniqueId(), nullptr);
    settle();

    EXPECT_EQ (listenersOn (*g, "M"), 0);
    EXPECT_EQ (listenersOn (*h, "M"), 1);
    // Both devices send. A listener left behind on g would add a line with 0.25.
    g->setInputValueFloat ("M", 0.25f);
    h->setInputValueFloat ("M", 0.5f);
    settle();
    EXPECT_EQ (recorder.getLines(), std::vector<std::string> { "move 0.5 @0" });
}

TEST_F (InputCombinationTree, ChangingAnInputIdWaitsForTheNextRebuild)
{
    bindSpecs ({ "g:M:3" });
    tree.getChild (0).setProperty (IDs::InputId, "U1", nullptr);
    settle();
    // The tree already says U1, while the combination still listens to M.
    EXPECT_EQ (combination->getIdentifier (0)->getInputId(), "M");
    EXPECT_EQ (listenersOn (*g, "M"), 1);

    // Asks for a rebuild: listeners are called as for a changed property although no value
    // changes.
    tree.sendPropertyChangeMessage (IDs::INPUTCOMBINATION);
    settle();
    EXPECT_EQ (combination->getIdentifier (0)->getInputId(), "U1");
    EXPECT_EQ (listenersOn (*g, "M"), 0);
    EXPECT_EQ (listenersOn (*g, "U1"), 1);
}

TEST_F (InputCombinationTree, RebuildsBeforeTheDeviceThreadCaughtUpRegisterEachInputOnce)
{
    tree = makeTree ({ "g:M:3" });
    combination = std::make_shared<InputCombination> (manager());
    combination->addListener (&recorder);
    combination->setTree (tree);
    // Comes while the first registration may still be waiting for the device thread. Pumping only
    // the message loop before the next request adds a further rebuild before anything has settled.
    tree.sendPropertyChangeMessage (IDs::INPUTCOMBINATION);
    testing_support::pumpMessages();
    tree.sendPropertyChangeMessage (IDs::INPUTCOMBINATION);
    settle();

    EXPECT_EQ (combination->getNumIdentifiers(), 1);
    g->setInputValueFloat ("M", 0.5f);
    settle();
    // An input registered twice would deliver the value twice.
    EXPECT_EQ (recorder.getLines(), std::vector<std::string> { "move 0.5 @0" });
}

TEST_F (InputCombinationTree, InvertedTakesEffectAtOnce)
{
    bindSpecs ({ "g:LQ1:2", "g:M:3" });
    // The qualifier is off, so this value is held back and must not appear in the record.
    g->setInputValueFloat ("M", 0.25f);
    settle();
    // Inverting makes the qualifier that is off count as satisfied. The next value is sent without
    // settling first, so it already has to see the change and bring a start with it.
    tree.getChild (0).setProperty (IDs::Inverted, true, nullptr);
    g->setInputValueFloat ("M", 0.5f);
    settle();
    EXPECT_EQ (recorder.getLines(), std::vector<std::string> ({ "start @0", "move 0.5 @0" }));
}

TEST_F (InputCombinationTree, RemovingOneOfTwoIdentifiersOnAnInputKeepsTheOtherListening)
{
    // One input in two roles, qualifier and movement, gives two identifiers on the same input.
    bindSpecs ({ "t:Qualifier1:2", "t:Qualifier1:3" });
    tree.removeChild (0, nullptr);
    settle();
    EXPECT_EQ (listenersOn (*device, TestDevice::qualifier1), 1);
    device->setInputValueFloat (TestDevice::qualifier1, 1.0f);
    settle();
    // No start before the move: with the qualifier gone, movement is no longer framed by start and
    // stop.
    EXPECT_EQ (recorder.getLines(), std::vector<std::string> { "move 1 @0" });
}

TEST_F (InputCombinationTree, KindOfADynamicInputFollowsTheDevice)
{
    bindSpecs ({ "g:Dyn:3" });
    // The spec asks for kind 3, but the device says that Dyn is an event, so binding writes 1 into
    // the tree.
    EXPECT_EQ ((int) tree.getChild (0).getProperty (IDs::InputType), 1);
    EXPECT_EQ (combination->getIdentifier (0)->getInputType(), 1);

    g->setDynamicKind (2);
    // The test itself tells the combination that the inputs were rebuilt; the kind in the tree is
    // then read from the device again.
    combination->deviceInputsShouldBeRebuilt();
    settle();
    EXPECT_EQ ((int) tree.getChild (0).getProperty (IDs::InputType), 2);
}

TEST_F (InputCombinationTree, RemovedDeviceMakesTheCombinationInvalid)
{
    bindSpecs ({ "g:M:3", "h:M:3" });
    manager().removeDeviceWithUniqueId (h->getUniqueId());
    settle();
    EXPECT_FALSE (isValid());
    // The movement on g stays registered although the combination as a whole is invalid.
    EXPECT_EQ (combination->getNumIdentifiers(), 1);
}

TEST_F (InputCombinationTree, NothingRegistersForACombinationBeingDeletedOrGone)
{
    bindSpecs ({ "g:M:3" });
    // From here on changes to the tree must register nothing. The new LQ1 gets no listener and the
    // rebuild request has no effect, while the identifier already there remains.
    combination->setBeingDeleted();
    InputCombination::addInputToTree (g->getDeviceManager(), tree, g->getUniqueId(), {}, "LQ1", 2);
    tree.sendPropertyChangeMessage (IDs::INPUTCOMBINATION);
    settle();
    EXPECT_EQ (listenersOn (*g, "LQ1"), 0);
    EXPECT_EQ (combination->getNumIdentifiers(), 1);

    // A combination released before the device thread ran its registration.
    auto other = std::make_shared<InputCombination> (manager());
    other->setTree (makeTree ({ "g:U1:1" }));
    // Drops the test's only reference before anything has settled. The registration still waiting
    // must then add no listener to U1.
    other.reset();
    settle();
    EXPECT_EQ (listenersOn (*g, "U1"), 0);
}

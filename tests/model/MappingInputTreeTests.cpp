/*
 * Checks how a mapping input fills and maintains its tree node: the defaults written on
 * construction, the running draw of ids and label colours, the Type value derived from the child
 * inputs, and the generated name. The first three tests build their subject with makeInput, which
 * leaves the tree in the fixture's node and the object in input. The naming test calls the static
 * generateAutoName on bare nodes instead, with no input object involved.
 */
#include "support/MappingInputTest.h"

#include "core/ModelIDs.h"
#include "core/Palette.h"

namespace
{
using T = DeviceInputType;

// Turns a stored colour string back into its palette index by formatting swatches 0 to 19 as hex
// text and comparing exactly. A colour outside the palette gives -1, so a check such as hue >= 4
// fails for it as well.
int hueOf (const juce::String& labelColour)
{
    for (int hue = 0; hue < 20; ++hue)
        if (juce::String::toHexString (getPaletteSwatchColour (hue).getARGB()) == labelColour)
            return hue;

    return -1;
}

juce::ValueTree identifierFor (const juce::ValueTree& node, int position)
{
    return node.getChildWithName (IDs::INPUTCOMBINATION).getChild (position);
}
} // namespace

TEST_F (MappingInputTest, ANewNodeGetsEveryPropertyWithItsDefaultInOrder)
{
    makeInput ({});

    // The order of the rows counts: entry i is compared with the property at position i + 2,
    // because UniqueId and LabelColour come first. A new property has to be inserted here at the
    // place where the constructor writes it.
    const std::pair<juce::Identifier, juce::var> expected[] = {
        { IDs::InputMin, 0.0 },
        { IDs::InputMax, 1.0 },
        { IDs::OutputMin, 0.0 },
        { IDs::OutputMax, 127.0 },
        { IDs::WarpFactor, 0.0 },
        { IDs::OutputValue, 127 },
        { IDs::AltOutputValue, 0 },
        { IDs::OutputVelocitySensitive, true },
        { IDs::AltOutputVelocitySensitive, true },
        { IDs::ToggleMode, 0 },
        { IDs::MovementThreshold, 0.5 },
        { IDs::MovementThresholdEnabled, false },
        { IDs::ThresholdOnsetValue, 127 },
        { IDs::ThresholdReleaseValue, 0 },
        { IDs::ShouldSendValueOnThresholdOnset, true },
        { IDs::ShouldSendValueOnThresholdRelease, false },
        { IDs::InputValueMode, 0 },
        { IDs::ShouldSendResetMessages, false },
        { IDs::ResetMessageValue, 0 },
        { IDs::ResetMessageRampTimeInMilliseconds, 0 },
        { IDs::Name, "New Mapping Input" },
        { IDs::ShouldAutoGenerateName, true },
        { IDs::Type, 1 },
    };

    // With 23 rows the node must hold 25 properties. A property missing from the table would
    // otherwise go unnoticed, since the loop below visits just the listed ones.
    ASSERT_EQ (node.getNumProperties(), 2 + (int) std::size (expected));
    EXPECT_EQ (node.getPropertyName (0), IDs::UniqueId);
    EXPECT_EQ (node.getPropertyName (1), IDs::LabelColour);

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        EXPECT_EQ (node.getPropertyName (i + 2), expected[i].first);
        EXPECT_EQ (node.getProperty (expected[i].first), expected[i].second) << expected[i].first.toString();
    }

    EXPECT_EQ ((juce::int64) node.getProperty (IDs::UniqueId), input->getUniqueId());
    EXPECT_GT (input->getUniqueId(), 0);

    const auto colour = node.getProperty (IDs::LabelColour).toString();
    // toHexString yields lower-case digits, so a colour stored in upper case would not be found by
    // the exact comparison in hueOf.
    EXPECT_EQ (colour, colour.toLowerCase());
    EXPECT_GE (hueOf (colour), 4);
    EXPECT_TRUE (node.getChildWithName (IDs::INPUTCOMBINATION).isValid());
}

TEST_F (MappingInputTest, EveryConstructionDrawsAnIdAndALabelColour)
{
    makeInput ({});
    const auto firstHue = hueOf (node.getProperty (IDs::LabelColour).toString());
    const auto firstId = input->getUniqueId();

    // A loaded node keeps its own values, but the sequence still moves on.
    makeInput ({}, { { IDs::UniqueId, (juce::int64) 42 }, { IDs::LabelColour, "ff123456" } });
    EXPECT_EQ (input->getUniqueId(), 42);
    EXPECT_EQ (node.getProperty (IDs::LabelColour).toString(), "ff123456");

    makeInput ({});
    // The second construction used up a hue although its node kept ff123456. If the first hue was
    // 18, the skipped one is 19 and the third input wraps to 4; if it was 19, the skipped one is 4
    // and the third gets 5.
    const auto skippedHue = firstHue == 19 ? 4 : firstHue + 1;
    EXPECT_EQ (hueOf (node.getProperty (IDs::LabelColour).toString()), skippedHue == 19 ? 4 : skippedHue + 1);
    // The id drawn for the loaded node is used up too, so the third id lies at least two above the
    // first.
    EXPECT_GT (input->getUniqueId(), firstId + 1);
}

TEST_F (MappingInputTest, TypeFollowsTheMovementInputs)
{
    int typeMessages = 0;

    // Counts announcements of Type, including those where the value stays the same. The node type
    // is checked as well because a ValueTree listener also hears changes in the subtrees.
    struct TypeListener : juce::ValueTree::Listener
    {
        explicit TypeListener (int& countToUse) : count (countToUse) {}

        void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
        {
            if (changed.hasType (IDs::MAPPINGINPUT) && property == IDs::Type)
                ++count;
        }

        int& count;
    } listener (typeMessages);

    makeInput ({ { TestDevice::event1, T::Event } });
    EXPECT_EQ ((int) node.getProperty (IDs::Type), 1); // kept until the inputs first change
    // Attached after construction, so the properties written there are not counted.
    node.addListener (&listener);
    auto combinationTree = node.getChildWithName (IDs::INPUTCOMBINATION);

    // Child 0 is copied out of the helper's tree because a ValueTree node can have just one
    // parent.
    combinationTree.appendChild (makeCombinationTree ({ { TestDevice::event2, T::Event } }).getChild (0).createCopy(),
                                 nullptr);
    EXPECT_EQ ((int) node.getProperty (IDs::Type), 0);

    combinationTree.appendChild (
        makeCombinationTree ({ { TestDevice::movement1, T::Movement } }).getChild (0).createCopy(), nullptr);
    EXPECT_EQ ((int) node.getProperty (IDs::Type), 1);

    // The children are now event 1, event 2 and movement 1, so index 2 is the movement input. Type
    // has gone 1, 0, 1, 0 by then, which makes three announcements.
    combinationTree.removeChild (2, nullptr);
    EXPECT_EQ ((int) node.getProperty (IDs::Type), 0);
    EXPECT_EQ (typeMessages, 3);

    combinationTree.removeChild (1, nullptr); // still 0: announced all the same
    EXPECT_EQ (typeMessages, 4);

    // An edit of an existing child must update Type too, not just adding and removing children.
    identifierFor (node, 0).setProperty (IDs::InputType, (int) T::Movement, nullptr);
    EXPECT_EQ ((int) node.getProperty (IDs::Type), 1);
    EXPECT_EQ (typeMessages, 5);

    // The listener is a local object while the node belongs to the fixture, so it has to be
    // detached before it goes out of scope.
    node.removeListener (&listener);
    settle();
}

TEST_F (CombinationTest, AutoNamesJoinTheInputsWithTheirHands)
{
    auto right = addTestDevice();
    device->handLetter = 'L';
    right->handLetter = 'R';
    const auto leftId = device->getUniqueId(), rightId = right->getUniqueId(), missingId = 9999;

    // A name is built from one piece per input, joined with " + ": a "~" when the flag is true,
    // the input's name, then the hand letter. An input whose device id is unknown gives an empty
    // piece but keeps its separator, hence "Event 1 L + ". If no piece has any text, the whole
    // name becomes the "Empty" one. A known device without such an input gives the "Invalid or
    // Removed" text, with the hand but without "~".
    const struct
    {
        std::vector<Input> inputs;
        const char* name;
    } cases[] = {
        { { { TestDevice::event1, T::Event, false, leftId }, { TestDevice::qualifier1, T::Qualifier, true, rightId } },
          "Event 1 L + ~Qualifier 1 R" },
        { { { TestDevice::event1, T::Event, false, missingId } }, "Empty Mapping Input" },
        { {}, "Empty Mapping Input" },
        { { { TestDevice::event1, T::Event, false, leftId }, { TestDevice::event2, T::Event, false, missingId } },
          "Event 1 L + " },
        { { { TestDevice::event1, T::Event, false, missingId }, { TestDevice::event2, T::Event, false, rightId } },
          " + Event 2 R" },
        { { { "NoSuchInput", T::Event, true, leftId } }, "Invalid or Removed Device Input L" },
    };

    for (auto& c : cases)
    {
        juce::ValueTree node (IDs::MAPPINGINPUT);
        node.setProperty (IDs::ShouldAutoGenerateName, true, nullptr);
        node.appendChild (makeCombinationTree (c.inputs), nullptr);
        MappingInput::generateAutoName (node, manager());
        EXPECT_EQ (node.getProperty (IDs::Name).toString(), c.name);
    }

    // A blank hand letter adds nothing, not even a trailing space.
    device->handLetter = ' ';
    juce::ValueTree node (IDs::MAPPINGINPUT);
    node.setProperty (IDs::ShouldAutoGenerateName, true, nullptr);
    node.appendChild (makeCombinationTree ({ { TestDevice::movement1, T::Movement, true } }), nullptr);
    MappingInput::generateAutoName (node, manager());
    EXPECT_EQ (node.getProperty (IDs::Name).toString(), "~Movement 1");

    // With the flag off, generateAutoName must leave a name chosen by hand alone.
    node.setProperty (IDs::ShouldAutoGenerateName, false, nullptr);
    node.setProperty (IDs::Name, "Mine", nullptr);
    MappingInput::generateAutoName (node, manager());
    EXPECT_EQ (node.getProperty (IDs::Name).toString(), "Mine");
}

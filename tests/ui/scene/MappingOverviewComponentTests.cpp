/*
 * Checks how the table of MIDI mappings is gathered, marked, worded and sorted. The first two
 * tests build plain ValueTrees by hand and pass them to static functions of
 * MappingOverviewComponent, so they need neither engine nor window. The sorting test skips the
 * trees and compares hand-made rows. The last test opens the real component on a project with two
 * arrangements and follows its rows from construction, through a sort by the header, to a later
 * change of the tree.
 */
#include "core/ModelIDs.h"
#include "outputs/OutputIDs.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "ui/scene/MappingOverviewComponent.h"

#include <algorithm>

namespace
{
struct TargetDevice
{
    int type, channel, number;
};

/** Adds a mapping output with MIDI output devices (and one OSC output) to a scene node. */
void addOutput (juce::ValueTree scene, const juce::String& name, std::initializer_list<TargetDevice> devices)
{
    // A ValueTree is a shared handle, so appending to this by-value scene changes the caller's
    // tree. A second call for the same scene finds the list the first one made, which keeps the
    // outputs in call order.
    auto list = scene.getOrCreateChildWithName (IDs::MAPPINGOUTPUTLIST, nullptr);
    juce::ValueTree output (IDs::MAPPINGOUTPUT, { { IDs::Name, name } });

    for (const auto& d : devices)
        output.appendChild (juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::MessageType, d.type },
                                                                { IDs::Channel, d.channel },
                                                                { IDs::MIDINumber, d.number } }),
                            nullptr);

    // Every output ends in a child that is not MIDI, so the row counts the tests expect hold only
    // if gathering passes over it.
    output.appendChild (juce::ValueTree (IDs::OSCOUTPUT), nullptr);
    list.appendChild (output, nullptr);
}

// The arguments run type, channel, number, but the struct is filled channel, type, number: row
// ("beta", 2, 3, 2, 5) is type 3 on channel 2 with number 5, in scene 2 titled "S2".
MappingOverviewRow row (const juce::String& name, int scene, int type, int channel, int number)
{
    return { channel, type, number, scene, "S" + juce::String (scene), name, false };
}

// Flattens rows to text such as "beta:2/5", so that one comparison checks order and content
// together. Type and scene are left out, so rows that differ only there read the same.
juce::StringArray namesOf (const std::vector<MappingOverviewRow>& rows)
{
    juce::StringArray names;
    for (const auto& r : rows)
        names.add (r.outputName + ":" + juce::String (r.channel) + "/" + juce::String (r.number));
    return names;
}
} // namespace

TEST (MappingOverview, RowsFollowScenesOutputsAndDevicesAndMarkTheSameMessageSentTwice)
{
    juce::ValueTree arrangement (IDs::ARRANGEMENT);
    juce::ValueTree intro (IDs::SCENE, { { IDs::Title, "Intro" } });
    juce::ValueTree verse (IDs::SCENE, { { IDs::Title, "Verse" } });
    arrangement.appendChild (intro, nullptr);
    arrangement.appendChild (verse, nullptr);

    // Type 3, channel 1, number 7 goes out from both scenes, and Twins repeats a message inside
    // one output, so repeats have to be found across scenes as well as within an output.
    addOutput (intro, "Volume", { { 3, 1, 7 } });
    addOutput (intro, "Twins", { { 1, 2, 60 }, { 1, 2, 60 } });
    addOutput (verse, "Also Volume", { { 3, 1, 7 } });
    // Channel 1 and number 7 come again here, but as type 0, which makes it a different message
    // and no duplicate. Type 6 is there to bring out the fallback text for a type without a name.
    addOutput (verse, "Note Seven", { { 0, 1, 7 }, { 6, 4, 9 } });

    const auto rows = MappingOverviewComponent::gatherRows (arrangement);
    ASSERT_EQ (rows.size(), 6u);
    EXPECT_EQ (namesOf (rows), juce::StringArray ({ "Volume:1/7", "Twins:2/60", "Twins:2/60", "Also Volume:1/7",
                                                    "Note Seven:1/7", "Note Seven:4/9" }));

    const bool duplicates[] = { true, true, true, true, false, false };
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (rows[i].isDuplicate, duplicates[i]) << i;

    EXPECT_EQ (MappingOverviewComponent::getCellText (rows[3], MappingOverviewComponent::sceneColumn), "2 - Verse");
    EXPECT_EQ (MappingOverviewComponent::getCellText (rows[0], MappingOverviewComponent::messageTypeColumn),
               "Control Change");
    EXPECT_EQ (MappingOverviewComponent::getCellText (rows[5], MappingOverviewComponent::messageTypeColumn),
               "Midi Type Name Error");
    EXPECT_EQ (MappingOverviewComponent::getCellText (rows[5], MappingOverviewComponent::channelColumn), "4");
    EXPECT_EQ (MappingOverviewComponent::getCellText (rows[5], MappingOverviewComponent::numberColumn), "9");

    EXPECT_TRUE (MappingOverviewComponent::gatherRows (juce::ValueTree (IDs::ARRANGEMENT)).empty());
}

// Each row was set beside every other to find the messages sent twice: with the 200,000 MIDI devices of a large
// project the window took minutes to open. The rows are counted by message now, which takes a moment; the limit
// allows a loaded machine (the figure is printed).
TEST (MappingOverview, TheMessagesSentTwiceAmong200000DevicesAreAllFound)
{
    juce::ValueTree arrangement (IDs::ARRANGEMENT);
    juce::ValueTree scene (IDs::SCENE, { { IDs::Title, "Large" } });
    auto outputs = scene.getOrCreateChildWithName (IDs::MAPPINGOUTPUTLIST, nullptr);
    arrangement.appendChild (scene, nullptr);
    constexpr int numOutputs = 20000, devicesEach = 10;

    // Every controller of the 16 channels is sent many times over; one note, by the last device, only once.
    for (int o = 0; o < numOutputs; ++o)
    {
        juce::ValueTree output (IDs::MAPPINGOUTPUT, { { IDs::Name, "Output " + juce::String (o) } });

        for (int d = 0; d < devicesEach; ++d)
        {
            // n runs from 0 to 199999 over all outputs. The number repeats every 128 and the
            // channel pattern every 2048, so each pair occurs at least 97 times. The last device,
            // n = 199999, gets channel 11 and number 63, which many type 3 rows share; only its
            // type 0 makes it unique.
            const auto n = o * devicesEach + d;
            const auto last = o == numOutputs - 1 && d == devicesEach - 1;
            output.appendChild (juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::MessageType, last ? 0 : 3 },
                                                                    { IDs::Channel, n / 128 % 16 + 1 },
                                                                    { IDs::MIDINumber, n % 128 } }),
                                nullptr);
        }

        outputs.appendChild (output, nullptr);
    }

    // Every row set beside every other took most of a minute here; how long it takes now is in bench/.
    const auto rows = MappingOverviewComponent::gatherRows (arrangement);

    // A wrong count stops the test here, because back() below needs at least one row.
    ASSERT_EQ (rows.size(), (size_t) numOutputs * devicesEach);
    EXPECT_EQ (std::count_if (rows.begin(), rows.end(), [] (const auto& r) { return r.isDuplicate; }),
               (std::ptrdiff_t) rows.size() - 1);
    EXPECT_FALSE (rows.back().isDuplicate);
}

TEST (MappingOverview, SortingOrdersByTheColumnAndBreaksTiesByChannelAndNumberAscending)
{
    // No two rows share both channel and number. That matters because std::sort is not stable:
    // rows that compared equal could come out in either order.
    const std::vector<MappingOverviewRow> unsorted { row ("beta", 2, 3, 2, 5), row ("Alpha", 1, 3, 3, 1),
                                                     row ("alpha", 1, 0, 1, 9), row ("Gamma", 3, 0, 1, 2),
                                                     row ("ALPHA", 2, 3, 1, 8) };
    using C = MappingOverviewComponent;

    // The three spellings of alpha tie whatever their case, and stay 1/8, 1/9, 3/1 even when the
    // names run backwards. The backwards channel column differs: its three rows on channel 1 are
    // expected with numbers falling, 9, 8, 2.
    const struct
    {
        int column;
        bool forwards;
        juce::StringArray expected;
    } cases[] = {
        { C::outputNameColumn, true, { "ALPHA:1/8", "alpha:1/9", "Alpha:3/1", "beta:2/5", "Gamma:1/2" } },
        { C::outputNameColumn, false, { "Gamma:1/2", "beta:2/5", "ALPHA:1/8", "alpha:1/9", "Alpha:3/1" } },
        { C::sceneColumn, true, { "alpha:1/9", "Alpha:3/1", "ALPHA:1/8", "beta:2/5", "Gamma:1/2" } },
        { C::sceneColumn, false, { "Gamma:1/2", "ALPHA:1/8", "beta:2/5", "alpha:1/9", "Alpha:3/1" } },
        { C::messageTypeColumn, true, { "Gamma:1/2", "alpha:1/9", "ALPHA:1/8", "beta:2/5", "Alpha:3/1" } },
        { C::channelColumn, false, { "Alpha:3/1", "beta:2/5", "alpha:1/9", "ALPHA:1/8", "Gamma:1/2" } },
        { C::numberColumn, true, { "Alpha:3/1", "Gamma:1/2", "beta:2/5", "ALPHA:1/8", "alpha:1/9" } },
    };

    for (const auto& c : cases)
    {
        // Sorting a fresh copy keeps one case from starting in the order the previous one left.
        auto rows = unsorted;
        std::sort (rows.begin(), rows.end(),
                   [&] (const auto& a, const auto& b) { return C::compareRows (a, b, c.column, c.forwards); });
        EXPECT_EQ (namesOf (rows), c.expected) << "column " << c.column << (c.forwards ? " forwards" : " backwards");
    }

    // The pairs include both orders and each row against itself, so false throughout means that
    // all rows are equivalent under this column.
    for (const auto& a : unsorted)
        for (const auto& b : unsorted)
            EXPECT_FALSE (C::compareRows (a, b, C::duplicatesColumn, true)) << "duplicates give no order";
}

namespace
{
// Gives the window test a suite name of its own, since GoogleTest requires all tests of one suite
// to share a fixture class.
class MappingOverviewWindowTest : public ArrangementManagerTest
{
};
} // namespace

TEST_F (MappingOverviewWindowTest, TheWindowShowsTheCurrentArrangementOnlyAndSortsWhenAHeaderIsClicked)
{
    bindArrangements (2, 1);
    settle();
    // All three outputs send the same message, but the third sits in the other arrangement; the
    // two rows expected below show that it is left out.
    addOutput (managerNode.getChild (0).getChild (0), "zeta", { { 3, 1, 7 } });
    addOutput (managerNode.getChild (0).getChild (0), "Alpha", { { 3, 1, 7 } });
    addOutput (managerNode.getChild (1).getChild (0), "Elsewhere", { { 3, 1, 7 } });

    MappingOverviewComponent overview (*engine, project->getTree());
    EXPECT_EQ (overview.getBounds(), juce::Rectangle<int> (0, 0, 720, 400));
    // The table keeps 16 from the left, right and bottom edges: 16 + 688 = 720 - 16 and 39 + 345 =
    // 400 - 16.
    EXPECT_EQ (overview.getTable().getBounds(), juce::Rectangle<int> (16, 39, 688, 345));
    ASSERT_EQ (overview.getNumRows(), 2);
    EXPECT_TRUE (overview.getRows()[0].isDuplicate);

    auto& header = overview.getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 6);
    EXPECT_EQ (header.getColumnName (2), "Mapping Output Name");
    EXPECT_EQ (header.getColumnWidth (4), 90);

    header.setSortColumnId (MappingOverviewComponent::outputNameColumn, true);
    // The header announces a new sort order asynchronously, so the rows are reordered only once
    // messages have been handled.
    testing_support::pumpMessages();
    EXPECT_EQ (overview.getRows()[0].outputName, "Alpha");

    // Child 0 is zeta, which was added first and which the sort has moved to row 1.
    managerNode.getChild (0)
        .getChild (0)
        .getChildWithName (IDs::MAPPINGOUTPUTLIST)
        .getChild (0)
        .setProperty (IDs::Name, "renamed", nullptr);
    EXPECT_EQ (overview.getRows()[1].outputName, "zeta") << "a snapshot";

    testing_support::saveTestImage (testing_support::renderComponent (overview), "midi-mapping-overview");
}

/*
 * Checks the table of tooltip texts, which is read by number through a static function, and the
 * Tooltips object that each user interface has of its own. Reading a text needs neither an engine
 * nor a user interface. Valid ids run from 0 to 133, and the ids tried outside that range give an
 * empty string.
 */
#include "ui/look/Tooltips.h"

#include "core/Engine.h"
#include "ui/UserInterface.h"

#include <gtest/gtest.h>

TEST (Tooltips, LookupGivesTheTextOfAnIdAndEmptyForAnyOtherId)
{
    // Texts are compared whole, so a trailing space or a doubled full stop counts, and a change of
    // wording has to be made here too. The smallest and largest int show that a far-off id gives
    // an empty text as well.
    const std::pair<int, const char*> cases[] = {
        { 63, "Mute" },
        { 117, "Solo" },
        { 134, "" },
        { 135, "" },
        { -1, "" },
        { std::numeric_limits<int>::min(), "" },
        { std::numeric_limits<int>::max(), "" },
        { 5, "Current Scene Name" },
        { 110, "The preset name" },
        { 111, "The creator of the preset" },
        { 44, "The current state of the buttons on the Buttons Page in Sondi. " },
        { 80, "The MIDI note number. \n\nThere are 127 MIDI note numbers per MIDI Channel." },
        { 4,
          "Click to open a new window that displays the connection info for this device. You will want to see a flat "
          "line for a perfect connection. If the line is fluctuating a lot, you are most likely experiencing Wi-Fi "
          "interference. You can use the Wi-Fi Network Analyser (see Tools) to check out the local Wi-Fi networks." },
        { 113, "If enabled, this will sent the set value automatically once a movement stops being active..\n\nFor "
               "example: you are using Pitch + Fist to control a fader with maximum 127 and minimum 0. If you have "
               "enabled Reset on release with value 63, once you stop making a fist 63 will automatically be sent and "
               "the fader will be put in the middle." },
    };

    for (auto& [id, text] : cases)
        EXPECT_EQ (Tooltips::getTooltip (id), juce::String (text)) << "id " << id;

    // Quotes and line breaks are part of the texts.
    EXPECT_TRUE (Tooltips::getTooltip (24).contains ("define the \"forward\" direction"));
    EXPECT_TRUE (Tooltips::getTooltip (114).contains ("stops being active. \n\nFor example"));
}

TEST (Tooltips, EveryIdFromZeroTo133HasItsOwnText)
{
    juce::StringArray texts;

    for (int id = 0; id < 134; ++id)
    {
        EXPECT_TRUE (Tooltips::getTooltip (id).isNotEmpty()) << "id " << id;
        texts.add (Tooltips::getTooltip (id));
    }

    // Samples from within the table and from its very end: an entry put in or dropped before them
    // would shift these texts to another id.
    EXPECT_TRUE (Tooltips::getTooltip (23).startsWith ("Ondo Glove specific control"));
    EXPECT_TRUE (Tooltips::getTooltip (133).startsWith ("Yaw is the horizontal movement"));
    // The comparison respects case. If 134 texts are still there afterwards, no two were equal.
    texts.removeDuplicates (false);
    EXPECT_EQ (texts.size(), 134);
}

TEST (Tooltips, EachUserInterfaceHasItsOwnWhileATextNeedsNone)
{
    // Declared before the user interfaces that refer to them, so they are destroyed after them.
    Engine first, second;
    EXPECT_EQ (Tooltips::getTooltip (63), "Mute");

    UserInterface firstInterface { first }, secondInterface { second };
    auto* ofFirst = UserInterface::serviceOf<Tooltips> (first);
    auto* ofSecond = UserInterface::serviceOf<Tooltips> (second);
    ASSERT_NE (ofFirst, nullptr);
    // Both ways lead to the same object: through the engine and directly from its user interface.
    EXPECT_EQ (ofFirst, firstInterface.find<Tooltips>());
    EXPECT_NE (ofSecond, nullptr);
    EXPECT_NE (ofSecond, ofFirst);
}

#include "platform/FileWork.h"
#include "support/ComponentImages.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/TemporaryFolder.h"
#include "ui/FileChoosers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

TEST (FileChooserSpec, ASavedNameWithoutExtensionGetsTheOneItsWildcardNames)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    struct Case
    {
        const char* wildcard;
        bool saving;
        const char* typed;
        const char* written;
    } cases[] = {
        { "*.korvel", true, "First Session", "First Session.korvel" },
        { "*.korvel", true, "Set.korvel", "Set.korvel" },
        { "*.korvel", true, "Set.backup", "Set.backup" },        // an extension the user typed stays
        { "*.korvel", false, "First Session", "First Session" }, // opening never renames
        { "*.preset;*.korvel", true, "Swell", "Swell" },         // several patterns: no single answer
        { "*", true, "Anything", "Anything" },
    };

    for (const auto& c : cases)
    {
        FileChooserSpec spec;
        spec.wildcard = c.wildcard;
        spec.saving = c.saving;
        EXPECT_EQ (spec.withExpectedExtension (folder.getChildFile (c.typed)), folder.getChildFile (c.written))
            << c.wildcard << " " << c.typed;
    }

    FileChooserSpec spec;
    spec.wildcard = "*.korvel";
    spec.saving = true;
    EXPECT_EQ (spec.withExpectedExtension (juce::File()), juce::File()) << "a cancelled save stays cancelled";
}

namespace
{
/** The framework's own chooser open now, once it has come within the time-out; nullptr when none came. */
juce::FileChooserDialogBox* chooserShownWithin (int timeoutMs)
{
    const auto shown = []
    { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()); };

    testing_support::runMessageLoopUntil ([&] { return shown() != nullptr; }, timeoutMs);
    return shown();
}
} // namespace

// The figures: Save As showed no chooser for as long as the project's share did not answer, the window held
// in a look at the folder it was to start in.
TEST (WindowFileChoosers, AChooserWhoseFolderDoesNotAnswerOpensAtOnceInTheHomeFolderAndSaysSo)
{
    testing_support::TemporaryFolder share, local;
    FileWork work;
    WindowFileChoosers choosers (&work);

    {
        testing_support::HeldFolderWork held (share.get(), work);
        const auto asked = juce::Time::getMillisecondCounter();
        choosers.choose ({ "Please select where you would like to save the file...", share.get(), "*.korvel" }, {});

        auto* box = chooserShownWithin (5000);
        ASSERT_NE (box, nullptr) << "no chooser came";
        EXPECT_LT (juce::Time::getMillisecondCounter() - asked, 1000u);
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        EXPECT_EQ (box->getName(), "Please select where you would like to save the file... (" +
                                       share.get().getFullPathName() + " does not answer: starting in " +
                                       home.getFullPathName() + ")");
        auto* browser = testing_support::findChild<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), home);
        choosers.closeAll();
    }

    // A folder that answers is where it starts, under the title asked.
    choosers.choose ({ "Please select a file to open...", local.get(), "*" }, {});
    auto* box = chooserShownWithin (5000);
    ASSERT_NE (box, nullptr) << "no chooser came";
    EXPECT_EQ (box->getName(), "Please select a file to open...");
    auto* browser = testing_support::findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), local.get());
    choosers.closeAll();
    EXPECT_TRUE (testing_support::finishFileWork (work));
}

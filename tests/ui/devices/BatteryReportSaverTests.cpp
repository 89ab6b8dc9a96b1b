#include "core/UnsavedWork.h"
#include "platform/UserFolders.h"
#include "support/EngineTest.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/TestGlove.h"
#include "ui/devices/BatteryReportSaver.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
class BatteryReportSaverTest : public EngineTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<FileChoosers> (&choosers); }

    void SetUp() override
    {
        EngineTest::SetUp();
        TestGlove::registerKinds (engine->devices());
        glove = std::dynamic_pointer_cast<TestGlove> (manager().addNewDevice (TestGlove::type.toString(), 0));
        ASSERT_NE (glove, nullptr);
        saver.emplace (*engine);
        provideToEngine<BatteryReport::Writer> (*saver);
    }

    void TearDown() override
    {
        // The reports' tables and pages stay in the run's temporary folder until the program ends, as for the
        // user; each test ends as the program would.
        UserFolders::deleteTemporaryFilesFolder();

        glove = nullptr;
        drainDeviceThread();
        EngineTest::TearDown();
    }

    /** Where the program wrote one asked report's table or page (the only one of its name), or nothing. */
    static juce::File temporaryFile (const FileChooserSpec& asked, const char* extension)
    {
        const auto name = asked.initialLocation.getFileNameWithoutExtension() + extension;
        const auto found = UserFolders::getTemporaryFilesFolder().findChildFiles (juce::File::findFiles, true, name);
        return found.size() == 1 ? found[0] : juce::File();
    }

    std::shared_ptr<TestGlove> glove;
    /** Runs the file work started (an archive's write) until it and its answer are done. */
    void finishFiles() { ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork())); }

    std::optional<BatteryReportSaver> saver; // made with the test's engine
    ScriptedFileChoosers choosers;
    testing_support::TemporaryFolder folder;
};
} // namespace

TEST_F (BatteryReportSaverTest, SavingAsksWhereAndWritesTheArchiveThereOrNothingOnCancel)
{
    glove->getBatteryReport().addSample ({ { 60.0f, 61.0f, 3.98f, 125.0f, false }, 1709647629000 });

    choosers.answerWith = juce::File();
    glove->saveBatteryReport();
    finishFiles();
    ASSERT_EQ (choosers.asked.size(), 1u);

    const auto& asked = choosers.asked[0];
    EXPECT_EQ (asked.title, "Where would you like to save the file?");
    EXPECT_EQ (asked.wildcard, "*.zip");
    EXPECT_TRUE (asked.saving);
    EXPECT_TRUE (asked.warnAboutOverwriting);
    EXPECT_EQ (asked.initialLocation.getParentDirectory(), // the home without it: the chooser looks
               juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
    EXPECT_TRUE (asked.initialLocation.getFileName().startsWith ("battery report ["));
    EXPECT_TRUE (asked.initialLocation.hasFileExtension ("zip"));

    // The table and the page are written before the question; a cancel leaves no archive anywhere.
    const auto html = temporaryFile (asked, ".html");
    EXPECT_TRUE (html.existsAsFile());
    EXPECT_TRUE (temporaryFile (asked, ".csv").existsAsFile());
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // The current chart is drawn in the theme's accent.
    const auto accent = getColourForId (ColourIds::accent);
    EXPECT_TRUE (html.loadFileAsString().contains ("borderColor: \"rgb(" + juce::String (accent.getRed()) + ", " +
                                                   juce::String (accent.getGreen()) + ", " +
                                                   juce::String (accent.getBlue()) + ")\""));

    // Written by the chosen folder's worker: one whose disk does not answer holds up no window.
    const auto target = folder.get().getChildFile ("report.zip");
    choosers.answerWith = target;
    testing_support::HeldFolderWork held (folder.get(), engine->getUnsavedWork().getFileWork());
    glove->saveBatteryReport();
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    EXPECT_FALSE (target.exists());
    held.release();
    finishFiles();
    ASSERT_EQ (choosers.asked.size(), 2u);

    juce::ZipFile zip (target);
    ASSERT_EQ (zip.getNumEntries(), 2);
    const auto secondBase = choosers.asked[1].initialLocation.getFileNameWithoutExtension();
    EXPECT_EQ (zip.getEntry (0)->filename, secondBase + ".html");
    EXPECT_EQ (zip.getEntry (1)->filename, secondBase + ".csv");
}

TEST_F (BatteryReportSaverTest, AFreshHomeWithoutADesktopIsProposedItselfAndTheSaveThereSucceeds)
{
    ScriptedAlerts alerts { *engine };
    glove->getBatteryReport().addSample ({ { 60.0f, 61.0f, 3.98f, 125.0f, false }, 1709647629000 });

    const juce::String previousHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    const juce::ScopeGuard homeAgain { [&] { setenv ("HOME", previousHome.toRawUTF8(), 1); } };
    testing_support::TemporaryFolder home;

    for (const bool withDesktop : { false, true })
    {
        SCOPED_TRACE (withDesktop);
        setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);

        if (withDesktop)
        {
            ASSERT_TRUE (home.get().getChildFile ("Desktop").createDirectory());
        }

        // The user takes the place the program's chooser offers once it has looked at the one proposed.
        choosers.answerWith = juce::File();
        glove->saveBatteryReport();
        finishFiles();
        ASSERT_FALSE (choosers.asked.empty());
        const auto proposed = WindowFileChoosers::startOf (choosers.asked.back().initialLocation);
        EXPECT_EQ (proposed.getParentDirectory(), withDesktop ? home.get().getChildFile ("Desktop") : home.get());

        choosers.answerWith = proposed;
        glove->saveBatteryReport();
        finishFiles();
        EXPECT_TRUE (proposed.existsAsFile()) << proposed.getFullPathName();
        EXPECT_TRUE (alerts.shown.empty());
    }
}

TEST_F (BatteryReportSaverTest, AnArchiveThatCannotBeWrittenIsToldToTheUser)
{
    ScriptedAlerts alerts { *engine };
    alerts.answerWith = 0;
    glove->getBatteryReport().addSample ({ { 60.0f, 61.0f, 3.98f, 125.0f, false }, 1709647629000 });

    // A folder that is a file: the archive cannot be made inside it.
    const auto notAFolder = folder.get().getChildFile ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("kept"));
    choosers.answerWith = notAFolder.getChildFile ("report.zip");
    glove->saveBatteryReport();
    finishFiles();

    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Battery Report");
    EXPECT_EQ (alerts.shown[0].icon, AlertSpec::Icon::warning);
    EXPECT_TRUE (alerts.shown[0].message.contains (choosers.answerWith->getFullPathName() +
                                                   "\": a file stands where its folder should be"))
        << alerts.shown[0].message;
    EXPECT_EQ (notAFolder.loadFileAsString(), "kept");

    // Where it can be written, nothing is said.
    choosers.answerWith = folder.get().getChildFile ("report.zip");
    glove->saveBatteryReport();
    finishFiles();
    EXPECT_EQ (alerts.shown.size(), 1u);
    EXPECT_TRUE (choosers.answerWith->existsAsFile());
}

TEST_F (BatteryReportSaverTest, TwoReportsMadeInTheSameSecondEachKeepTheirOwnTable)
{
    // Both are asked for before either is answered, as with two gloves' reports, or two programs', at once.
    glove->getBatteryReport().addSample ({ { 60.0f, 61.0f, 3.98f, 125.0f, false }, 1709647629000 });
    glove->saveBatteryReport();
    glove->getBatteryReport().addSample ({ { 59.0f, 60.0f, 3.97f, 124.0f, false }, 1709647689000 });
    glove->saveBatteryReport();
    finishFiles();
    ASSERT_EQ (choosers.asked.size(), 2u);

    const auto first = folder.get().getChildFile ("first.zip"), second = folder.get().getChildFile ("second.zip");
    ASSERT_TRUE (choosers.answer (first));
    ASSERT_TRUE (choosers.answer (second));
    finishFiles();

    const auto tableRows = [] (const juce::File& archive)
    {
        juce::ZipFile zip (archive);
        std::unique_ptr<juce::InputStream> in (zip.getNumEntries() == 2 ? zip.createStreamForEntry (1) : nullptr);
        return in != nullptr ? juce::StringArray::fromLines (in->readEntireStreamAsString().trim()).size() : 0;
    };

    EXPECT_EQ (tableRows (first), 2); // the heading and the one sample there was
    EXPECT_EQ (tableRows (second), 3);
}

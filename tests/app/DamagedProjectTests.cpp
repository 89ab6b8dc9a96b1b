#include "app/ApplicationTest.h"
#include "devices/DeviceIDs.h"
#include "model/ProjectFiles.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"
#include "ui/ProjectFileDialogs.h"

#include <optional>

namespace
{
/** The damaged project files that the fuzz target replays too. */
juce::File damagedProjectFolder()
{
    return juce::File (KORVEL_TEST_DATA_DIR).getSiblingFile ("fuzz").getChildFile ("corpus").getChildFile ("project");
}

class DamagedProjectTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
        engineOptions.clock = &clock;
        start();
        alerts.emplace (*app->getEngine());
    }

    void TearDown() override
    {
        alerts.reset();
        ApplicationTest::TearDown();
    }

    /** Opens a copy of the damaged file over a project of the user's own; returns the copy. */
    juce::File openCopyOf (const juce::File& damaged)
    {
        auto own = Project::createEmptyProjectTree();
        own.setProperty (IDs::PerformMode, true, nullptr);
        const auto ownFile = folder.getChildFile ("Own.korvel");
        EXPECT_TRUE (writeValueTreeToXmlFile (own, ownFile));
        alerts->answerWith = 1; // "Don't Save": the project the last file opened as goes
        app->openProjectFile (ownFile);
        waitForFileWork();
        alerts->answerWith.reset();
        alerts->shown.clear();

        const auto copy = folder.getChildFile (damaged.getFileName());
        EXPECT_TRUE (damaged.copyFileTo (copy));
        app->openProjectFile (copy);
        waitForFileWork();
        settle();
        return copy;
    }

    /** Runs what the program does a moment after it was asked, as it would once its window is up. */
    void settle()
    {
        testing_support::pumpMessages();
        clock.advance (1);
        testing_support::pumpMessages();
    }

    ManualClock clock; // made before the program, which runs on it, and gone after it has stopped
    std::optional<ScriptedAlerts> alerts;
    testing_support::TemporaryFolder folder;
};
} // namespace

TEST_F (DamagedProjectTest, EveryDamagedFileOpensOrSaysItCannotAndNothingIsLost)
{
    const auto files = damagedProjectFolder().findChildFiles (juce::File::findFiles, false, "*.korvel");
    ASSERT_GE (files.size(), 10);

    for (auto& damaged : files)
    {
        SCOPED_TRACE (damaged.getFileName().toStdString());
        const auto copy = openCopyOf (damaged);
        auto& root = app->getProjectTree();

        // The file itself is never rewritten by opening it.
        EXPECT_TRUE (copy.hasIdenticalContentTo (damaged));
        ASSERT_NE (app->getMainWindow(), nullptr);
        ASSERT_NE (app->getMainWindow()->getMainComponent(), nullptr);
        EXPECT_EQ (root.getType(), IDs::KORVEL);
        EXPECT_EQ (root[IDs::version].toString(), "2.0.5");

        const bool refused = ! alerts->shown.empty() && alerts->shown.front().title == "Project Load Error";

        if (refused)
        {
            // The user's own project stays open, untouched.
            EXPECT_TRUE ((bool) root[IDs::PerformMode]);
            EXPECT_EQ (app->getProject().getFile().getFileName(), "Own.korvel");
            // It names the file and says why, whatever the damage.
            const auto& message = alerts->shown.front().message;
            const auto start = "Korvel could not open \"" + copy.getFullPathName() + "\": ";
            EXPECT_TRUE (message.startsWith (start) && message.endsWith (".") && message.length() > start.length() + 1)
                << message;
        }
        else if (app->getProject().hasFile())
        {
            EXPECT_EQ (app->getProject().getFile(), copy);
        }
    }
}

TEST_F (DamagedProjectTest, EachKindOfDamageEndsAsItShould)
{
    struct Case
    {
        const char* file;
        bool refused, keepsFile;
        int alerts;
    };

    for (auto c :
         { Case { "truncated-half.korvel", true, false, 1 }, Case { "empty.korvel", true, false, 1 },
           Case { "not-xml.korvel", true, false, 1 },
           // Nested deeper than any reader may follow: refused before one recurses.
           Case { "nested-beyond-the-stack.korvel", true, false, 1 },
           // A byte that is not UTF-8 in a value: read as U+FFFD, it is a project still, and the user is told.
           Case { "windows-text-in-tag.korvel", false, true, 1 },
           // As the fuzzer found it: broken UTF-8 too, but also a value out of quotes and unclosed tags.
           Case { "invalid-utf8-in-tag.korvel", true, false, 1 },
           // Not a project: refused, whichever way it is opened, and the user's project stays.
           Case { "wrong-root-arrangement.korvel", true, false, 1 },
           Case { "cords-to-missing-nodes.korvel", false, true, 0 },
           Case { "huge-attributes.korvel", false, true, 2 }, // far-future version: a question; unknown kinds: a notice
           Case { "old-form-shared-ids.korvel", false, true, 2 } })
    {
        SCOPED_TRACE (c.file);
        openCopyOf (damagedProjectFolder().getChildFile (c.file));

        EXPECT_EQ ((int) alerts->shown.size(), c.alerts);
        EXPECT_EQ (! alerts->shown.empty() && alerts->shown.front().title == "Project Load Error", c.refused);

        if (! c.refused)
        {
            EXPECT_EQ (app->getProject().hasFile(), c.keepsFile);
            EXPECT_FALSE ((bool) app->getProjectTree()[IDs::PerformMode]);
        }
    }

    // The oldest form came out in the current one, and says that it must be saved to stay so.
    const auto devices = app->getProjectTree().getChildWithName (IDs::DEVICEMANGER);
    ASSERT_EQ (devices.getNumChildren(), 2);
    EXPECT_EQ (devices.getChild (0)[IDs::DeviceType].toString(), "OndoGloveV2Device");
    EXPECT_EQ (devices.getChild (1)[IDs::DeviceType].toString(), "OndoGloveV2Device");
    EXPECT_EQ (alerts->shown[0].title, "Project Contains Unsupported Glove");
    EXPECT_FALSE (app->getProject().isSaved());
    EXPECT_TRUE (app->getMainWindow()->getName().endsWith (" *"));
}

TEST_F (DamagedProjectTest, AByteThatIsNotUtf8CostsOnlyItselfAndTheUserIsToldOnceNamingTheFile)
{
    // A scene's description edited in an editor set to Latin-1, which left the one byte 0xFF among text in several
    // scripts.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KORVEL version=\"2.0.5\" GlobalMute=\"0\" "
        "PerformMode=\"0\"><ARRANGEMENTMANAGER CurrentArrangement=\"0\"><ARRANGEMENT Name=\"A\" NumScenes=\"1\" "
        "CurrentScene=\"0\"><SCENE Title=\"Sc\xc3\xa8ne \xe4\xb8\xad\xe6\x96\x87\" IsGlobal=\"0\" "
        "IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\" Description=\"Notes \xff \xf0\x9f\x98\x80 d\xc3\xa9j\xc3\xa0\" "
        "Colour=\"\"></SCENE></ARRANGEMENT></ARRANGEMENTMANAGER><DEVICEMANGER></DEVICEMANGER></KORVEL>\n";
    const auto file = folder.getChildFile (juce::String::fromUTF8 ("Sc\xc3\xa8ne.korvel"));
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    const auto title = juce::String::fromUTF8 ("Sc\xc3\xa8ne \xe4\xb8\xad\xe6\x96\x87");
    const auto description = juce::String::fromUTF8 ("Notes \xef\xbf\xbd \xf0\x9f\x98\x80 d\xc3\xa9j\xc3\xa0");
    const auto scene = [this]
    {
        return app->getProjectTree()
            .getChildWithName (IDs::ARRANGEMENTMANAGER)
            .getChildWithName (IDs::ARRANGEMENT)
            .getChildWithName (IDs::SCENE);
    };

    app->openProjectFile (file);
    waitForFileWork();
    settle();

    EXPECT_EQ (scene()[IDs::Title].toString(), title);
    EXPECT_EQ (scene()[IDs::Description].toString(), description);
    EXPECT_EQ (app->getProject().getFile(), file);
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "File Not Read Whole");
    EXPECT_TRUE (alerts->shown[0].message.contains (file.getFullPathName())) << alerts->shown[0].message;
    EXPECT_TRUE (alerts->shown[0].message.contains ("1 byte")) << alerts->shown[0].message;

    // Opening never rewrites the file.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes, juce::MemoryBlock (text.data(), text.size()));

    // Saved, the file holds the text as read: it opens whole, and nothing more is said.
    bool saved = false;
    ProjectFileDialogs::saveProject (engine(), [&saved] (bool ok) { saved = ok; });
    waitForFileWork();
    ASSERT_TRUE (saved);
    alerts->shown.clear();
    app->openProjectFile (file);
    waitForFileWork();
    settle();

    EXPECT_TRUE (alerts->shown.empty());
    EXPECT_EQ (scene()[IDs::Title].toString(), title);
    EXPECT_EQ (scene()[IDs::Description].toString(), description);
}

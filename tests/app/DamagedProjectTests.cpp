#include "app/ApplicationTest.h"
#include "devices/DeviceIDs.h"
#include "model/ProjectFiles.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"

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
        app->openProjectFile (ownFile);
        alerts->shown.clear();

        const auto copy = folder.getChildFile (damaged.getFileName());
        EXPECT_TRUE (damaged.copyFileTo (copy));
        app->openProjectFile (copy);
        testing_support::pumpMessages();
        return copy;
    }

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
            EXPECT_EQ (alerts->shown.front().message, "This project could not be read by Korvel");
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
           // Broken UTF-8 inside a tag: read as text of the Windows code page, it is a project still.
           Case { "windows-text-in-tag.korvel", false, true, 0 },
           // As the fuzzer found it: broken UTF-8 too, but also a value out of quotes and unclosed tags.
           Case { "invalid-utf8-in-tag.korvel", true, false, 1 },
           // Not a project: an empty project that can never be saved over the file.
           Case { "wrong-root-arrangement.korvel", false, false, 0 },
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

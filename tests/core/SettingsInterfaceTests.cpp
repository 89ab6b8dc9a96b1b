/*
 * Checks a settings store against a real file in a temporary folder: what it tells listeners, when
 * it saves, how it reads damaged files, and what it does when the disk refuses or hangs. Time and
 * disk work are under the tests' control: a clock moved by hand starts delayed saves, a worker
 * does the file work, and pumping the message loop delivers the answers. A test therefore moves
 * the clock, waits for the worker, pumps, and then reads the file anew, past the store. Destroying
 * a store writes its pending changes, which many tests use as their save.
 */
#include "core/ModelIDs.h"
#include "core/SettingsInterface.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/NestedXml.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedSmallDisk.h"
#include "support/TemporaryUserFolders.h"
#include "support/WithoutFileModeOverride.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Several checks spell the same names out as text, so a constant changed here alone makes them
// fail.
const juce::Identifier themeKey { "UITheme" }, listKey { "OscDestinationList" }, fontKey { "SceneNotesFontSize" };

// Keeps each notification as the text "key=value", so one array comparison checks the number,
// order and content of the calls. Values lose their type on the way: the number 1 and the text "1"
// both give "UITheme=1".
struct SettingsRecorder : ondo::SettingsInterface::Listener
{
    void settingChanged (const juce::Identifier& key, const juce::var& value) override
    {
        calls.add (key.toString() + "=" + value.toString());
    }

    juce::StringArray calls;
};

class SettingsInterfaceTest : public ::testing::Test
{
protected:
    // Where the store is expected to put its file, given the names that open() passes. The path is
    // worked out here and not asked of the store, so a store that wrote elsewhere would fail the
    // checks.
    juce::File file() const { return folders.getRoot().getChildFile ("Test/Test.settings"); }
    // Stores opened in one test share the clock, the worker and the file. In "settings = open()"
    // the new store reads the file before the old one is destroyed, so changes still pending in
    // the old one would be missed and written afterwards; wait with written() or reset the pointer
    // first.
    std::unique_ptr<ondo::SettingsInterface> open (int readWaitMs = ondo::SettingsInterface::readWaitMs)
    {
        return std::make_unique<ondo::SettingsInterface> (clock, work, "Test", "settings", "Test", readWaitMs);
    }

    /** Waits for the store's writes to end and their answers to come; whether the file holds every change. */
    static bool written (const ondo::SettingsInterface& settings)
    {
        // Taken before the messages are pumped: a callback run by the pump may change values and
        // ask for another save, which this result does not cover. Answers come through the message
        // loop once the worker is done, so pumping first could miss them.
        const auto all = settings.waitForWrites (testing_support::scaledTimeout (30000));
        testing_support::pumpMessages();
        return all;
    }

    /** Moves the clock on, and waits for the save it may start. */
    void advance (const ondo::SettingsInterface& settings, int ms)
    {
        // Moving the clock can start a save, but the write runs on the worker in real time, so
        // looking at the file straight after clock.advance() would be a race. The result of the
        // wait is dropped; tests that need it call written() themselves.
        clock.advance (ms);
        written (settings);
    }

    // Parses the file on each call, so it shows what was saved and not what the store holds in
    // memory. A missing or broken file, or a key that is not in it, gives "<missing>"; a value
    // stored as a child element has no val attribute and gives an empty string.
    juce::String storedValue (const juce::String& key) const
    {
        if (auto doc = juce::parseXML (file()))
            for (auto* e : doc->getChildWithTagNameIterator ("VALUE"))
                if (e->getStringAttribute ("name") == key)
                    return e->getStringAttribute ("val");

        return "<missing>";
    }

    // Members are destroyed in reverse order, so the worker ends first, while the temporary folder
    // and the clock still exist.
    ManualClock clock;
    TemporaryUserFolders folders;
    FileWork work; // the store's worker, which outlives it
};
} // namespace

// The save delay is 3000 ms, so the first change at 0 is due at 3000; the repeat at 2000 would
// push that to 5000 if it counted as a change. The steps of 999 and 1 ms pin the moment: no file
// at 2999, the file at 3000.
TEST_F (SettingsInterfaceTest, SetValueTellsEveryListenerOnceEvenWithoutChangeAndSavesAfterTheLastChange)
{
    auto settings = open();
    SettingsRecorder a, b;
    settings->addListener (&a);
    settings->addListener (&b);

    settings->setValue (themeKey, 1);
    clock.advance (2000);
    settings->setValue (themeKey, 1);
    // Checked without pumping messages, so listeners have to be called from within setValue
    // itself.
    EXPECT_EQ (a.calls, juce::StringArray ({ "UITheme=1", "UITheme=1" }));
    EXPECT_EQ (b.calls, a.calls);

    // The unchanged second value does not restart the delay.
    advance (*settings, 999);
    EXPECT_FALSE (file().exists());
    advance (*settings, 1);
    EXPECT_EQ (storedValue ("UITheme"), "1");

    // No save is pending here, so a full new delay starts: the old value is still in the file
    // after 2999 ms, and the new one is there after 3000.
    settings->setValue (themeKey, 0);
    advance (*settings, 2999);
    EXPECT_EQ (storedValue ("UITheme"), "1");
    advance (*settings, 1);
    EXPECT_EQ (storedValue ("UITheme"), "0");

    settings->removeListener (&b);
    settings->setValue (fontKey, 18);
    // b heard 1, 1 and 0 before it was removed; a also heard the 18, which makes four.
    EXPECT_EQ (b.calls.size(), 3);
    EXPECT_EQ (a.calls.size(), 4);
}

TEST_F (SettingsInterfaceTest, PendingChangesAreWrittenWhenTheStoreIsDestroyed)
{
    // The temporary store lives until the end of this statement, so its destructor has run before
    // the next line reads the file. The clock does not move in this test, so a delayed save cannot
    // be what wrote it.
    open()->setValue (themeKey, 1);
    EXPECT_EQ (storedValue ("UITheme"), "1");
}

TEST_F (SettingsInterfaceTest, ASettingsFileThatIsALinkStaysOneAndTheFileItNamesKeepsItsMode)
{
    // Kept in a folder of its own elsewhere, private to the user; the settings folder holds a link to it.
    const auto real = folders.getRoot().getChildFile ("Elsewhere/Real.settings");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (file().getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText ("<PROPERTIES><VALUE name=\"UITheme\" val=\"1\"/></PROPERTIES>"));
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0600), 0);
    // A relative target is resolved from the folder that holds the link, so ".." leads from Test
    // to the root that also holds Elsewhere.
    ASSERT_EQ (::symlink ("../Elsewhere/Real.settings", file().getFullPathName().toRawUTF8()), 0);

    auto settings = open();
    EXPECT_EQ (settings->getPropertiesFile().getIntValue (themeKey.toString()), 1);
    settings->setValue (themeKey, 0);
    advance (*settings, 3000);

    // A save that renamed a new file onto this path would replace the link and leave the real file
    // with its old value.
    EXPECT_TRUE (file().isSymbolicLink()) << "the link was replaced by a file";
    EXPECT_EQ (storedValue ("UITheme"), "0");
    struct stat info = {};
    // stat follows the link, so this is the mode of the real file. The mask 07777 drops the file
    // type bits and keeps the permissions; a file created anew would usually get a wider mode,
    // such as 0644.
    ASSERT_EQ (::stat (real.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0600u);
}

TEST_F (SettingsInterfaceTest, DefaultsFillOnlyMissingKeysAndALaterDefaultReplacesAnEarlierOne)
{
    {
        // Leaving this block destroys the store and writes 18, so the next store finds a font size
        // in the file but no theme.
        auto settings = open();
        settings->setValue (fontKey, 18);
    }

    auto settings = open();
    settings->addDefault (themeKey, 0);
    settings->addDefault (fontKey, 14);
    settings->addDefault (themeKey, 1);
    settings->applyDefaults();

    EXPECT_EQ (settings->getPropertiesFile().getIntValue ("SceneNotesFontSize"), 18);
    EXPECT_EQ (settings->getPropertiesFile().getIntValue ("UITheme"), 1);
    // The defaults go into the stored values themselves and are not just a fallback, so both keys
    // are listed. The comparison minds the order: the key read from the file comes first, the
    // added one after it.
    EXPECT_EQ (settings->getPropertiesFile().getAllProperties().getAllKeys(),
               juce::StringArray ({ "SceneNotesFontSize", "UITheme" }));
}

TEST_F (SettingsInterfaceTest, TreesAreStoredAsXmlElementsAndReadBackWithoutTellingListeners)
{
    juce::ValueTree list ("OSCDESTINATIONS");
    juce::ValueTree destination ("DESTINATION");
    destination.setProperty ("Name", "Lights", nullptr).setProperty ("Port", 9000, nullptr);
    list.appendChild (destination, nullptr);

    {
        auto settings = open();
        SettingsRecorder recorder;
        settings->addListener (&recorder);
        settings->setXmlValue (listKey, list);
        EXPECT_TRUE (recorder.calls.isEmpty());

        // In memory the tree is held as XML text with its declaration, so code that reads the
        // property directly gets a whole document.
        const auto text = settings->getPropertiesFile().getValue ("OscDestinationList");
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        EXPECT_TRUE (settings->getXmlValue (listKey).isEquivalentTo (list));
    }

    // In the file the tree is a child element of its VALUE, not an attribute.
    auto doc = juce::parseXML (file());
    ASSERT_NE (doc, nullptr);
    auto* value = doc->getChildByAttribute ("name", "OscDestinationList");
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->hasAttribute ("val"));
    ASSERT_NE (value->getChildByName ("OSCDESTINATIONS"), nullptr);

    auto settings = open();
    auto readBack = settings->getXmlValue (listKey);
    EXPECT_EQ (readBack.getChild (0).getProperty ("Name").toString(), "Lights");
    // XML keeps no types, so the port comes back as the text "9000"; the cast turns it into a
    // number for the comparison.
    EXPECT_EQ ((int) readBack.getChild (0).getProperty ("Port"), 9000);
}

TEST_F (SettingsInterfaceTest, InvalidEmptyOrBrokenXmlTextGivesAnInvalidTree)
{
    auto settings = open();
    // An invalid tree is stored as an empty text and the key stays: the fallback "x" on the next
    // line would come back if the key were absent.
    settings->setXmlValue (listKey, {});
    EXPECT_EQ (settings->getPropertiesFile().getValue ("OscDestinationList", "x"), "");
    EXPECT_FALSE (settings->getXmlValue (listKey).isValid());

    // Put straight into the properties, since setXmlValue takes a tree and cannot be handed text
    // that breaks off.
    settings->getPropertiesFile().setValue ("OscDestinationList", "<LIST><unclosed");
    EXPECT_FALSE (settings->getXmlValue (listKey).isValid());
    EXPECT_FALSE (settings->getXmlValue ("NeverSet").isValid());
}

TEST_F (SettingsInterfaceTest, UserInterfaceScaleIsOneWhenAbsent)
{
    auto settings = open();
    EXPECT_EQ (settings->getUserInterfaceScale(), 1.0f);
    // 1.25 has an exact float form, so the exact comparison holds; sizes such as 0.7 have none,
    // and the next test uses a tolerance.
    settings->setValue (IDs::UserInterfaceScale, 1.25);
    EXPECT_EQ (settings->getUserInterfaceScale(), 1.25f);
}

// A scale out of range falls back to 1 and is not moved to the nearest limit: 0.69 gives 1, not
// 0.7, and 1.31 gives 1, not 1.3. The row 0.6999995 is a limit that lost a little in rounding: it
// is accepted, and lies 0.0000005 from 0.7, within the tolerance of 0.000001 below.
TEST_F (SettingsInterfaceTest, UserInterfaceScaleOutsideTheMenusSizesOrNotANumberIsOne)
{
    // The menu offers 70 % to 130 %; 32 crashed every start (a window image of 39,680 x 23,680 pixels), 16 took
    // 875 MB, and 0, a negative value, nan or 1e30 gave a window of 1 x 1 pixel.
    const struct
    {
        const char* stored;
        float scale;
    } cases[] = {
        { "0.7", 0.7f }, { "1.3", 1.3f },  { "0.9", 0.9f },   { "1.05", 1.05f }, { "0.6999995", 0.7f }, { "32", 1.0f },
        { "16", 1.0f },  { "1.31", 1.0f }, { "0.69", 1.0f },  { "0", 1.0f },     { "-1.0", 1.0f },      { "nan", 1.0f },
        { "inf", 1.0f }, { "1e30", 1.0f }, { "-1e30", 1.0f }, { "many", 1.0f },
    };

    auto settings = open();

    for (const auto& c : cases)
    {
        // Set as text, the form a value has in the file, which also allows entries such as "many"
        // that are no number.
        settings->getPropertiesFile().setValue (IDs::UserInterfaceScale.toString(), c.stored);
        // A result of nan would fail here too, as no comparison with nan is true.
        EXPECT_NEAR (settings->getUserInterfaceScale(), c.scale, 1.0e-6f) << c.stored;
    }
}

// Each case writes a damaged file, opens a store and checks the notice, the values kept, the copy
// beside the file and the rewritten file. A second store then has to read the rewritten file
// without a notice.
TEST_F (SettingsInterfaceTest, AValueThatCannotBeReadCostsItselfAloneAndTheFileAsItWasIsKeptBeside)
{
    const auto deep = testing_support::nestedXml ("SIDEBAR", "", 100000);
    // Drops whatever nestedXml puts before the first element; an XML declaration, for one, may not
    // stand in the middle of a document.
    const auto deepElement = deep.substr (deep.find ("<SIDEBAR"));
    const std::string good = "<VALUE name=\"AgreedToEULA\" val=\"1\"/>\n"
                             "<VALUE name=\"OscDestinationList\"><OSCDESTINATIONS><DESTINATION Name=\"Lights\" "
                             "Port=\"9000\"/></OSCDESTINATIONS></VALUE>\n";
    // The line break between the two paths is written as &#10; because a raw line break in an
    // attribute is read as a space under the XML rules. The last check in the loop expects a real
    // line break back.
    const std::string after = "<VALUE name=\"RecentFiles\" val=\"/a.korvel&#10;/b.korvel\"/>\n";
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";

    const struct
    {
        std::string text;
        // In the order of the file, since the comparison with the store's keys minds the order.
        juce::StringArray kept;
        // Here $ stands for the path of the settings file and $$ for that of the copy beside it.
        const char* notice;
    } cases[] = {
        // A value nested too deep among others: those before and after it are kept.
        { header + good + "<VALUE name=\"SidebarState\">" + deepElement + "</VALUE>\n" + after + "</PROPERTIES>\n",
          { "AgreedToEULA", "OscDestinationList", "RecentFiles" },
          "Part of the settings file $ could not be read (its elements are nested more than 512 deep). The settings "
          "that could be read are kept; these are back at their defaults: SidebarState. The file as it was is kept "
          "as $$." },
        // Cut short while written: what came before the cut is kept.
        { header + good + "<VALUE name=\"RecentFiles\" val=\"/a.ko",
          { "AgreedToEULA", "OscDestinationList" },
          "Part of the settings file $ could not be read (a value of <VALUE> is not closed). The settings that could "
          "be read are kept; these are back at their defaults: RecentFiles. The file as it was is kept as $$." },
        // Cut in a value's name: nothing names it.
        { header + good + "<VALUE name=\"Rece",
          { "AgreedToEULA", "OscDestinationList" },
          "Part of the settings file $ could not be read (a value of <VALUE> is not closed). The settings that could "
          "be read are kept. The file as it was is kept as $$." },
        // Nothing to keep.
        { "this is not a settings file",
          {},
          "The settings file $ could not be read (it holds no element), so Korvel starts with its default settings. "
          "The file as it was is kept as $$." },
        { "<KORVEL version=\"2.0.5\"/>",
          {},
          "The settings file $ could not be read (it holds something else than settings), so Korvel starts with its "
          "default settings. The file as it was is kept as $$." },
    };

    const auto copy = file().getSiblingFile ("Test (unreadable).settings");

    for (const auto& c : cases)
    {
        // Removes the file and the copy of the round before, whose store ended with the loop body.
        // A leftover copy would upset the count of files further down.
        file().getParentDirectory().deleteRecursively();
        file().getParentDirectory().createDirectory();
        // Written as raw bytes, because replaceWithText turns line breaks into \r\n by default and
        // the copy is compared byte for byte.
        ASSERT_TRUE (file().replaceWithData (c.text.data(), c.text.size()));

        testing::internal::CaptureStderr();
        auto settings = open();
        // The clock is not moved: the kept values are saved without the usual delay, so waiting
        // for the worker is enough before the files are looked at.
        ASSERT_TRUE (written (*settings));
        const auto report = testing::internal::GetCapturedStderr();

        const auto expectedNotice =
            juce::String (c.notice).replace ("$$", copy.getFullPathName()).replace ("$", file().getFullPathName());
        EXPECT_EQ (settings->getReadNotice(), expectedNotice) << c.text.substr (0, 200);
        EXPECT_NE (report.find (expectedNotice.toStdString()), std::string::npos) << report;
        EXPECT_EQ (settings->getPropertiesFile().getAllProperties().getAllKeys(), c.kept) << c.text.substr (0, 200);

        // The file as it was, byte for byte, beside the one written at once with what was read.
        juce::MemoryBlock kept;
        ASSERT_TRUE (copy.loadFileAsData (kept));
        EXPECT_EQ (kept, juce::MemoryBlock (c.text.data(), c.text.size()));
        const auto rewritten = juce::parseXML (file());
        ASSERT_NE (rewritten, nullptr);
        // Each kept value is one VALUE element under the root, so where nothing could be read the
        // new file still parses but has no children.
        EXPECT_EQ (rewritten->getNumChildElements(), c.kept.size());

        // Said once: the next start reads the file whole and keeps no other copy.
        settings = open();
        EXPECT_EQ (settings->getReadNotice(), "");
        EXPECT_EQ (settings->getPropertiesFile().getAllProperties().getAllKeys(), c.kept);
        // The two are the settings and the one copy; a third would mean that the second start had
        // set another aside.
        EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);

        // What was kept reads as it was written.
        if (c.kept.contains ("OscDestinationList"))
        {
            EXPECT_EQ (settings->getXmlValue (listKey).getChild (0).getProperty ("Port").toString(), "9000");
        }

        if (c.kept.contains ("RecentFiles"))
        {
            EXPECT_EQ (settings->getPropertiesFile().getValue ("RecentFiles"), "/a.korvel\n/b.korvel");
        }
    }
}

TEST_F (SettingsInterfaceTest, AValueWhoseElementHoldsTextBeforeAnotherElementIsKeptAndWrittenBackWhole)
{
    // Well-formed values as a hand or another program may leave them: text, then an element, at any depth.
    for (const std::string element : { "<a>x<b><c/></b></a>", "<a><b/>y<c>z<d/></c>w</a>", "<a>x<b/>y<b/></a>" })
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                 "<VALUE name=\"D\">" +
                                 element + "</VALUE>\n<VALUE name=\"UITheme\" val=\"1\"/>\n</PROPERTIES>\n";
        file().getParentDirectory().deleteRecursively();
        file().getParentDirectory().createDirectory();
        ASSERT_TRUE (file().replaceWithData (text.data(), text.size()));
        // The element parsed by itself is the measure for both later comparisons, in memory and in
        // the file. Trees are compared, not texts, since the same tree can be written with other
        // white space.
        const auto expected = juce::parseXML (element);

        juce::String read;

        {
            auto settings = open();
            EXPECT_EQ (settings->getReadNotice(), "") << element;
            read = settings->getPropertiesFile().getValue ("D");
            const auto value = juce::parseXML (read);
            ASSERT_NE (value, nullptr) << read;
            EXPECT_TRUE (value->isEquivalentTo (expected.get(), false)) << read;
            // Without a change the destructor would have nothing to save, and the checks below
            // would see the file as the test wrote it.
            settings->setValue (themeKey, 0); // written back with the value
        }

        // In the file the value is its element, which reads as before.
        const auto document = juce::parseXML (file());
        ASSERT_NE (document, nullptr) << element;
        const auto* value = document->getChildByAttribute ("name", "D");
        ASSERT_NE (value, nullptr) << element;
        EXPECT_TRUE (value->getFirstChildElement()->isEquivalentTo (expected.get(), false)) << element;
        // The text must match the first reading exactly, so a value that gained a little at each
        // save would fail here.
        EXPECT_EQ (open()->getPropertiesFile().getValue ("D"), read);
        // One file means that no copy was set aside, so the value was not treated as damage.
        EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << element;
    }
}

TEST_F (SettingsInterfaceTest, AValueWithACharacterNoDocumentCanHoldIsWrittenSoThatTheFileReadsWholeAgain)
{
    // Recent projects whose names hold bytes that are not UTF-8, as a file system allows: an encoded surrogate, a
    // name in Latin-1, a name cut in the middle of a character; each such byte reads as a file holding it reads.
    const struct
    {
        // name is what is set, read what the next start must give; the replacement character is EF
        // BF BD in UTF-8. ED cannot be followed by A0, so those three bytes give three
        // replacements, while E4 B8 is a good beginning cut short and gives one for both bytes.
        // The 65533 in the reference is the same character's number, FFFD, in decimal.
        const char *name, *read;
    } cases[] = {
        { "/home/a/Set \xed\xa0\x80.korvel", "/home/a/Set \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.korvel" },
        { "/home/a/Caf\xe9 <Set>.korvel", "/home/a/Caf\xef\xbf\xbd <Set>.korvel" },
        { "<O>\xe0</O>", "<O>&#65533;</O>" }, // XML text, kept as its element: written with a reference
        { "/home/a/\xe4\xb8", "/home/a/\xef\xbf\xbd" },
    };

    for (const auto& c : cases)
    {
        // Starting from no file keeps the value of the round before out of this one. The temporary
        // store on the next line then saves as it is destroyed.
        file().deleteFile();
        open()->setValue (juce::Identifier ("RecentFiles"), juce::String::fromUTF8 (c.name));

        auto settings = open();
        // The bad bytes were in the name and not in the file, so the next start has nothing to
        // report and sets no copy aside.
        EXPECT_EQ (settings->getReadNotice(), "") << c.name;
        EXPECT_EQ (settings->getPropertiesFile().getValue ("RecentFiles"), juce::String::fromUTF8 (c.read)) << c.name;
        EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << c.name;
    }
}

TEST_F (SettingsInterfaceTest, AByteThatIsNotUtf8IsReadAsAReplacementCharacterAloneAndTheFileAsItWasIsKeptBeside)
{
    // A value edited by hand in an editor set to Latin-1 ("Café" with its é as the one byte 0xE9), beside values
    // in several scripts: those are read as they are.
    const std::string recent = "/home/a/R\xc3\xa9glage \xe4\xb8\xad\xf0\x9f\x98\x80/Set.korvel";
    // The lone E9 is followed by a space and then by the valid bytes E4 B8 AD. The notice counts
    // one bad byte, so reading has to pick up again right after it.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                             "<VALUE name=\"RecentFiles\" val=\"" +
                             recent +
                             "\"/>\n"
                             "<VALUE name=\"DuverConfigRouterName\" val=\"Caf\xe9 \xe4\xb8\xad\"/>\n"
                             "<VALUE name=\"UITheme\" val=\"1\"/>\n</PROPERTIES>\n";
    file().getParentDirectory().createDirectory();
    ASSERT_TRUE (file().replaceWithData (text.data(), text.size()));

    testing::internal::CaptureStderr();
    auto settings = open();
    ASSERT_TRUE (written (*settings));
    const auto report = testing::internal::GetCapturedStderr();

    const auto router = juce::String::fromUTF8 ("Caf\xef\xbf\xbd \xe4\xb8\xad");
    const auto copy = file().getSiblingFile ("Test (unreadable).settings");
    // A value with a bad byte is kept with its replacement character, so the notice lists it under
    // what is shown differently and not under what went back to its default.
    const auto notice = "Part of the settings file " + file().getFullPathName() +
                        " could not be read (1 byte in it is not UTF-8 text). The settings that could be read are "
                        "kept; these show \"" +
                        juce::String::fromUTF8 ("\xef\xbf\xbd") +
                        "\" in place of bytes that are not UTF-8 text: DuverConfigRouterName. The file as it was is "
                        "kept as " +
                        copy.getFullPathName() + ".";
    EXPECT_EQ (settings->getReadNotice(), notice);
    EXPECT_NE (report.find (notice.toStdString()), std::string::npos) << report;
    EXPECT_EQ (settings->getPropertiesFile().getValue ("RecentFiles"), juce::String::fromUTF8 (recent.c_str()));
    EXPECT_EQ (settings->getPropertiesFile().getValue ("DuverConfigRouterName"), router);
    EXPECT_EQ (settings->getPropertiesFile().getValue ("UITheme"), "1");

    juce::MemoryBlock kept;
    ASSERT_TRUE (copy.loadFileAsData (kept));
    EXPECT_EQ (kept, juce::MemoryBlock (text.data(), text.size()));

    // Said once: what was read was written at once, and reads whole.
    settings = open();
    EXPECT_EQ (settings->getReadNotice(), "");
    EXPECT_EQ (settings->getPropertiesFile().getValue ("RecentFiles"), juce::String::fromUTF8 (recent.c_str()));
    EXPECT_EQ (settings->getPropertiesFile().getValue ("DuverConfigRouterName"), router);
    EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (SettingsInterfaceTest, AValueOfUnreasonableSizeIsRefusedAsAnUnreadableValueIsAndTheLargestRealValuesAreRead)
{
    // The largest values the program writes: ten recent files of the longest path Windows allows, each character
    // one that the file escapes at length, and a thousand OSC destinations.
    juce::StringArray paths;

    // Three characters for the drive, one digit to tell the paths apart and 32763 quotation marks
    // make 32767. Written as &quot; a mark takes six bytes, so the ten paths come to nearly 2
    // million bytes in the file.
    for (int i = 0; i < 10; ++i)
        paths.add ("C:\\" + juce::String (i) + juce::String::repeatedString ("\"", 32767 - 4));

    juce::ValueTree destinations ("OSCDESTINATIONLIST");

    // Ports run from 65000 to 65499, below the highest possible 65535, so they all have five
    // digits.
    for (int i = 0; i < 1000; ++i)
        destinations.appendChild (juce::ValueTree ("OSCDESTINATION", { { "Name", "Lights " + juce::String (i) },
                                                                       { "IPAddress", "192.168.100.100" },
                                                                       { "Port", 65000 + i % 500 },
                                                                       { "UniqueId", juce::Uuid().toString() } }),
                                  nullptr);

    {
        auto settings = open();
        settings->setValue (juce::Identifier ("RecentFiles"), paths.joinIntoString ("\n"));
        settings->setXmlValue (listKey, destinations);
    }

    {
        auto settings = open();
        EXPECT_EQ (settings->getReadNotice(), "");
        EXPECT_EQ (settings->getPropertiesFile().getValue ("RecentFiles"), paths.joinIntoString ("\n"));
        EXPECT_TRUE (settings->getXmlValue (listKey).isEquivalentTo (destinations));
    }

    // A value of 50 MB, between others, as text or as an element: it costs itself alone, named.
    for (const auto& [before, after] : { std::pair ("<VALUE name=\"SidebarState\" val=\"", "\"/>\n"),
                                         std::pair ("<VALUE name=\"SidebarState\"><SIDEBAR a=\"", "\"/></VALUE>\n") })
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                           "<VALUE name=\"UITheme\" val=\"1\"/>\n";
        // 50 << 20 is 52,428,800 bytes; the spare 1000 covers the elements around them, so the
        // text need not be moved as it grows.
        text.reserve ((50 << 20) + 1000);
        text.append (before).append (50 << 20, 'x').append (after);
        text.append ("<VALUE name=\"SceneNotesFontSize\" val=\"18\"/>\n</PROPERTIES>\n");
        file().getParentDirectory().deleteRecursively();
        file().getParentDirectory().createDirectory();
        ASSERT_TRUE (file().replaceWithData (text.data(), text.size()));

        testing::internal::CaptureStderr();
        auto settings = open();
        ASSERT_TRUE (written (*settings));
        // Taken and dropped: gtest allows one capture of standard error at a time, so this one has
        // to end before the next round starts its own.
        testing::internal::GetCapturedStderr();

        const auto notice = settings->getReadNotice();
        // The check stops before the number, so the limit can change without touching this test as
        // long as the large values above still fit.
        EXPECT_TRUE (notice.startsWith ("Part of the settings file " + file().getFullPathName() +
                                        " could not be read (<VALUE> holds more than "))
            << notice;
        EXPECT_TRUE (notice.contains ("; these are back at their defaults: SidebarState.")) << notice;
        EXPECT_EQ (settings->getPropertiesFile().getAllProperties().getAllKeys(),
                   juce::StringArray ({ "UITheme", "SceneNotesFontSize" }));
        EXPECT_EQ (file().getSiblingFile ("Test (unreadable).settings").getSize(), (juce::int64) text.size());
        // The rewritten file holds the two small values, so its size shows that the huge one was
        // not carried over.
        EXPECT_LT (file().getSize(), 1000);
    }
}

TEST_F (SettingsInterfaceTest, FailedSaveIsReportedAndTriedAgainAtTheNextChange)
{
    // A plain file where the settings folder belongs makes every save fail.
    file().getParentDirectory().replaceWithText ("in the way");

    auto settings = open();
    settings->setValue (themeKey, 1);

    // The attempt to save and its report come with the clock's move, so the capture has to start
    // before it.
    testing::internal::CaptureStderr();
    advance (*settings, 3000);
    const auto report = testing::internal::GetCapturedStderr();
    EXPECT_NE (report.find ("could not be saved"), std::string::npos) << report;
    EXPECT_NE (report.find (file().getFullPathName().toStdString()), std::string::npos) << report;

    // Nothing retries on its own.
    file().getParentDirectory().deleteFile();
    // Twenty times the delay, with the way clear: the failed save stays undone until a value
    // changes.
    advance (*settings, 60000);
    EXPECT_FALSE (file().exists());

    settings->setValue (fontKey, 18);
    advance (*settings, 3000);
    // The theme from the failed save reaches the file together with the font size, so a failure
    // loses none of the values held in memory.
    EXPECT_EQ (storedValue ("UITheme"), "1");
    EXPECT_EQ (storedValue ("SceneNotesFontSize"), "18");
}

TEST_F (SettingsInterfaceTest, ASaveThatKeepsFailingIsToldOnceWithWhyUntilOneSucceeds)
{
    testing_support::ScopedSmallDisk disk (file().getParentDirectory());

    if (! disk.isActive())
        GTEST_SKIP() << "this test run may not mount a disk of its own";

    ASSERT_TRUE (disk.fill());
    // Deleting this file makes room and fill() takes it away again; the test goes back and forth
    // between the two to let saves succeed or fail.
    const auto filler = disk.getFolder().getChildFile ("filler");
    auto settings = open();
    juce::StringArray told;
    const auto handler = [&] (const juce::File& f, const juce::String& reason)
    { told.add (f.getFullPathName() + ": " + reason); };

    // Failed before anyone could show it: told as soon as someone can.
    testing::internal::CaptureStderr();
    settings->setValue (themeKey, 1);
    // The clock is moved directly, because the helper advance() also pumps messages. Here the
    // write has to fail before a handler is set and before anything is delivered.
    clock.advance (3000);
    ASSERT_TRUE (settings->waitForWrites (testing_support::scaledTimeout (30000)) == false);
    settings->setWriteFailureHandler (handler);
    testing_support::pumpMessages();
    const auto expected = file().getFullPathName() + ": no space left on the disk";
    EXPECT_EQ (told, juce::StringArray (expected));

    // Further changes fail as well: nothing more is told, on screen or on standard error.
    settings->setValue (fontKey, 18);
    advance (*settings, 3000);
    settings->setValue (themeKey, 0);
    // An optional tells a save that failed (false) from one whose answer did not come (no value).
    std::optional<bool> saved;
    settings->saveNow ([&saved] (bool written) { saved = written; });
    // Waits for the save just asked for and then pumps, which delivers the answer to saved.
    EXPECT_FALSE (written (*settings));
    EXPECT_EQ (saved, std::optional<bool> (false));
    const auto report = juce::String (testing::internal::GetCapturedStderr());
    // Three saves have failed since the capture began, for the theme, the font size and the theme
    // again, yet the handler was called once and standard error has one line.
    EXPECT_EQ (told.size(), 1);
    EXPECT_EQ (juce::StringArray::fromLines (report.trimEnd()).size(), 1) << report;
    EXPECT_TRUE (report.contains (file().getFullPathName() + " (no space left on the disk)")) << report;

    // Room again: written, and nothing told; the next failure is told again.
    ASSERT_TRUE (filler.deleteFile());
    // A save that succeeds ends the silence, so the failure after the next fill() is told as a new
    // one.
    settings->setValue (fontKey, 20);
    advance (*settings, 3000);
    EXPECT_EQ (storedValue ("SceneNotesFontSize"), "20");
    EXPECT_EQ (told.size(), 1);

    ASSERT_TRUE (disk.fill());
    testing::internal::CaptureStderr();
    settings->setValue (fontKey, 22);
    advance (*settings, 3000);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ (told.joinIntoString ("|"), expected + "|" + expected);
    EXPECT_EQ (storedValue ("SceneNotesFontSize"), "20") << "the earlier file stays whole";
    // The two are the filler and the settings file.
    EXPECT_EQ (disk.getFolder().getNumberOfChildFiles (juce::File::findFiles), 2) << "no temporary file is left";

    // The store going away with a change it cannot write tells no one: whoever would show it goes too.
    ASSERT_TRUE (filler.deleteFile());
    // This save has to succeed: it makes the next failure one that would be told again, so the
    // handler's silence at the end comes from the store going away and not from an earlier report.
    settings->setValue (fontKey, 24);
    advance (*settings, 3000);
    ASSERT_TRUE (disk.fill());
    settings->setValue (fontKey, 26);
    testing::internal::CaptureStderr();
    // The destructor tries to write 26 and fails. Messages are pumped afterwards so that a call to
    // the handler still in the queue would show up in told; standard error gets the report all the
    // same.
    settings = nullptr;
    testing_support::pumpMessages();
    const auto lastWords = juce::String (testing::internal::GetCapturedStderr());
    EXPECT_EQ (told.size(), 2);
    EXPECT_TRUE (lastWords.contains ("no space left on the disk")) << lastWords;
}

TEST_F (SettingsInterfaceTest, UnreadableFileGivesAnEmptyStoreThatIsThenWrittenAfresh)
{
    file().getParentDirectory().createDirectory();
    file().replaceWithText ("this is not a settings file");

    testing::internal::CaptureStderr();
    auto settings = open();
    // Taken without waiting for a write, so the report has to be out by the time the constructor
    // returns.
    const auto report = testing::internal::GetCapturedStderr();
    EXPECT_NE (report.find ("could not be read"), std::string::npos) << report;
    EXPECT_EQ (settings->getPropertiesFile().getAllProperties().size(), 0);

    settings->addDefault (themeKey, 0);
    // Defaults filled into an empty store count as changes, so they are saved after the delay
    // without a call of setValue.
    settings->applyDefaults();
    advance (*settings, 3000);
    EXPECT_EQ (storedValue ("UITheme"), "0");
}

TEST_F (SettingsInterfaceTest, AFileThatIsThereButCannotBeReadIsNeverWrittenOverAndSaysWhy)
{
    // A restored backup of mode 000 or 0200 was replaced by the defaults at the first exit; a named pipe held up the
    // start for good, and a link to /dev/zero filled the memory.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                             "<VALUE name=\"UITheme\" val=\"1\"/>\n</PROPERTIES>\n";
    const juce::MemoryBlock original (text.data(), text.size());
    file().getParentDirectory().createDirectory();
    const auto path = file().getFullPathName();

    const struct
    {
        const char* name;
        // Returns void because the ASSERT macros leave a function with a bare return. A failed one
        // leaves just the lambda, and the test goes on.
        std::function<void()> make;
        bool asAnyUser; // without the power to read past a file's mode, as a user who is not root
        const char* why;
    } cases[] = {
        { "mode 000",
          [&]
          {
              ASSERT_TRUE (file().replaceWithData (text.data(), text.size()));
              ASSERT_EQ (::chmod (path.toRawUTF8(), 0000), 0);
          },
          true, "there is no permission to read it" },
        { "mode 0200",
          [&]
          {
              ASSERT_TRUE (file().replaceWithData (text.data(), text.size()));
              ASSERT_EQ (::chmod (path.toRawUTF8(), 0200), 0);
          },
          true, "there is no permission to read it" },
        { "named pipe", [&] { ASSERT_EQ (::mkfifo (path.toRawUTF8(), 0600), 0); }, false,
          "it is not a regular file (a named pipe)" },
        { "link to /dev/zero", [&] { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file(), true)); }, false,
          "it is not a regular file (a device)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file().deleteFile();
        c.make();

        juce::StringArray told;
        {
            // Declared before the store and so destroyed after it: the store's destructor, its
            // last chance to save, still runs without the power to override modes. The block's end
            // gives that power back, which reading the file further down needs.
            std::optional<testing_support::WithoutFileModeOverride> asAnyUser;

            if (c.asAnyUser)
            {
                asAnyUser.emplace();
                ASSERT_TRUE (asAnyUser->isActive()) << "the power to override file modes could not be dropped";
            }

            testing::internal::CaptureStderr();
            auto settings = open();
            const auto report = juce::String (testing::internal::GetCapturedStderr());

            EXPECT_TRUE (settings->isLeftAsItWas());
            EXPECT_EQ (settings->getPropertiesFile().getAllProperties().size(), 0);
            EXPECT_EQ (settings->getReadNotice(),
                       "Korvel could not read its settings file " + path + ": " + c.why +
                           ". Korvel starts with its default settings and leaves that file as it is, so settings "
                           "changed now are not saved.");
            EXPECT_TRUE (report.contains (settings->getReadNotice())) << report;

            // The defaults, a change and the end of the run all leave the file alone, and no failure is told.
            settings->setWriteFailureHandler ([&told] (const juce::File&, const juce::String& why) { told.add (why); });
            settings->addDefault (themeKey, 0);
            settings->applyDefaults();
            settings->setValue (fontKey, 18);
            advance (*settings, 3000);
            std::optional<bool> saved;
            settings->saveNow ([&saved] (bool written) { saved = written; });
            // No messages are pumped between asking and checking, so a store that leaves its file
            // alone has to answer false from within saveNow.
            EXPECT_EQ (saved, std::optional<bool> (false));
            EXPECT_FALSE (written (*settings));
        }

        EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("; ");
        // Everything in the folder is counted, so a copy set aside or a temporary file would make
        // it more than one.
        EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

        struct stat status = {};
        // lstat looks at the entry itself; stat would follow the link and describe /dev/zero.
        ASSERT_EQ (::lstat (path.toRawUTF8(), &status), 0);

        if (c.asAnyUser)
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (file().loadFileAsData (kept)); // as root again
            EXPECT_EQ (kept, original);
            // The mode must be as the case set it, not just the bytes: 0 for the first, 0200 for
            // the second.
            EXPECT_EQ (status.st_mode & 07777, std::string (c.name) == "mode 000" ? 0u : 0200u);
        }
        else if (std::string (c.name) == "named pipe")
        {
            EXPECT_TRUE (S_ISFIFO (status.st_mode));
        }
        else
        {
            EXPECT_TRUE (S_ISLNK (status.st_mode));
            EXPECT_EQ (file().getLinkedTarget(), juce::File ("/dev/zero"));
        }
    }
}

TEST_F (SettingsInterfaceTest, SettingsNestedTooDeepAreReadAsUnreadableAndAValueHoldingSuchATreeAsNone)
{
    // The whole file nested a hundred thousand levels deep: the defaults stand in, as for any unreadable file.
    const auto deep = testing_support::nestedXml ("PROPERTIES", "", 100000);
    file().getParentDirectory().createDirectory();
    ASSERT_TRUE (file().replaceWithData (deep.data(), deep.size()));

    testing::internal::CaptureStderr();
    auto settings = open();
    const auto report = testing::internal::GetCapturedStderr();
    EXPECT_NE (report.find ("could not be read (its elements are nested more than 512 deep)"), std::string::npos)
        << report;
    EXPECT_EQ (settings->getPropertiesFile().getAllProperties().size(), 0);

    // A value whose text is such a tree, escaped in a file that reads well: no tree, and it saves as text.
    settings.reset();
    juce::XmlElement properties ("PROPERTIES");
    auto* value = properties.createNewChildElement ("VALUE");
    value->setAttribute ("name", listKey.toString());
    // As an attribute the tree is one long escaped text, so the file itself is two levels deep and
    // stays within the depth limit that the first file broke.
    value->setAttribute ("val", juce::String (testing_support::nestedXml ("LIST", "", 100000)));
    ASSERT_TRUE (properties.writeTo (file()));

    const juce::String deepText (testing_support::nestedXml ("LIST", "", 100000));
    settings = open();
    EXPECT_EQ (settings->getPropertiesFile().getValue (listKey.toString()), deepText);
    EXPECT_FALSE (settings->getXmlValue (listKey).isValid());
    // The change makes sure that the file is written again, so the last reading tests the store's
    // own output and not the file made above.
    settings->setValue (themeKey, 1);
    settings->saveNow();
    EXPECT_TRUE (written (*settings));

    settings = open();
    EXPECT_EQ (settings->getPropertiesFile().getValue (listKey.toString()), deepText);
}

TEST_F (SettingsInterfaceTest, SaveThatRunsOutOfDiskSpaceLeavesTheEarlierFileWhole)
{
    auto settings = open();
    settings->setValue (themeKey, 1);
    settings->saveNow();
    ASSERT_TRUE (written (*settings));
    const auto good = file().loadFileAsString();

    // 8000 characters cannot fit below the limit of 2048 bytes, while the file saved before holds
    // one short value.
    settings->setValue (IDs::DeveloperKey, juce::String::repeatedString ("x", 8000));

    // Writes past 2 KB fail, as on a full disk.
    auto saved = true;
    std::string report;

    {
        ScopedFileSizeLimit fullDisk (2048);
        ASSERT_TRUE (fullDisk.isActive());
        testing::internal::CaptureStderr();
        settings->saveNow();
        // The worker's write has to be over before the limit is lifted at the end of the block, or
        // it might succeed after all.
        saved = written (*settings);
        report = testing::internal::GetCapturedStderr();
    }

    EXPECT_FALSE (saved);
    EXPECT_NE (report.find ("could not be saved"), std::string::npos) << report;
    // Size in bytes and length in characters agree as long as the text is ASCII.
    EXPECT_EQ (file().getSize(), good.length());
    EXPECT_EQ (file().loadFileAsString(), good);
    // One file: nothing half written stays beside the settings.
    EXPECT_EQ (file().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (SettingsInterfaceTest, AFileWhoseDiskDoesNotAnswerIsLeftAsItIsAndTheStoreStartsWithItsDefaults)
{
    file().getParentDirectory().createDirectory();
    ASSERT_TRUE (file().replaceWithText ("<PROPERTIES><VALUE name=\"UITheme\" val=\"1\"/></PROPERTIES>"));
    const auto before = file().loadFileAsString();
    // Takes hold of the folder's work before the store opens, so the store's first read gets no
    // answer.
    testing_support::HeldFolderWork held (file().getParentDirectory(), work);

    testing::internal::CaptureStderr();
    // The wait of 200 ms keeps the test short and is the "0.2 s" of the notice.
    auto settings = open (200);
    const auto report = juce::String (testing::internal::GetCapturedStderr());

    EXPECT_TRUE (settings->isLeftAsItWas());
    EXPECT_EQ (settings->getPropertiesFile().getAllProperties().size(), 0);
    EXPECT_EQ (settings->getReadNotice(),
               "Korvel could not read its settings file " + file().getFullPathName() +
                   ": the disk there did not answer within 0.2 s. Korvel starts with its default settings and leaves "
                   "that file as it is, so settings changed now are not saved.");
    EXPECT_TRUE (report.contains (settings->getReadNotice())) << report;

    // The read that answers late changes nothing, and nothing of this run is written over the file.
    held.release();
    settings->setValue (themeKey, 0);
    advance (*settings, 3000);
    // The store has 0 in memory, while the file, compared below after the destructor has run,
    // still has 1.
    EXPECT_EQ (settings->getPropertiesFile().getIntValue (themeKey.toString()), 0);
    settings = nullptr;
    EXPECT_EQ (file().loadFileAsString(), before);
}

TEST_F (SettingsInterfaceTest, AWriteWhoseDiskDoesNotAnswerHoldsUpNoCallerAndTheNewestValuesFollowItOnce)
{
    auto settings = open();
    settings->setValue (themeKey, 1);
    settings->saveNow();
    ASSERT_TRUE (written (*settings));

    // The folder's worker held, as by a disk that stopped answering: every call returns at once.
    auto held = std::make_unique<testing_support::HeldFolderWork> (file().getParentDirectory(), work);
    std::vector<bool> answers;

    for (int theme = 2; theme <= 5; ++theme)
    {
        settings->setValue (themeKey, theme);
        settings->saveNow ([&answers] (bool written) { answers.push_back (written); });
        // Each step is a full delay, so saves by the clock fall due beside those asked for. The
        // helper advance() is avoided here, since it would wait for a worker that is being held.
        clock.advance (3000);
    }

    EXPECT_FALSE (settings->waitForWrites (100)) << "the write did not wait for the disk";
    testing_support::pumpMessages();
    // The outcome is not known yet, so neither true nor false may have been given.
    EXPECT_TRUE (answers.empty());
    // Reads the file directly in the test's own thread, so the held worker does not stop it.
    EXPECT_EQ (storedValue ("UITheme"), "1");

    // Once it answers, the newest values are written, and every save asked for hears that they were.
    held = nullptr;
    EXPECT_TRUE (written (*settings));
    EXPECT_EQ (storedValue ("UITheme"), "5");
    // Four saves were asked for, with the themes 2 to 5. The file ends with 5, and the callers who
    // asked at 2, 3 and 4 also hear true, since newer values than theirs were written.
    EXPECT_EQ (answers, std::vector<bool> (4, true));
}

TEST_F (SettingsInterfaceTest, ASaveAskedForByTheAnswerOfAnotherIsWrittenAndAnswered)
{
    auto settings = open();
    std::vector<juce::String> answers;

    // What a save's answer does may change values and ask for saves again, more than once.
    settings->setValue (themeKey, 1);
    settings->saveNow (
        [&] (bool first)
        {
            answers.push_back ("first " + juce::String (first ? "written" : "failed"));

            for (int theme = 2; theme <= 3; ++theme)
            {
                settings->setValue (themeKey, theme);
                // theme is captured by value, as the loop may be over when the answer comes; a
                // reference would then be left hanging.
                settings->saveNow ([&answers, theme] (bool again)
                                   { answers.push_back (juce::String (theme) + (again ? " written" : " failed")); });
            }
        });

    // The first call waits for theme 1 and then pumps, which runs the first answer; that answer
    // sets 2 and 3 and asks for their saves after the wait is over. The second call waits for
    // those and delivers their answers.
    ASSERT_TRUE (written (*settings));
    ASSERT_TRUE (written (*settings));
    // The answers have to come in the order in which the saves were asked for.
    EXPECT_EQ (answers, (std::vector<juce::String> { "first written", "2 written", "3 written" }));
    EXPECT_EQ (storedValue ("UITheme"), "3");
}

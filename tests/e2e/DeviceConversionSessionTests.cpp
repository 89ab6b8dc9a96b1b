// A glove converted to the other generation from its tile's "Convert To..."
// menu, in the built program: the menu offers the other kinds, the window
// shows the converted project, and saving it writes the new kind of device,
// without the old name and serial number, under the same id, which the
// project's mapping still names.

#include "PerformerSession.h"
#include "SavedProjectText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
class DeviceConversionSession : public PerformerSession
{
protected:
    juce::String screenshotFolder() const override
    {
        return juce::String ("device-conversion/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    /** The centre of one of a popup menu's equal rows, counted from the top. */
    static Point rowOf (const XSession::Window& menu, int row, int rows)
    {
        const auto& b = menu.bounds;
        return b.getPosition() + Point (b.getWidth() / 2, b.getHeight() * (2 * row + 1) / (2 * rows));
    }

    /**
        Right-clicks the first tile, opens "Convert To..." and clicks the row of
        the kind; the question that follows, or nothing.
    */
    XSession::Window chooseConversion (int kindRow)
    {
        // The tile's icon, away from its name, buttons and meters.
        const auto menu = opens (
            [&]
            {
                x->focus (mainWindow);
                x->click (at (80, 130), 3);
            },
            "the tile's menu");

        if (menu.id == 0)
            return {};

        shoot ("tile-menu");

        // Resting on "Convert To..." opens its menu; the pointer may rest there already as the menu appears, and a
        // click opens it where the rest was not enough. The two menus are told apart by their heights: one row, two
        // (the kinds other than the device's own).
        std::optional<XSession::Window> kinds;

        for (int step = 0; step < 100 && ! kinds; ++step)
        {
            std::vector<XSession::Window> menus;

            for (const auto& w : x->getWindows())
                if (w.id != mainWindow.id)
                    menus.push_back (w);

            std::sort (menus.begin(), menus.end(),
                       [] (const auto& a, const auto& b) { return a.bounds.getHeight() < b.bounds.getHeight(); });

            if (menus.size() >= 2)
                kinds = menus.back();
            else if (! menus.empty() && step % 20 == 0)
                x->moveTo (rowOf (menus.front(), 0, 1));
            else if (! menus.empty() && step % 20 == 10)
                x->click (rowOf (menus.front(), 0, 1));

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        if (! kinds)
        {
            ADD_FAILURE() << "the Convert To menu did not open";
            shoot ("failed-convert-to");
            return {};
        }

        x->settle (300);
        shoot ("convert-to");
        const auto row = rowOf (*kinds, kindRow, 2);
        x->moveTo (row);
        x->settle (400);
        // The question may take the place of the menu under the same window id: it is known by its title. A menu
        // that has only just appeared on a busy machine may let the click pass: while it stays, it is clicked again.
        for (int step = 0; step < 150; ++step)
        {
            const auto windows = x->getWindows();

            for (const auto& w : windows)
                if (w.title == "Convert Device")
                    return w;

            if (step % 30 == 0 &&
                std::any_of (windows.begin(), windows.end(), [&] (const auto& w) { return w.id == kinds->id; }))
                x->click (row);

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        ADD_FAILURE() << "the question whether to convert did not open";
        shoot ("failed-question");
        return {};
    }

    /** Waits until the main window's title is this one; whether it came. */
    bool waitForTitle (const std::string& wanted)
    {
        for (int i = 0; i < 100; ++i)
        {
            for (const auto& w : x->getWindows())
                if (w.id == mainWindow.id && w.title == wanted)
                    return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return false;
    }

    /** Waits until the file's text is other than it was; the new text, or the old one. */
    static juce::String waitForNewText (const juce::File& file, const juce::String& before)
    {
        for (int i = 0; i < 300; ++i)
        {
            const auto now = file.loadFileAsString();

            if (now.isNotEmpty() && now != before)
                return now;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return before;
    }
};

constexpr int gloveId = 37001;
} // namespace

TEST_F (DeviceConversionSession, AGloveConvertedToTheOtherGenerationIsSavedAsItUnderItsIdWithoutItsOldName)
{
    struct Case
    {
        const char* from;
        int kindRow; // in "Convert To...": Leap Motion, then the other generation
        const char* to;
        const char* serialNumber;
    };

    for (const auto& c : { Case { "OndoGloveV2Device", 1, "DuverGloveDevice", "OG-0001" },
                           Case { "DuverGloveDevice", 1, "OndoGloveV2Device", "AB12CD35" } })
    {
        SCOPED_TRACE (c.from);
        const auto project = user.home.getChildFile (juce::String (c.from) + ".korvel");
        const auto text = projectText ("    <DEVICE DeviceType=\"" + juce::String (c.from) + "\" DeviceUniqueId=\"" +
                                           juce::String (gloveId) + "\" UserDeviceName=\"My Glove\" SerialNumber=\"" +
                                           c.serialNumber + "\" Hand=\"0\" Mute=\"0\"/>\n",
                                       { controllerMapping (0, gloveId, "Little", 20) });
        ASSERT_TRUE (project.replaceWithText (text));

        programArguments = { project.getFullPathName().toStdString() };

        // A 2019 glove with a serial number is looked for; here on ports of this test's own, where nothing answers.
        extraEnvironment = { "KORVEL_DUVER_DISCOVERY_DOUBLE=127.0.0.1:" + std::to_string (unusedLoopbackUdpPort()) +
                             ":" + std::to_string (unusedLoopbackUdpPort()) + ":" +
                             std::to_string (unusedLoopbackUdpPort()) };
        startOnNewProject();
        ASSERT_FALSE (HasFatalFailure());

        const auto question = chooseConversion (c.kindRow);
        ASSERT_NE (question.id, 0u);
        shoot ("question");
        x->focus (question);
        x->pressKey ("Return"); // "Convert"

        // The converted project comes in a window of its own, as every project the program opens does.
        findMainWindow();
        ASSERT_FALSE (HasFatalFailure());
        shoot ("converted");

        // The file still holds the glove as it was: the project is unsaved until saved.
        const auto title = "[" + juce::String (c.from).toStdString() + ".korvel]";
        EXPECT_TRUE (waitForTitle (title + " *"));

        x->pressKey ("ctrl+s");
        const auto saved = waitForNewText (project, text);
        ASSERT_NE (saved, text) << "the program did not save the project";
        EXPECT_TRUE (waitForTitle (title));

        const auto root = juce::parseXML (saved);
        ASSERT_NE (root, nullptr);
        const auto* devices = root->getChildByName ("DEVICEMANGER");
        ASSERT_NE (devices, nullptr);
        ASSERT_EQ (devices->getNumChildElements(), 1);
        const auto* glove = devices->getFirstChildElement();
        EXPECT_EQ (glove->getStringAttribute ("DeviceType"), c.to);
        EXPECT_EQ (glove->getIntAttribute ("DeviceUniqueId"), gloveId);
        // The user's name goes with the old kind; the new one bears its own, for the hand it is worn on.
        EXPECT_EQ (glove->getStringAttribute ("UserDeviceName"), "Ondo Glove Left");
        // The serial number named a glove of the old kind, which the new one never finds.
        EXPECT_EQ (glove->getStringAttribute ("SerialNumber"), "");

        // The mapping's input still names the glove.
        const juce::XmlElement* identifier = root.get();

        for (auto* name : { "ARRANGEMENTMANAGER", "ARRANGEMENT", "SCENE", "MAPPINGINPUTLIST", "MAPPINGINPUT",
                            "INPUTCOMBINATION", "INPUTIDENTIFIER" })
            identifier = identifier != nullptr ? identifier->getChildByName (name) : nullptr;

        ASSERT_NE (identifier, nullptr);
        EXPECT_EQ (identifier->getIntAttribute ("DeviceUniqueId"), gloveId);
        EXPECT_EQ (identifier->getStringAttribute ("InputId"), "Little");

        x->pressKey ("ctrl+q");
        ASSERT_TRUE (korvel->waitForExit (15000)) << "the program did not quit after saving";
        korvel.reset();
    }
}

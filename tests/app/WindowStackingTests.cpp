// The program's windows on a real X server, with no window manager and under
// openbox (in the test's own server): which window stands in front, which one
// the keys go to, and where a notice opens.

#include "OwnWindowManager.h"
#include "XSession.h"
#include "app/ApplicationTest.h"
#include "app/CommandIDs.h"
#include "app/KorvelWindow.h"
#include "platform/AlsaVirtualMidiDriver.h"
#include "support/FakeMidiSequencer.h"
#include "ui/WindowAlerts.h"
#include "ui/presets/PresetBuilderComponent.h"
#include "ui/scene/ArrangementToolbarComponent.h"
#include "ui/sidebar/SceneListComponent.h"

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace
{
const std::string noticeTitle = "Remote Control Message Ignored";

class WindowStackingTest : public ApplicationTest,
                           public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (screen.isOpen());

        if (GetParam())
        {
            ASSERT_EQ (manager.start (screen), "");
        }
    }

    void tellOfAMistake()
    {
        engine().getAlerts().tell (
            { juce::String (noticeTitle), "A controller sent /scene/bogus.", {}, { { "OK", 0 } } });
    }

    NoticeWindow* findNotice()
    {
        auto* alerts = dynamic_cast<WindowAlerts*> (&engine().getAlerts());
        return alerts != nullptr ? alerts->findNotice (noticeTitle) : nullptr;
    }

    /** Whether the title stands in front of all the others, and behind the one named last when there is one. */
    static bool standsInFrontOf (const std::vector<std::string>& titles, const std::string& title,
                                 std::initializer_list<const char*> behind, const char* over = nullptr)
    {
        const auto place = XSession::placeOf (titles, title);

        if (place < 0)
            return false;

        for (auto* other : behind)
            if (XSession::placeOf (titles, other) < 0 || XSession::placeOf (titles, other) > place)
                return false;

        return over == nullptr || XSession::placeOf (titles, over) > place;
    }

    /** Runs the program until the windows stand so; the last stacking seen. */
    std::vector<std::string> waitForStacking (const std::function<bool (const std::vector<std::string>&)>& done)
    {
        std::vector<std::string> titles;
        testing_support::runMessageLoopUntil (
            [&]
            {
                titles = screen.getStackedTitles();
                return done (titles);
            },
            20000);
        return titles;
    }

    static std::string describe (const std::vector<std::string>& titles)
    {
        std::string text;

        for (const auto& title : titles)
            text += "\"" + title + "\" ";

        return text + "(bottom to top)";
    }

    /** A point of the main window's scene canvas that no window of the tests covers. */
    juce::Point<int> pointInTheMainWindow()
    {
        return app->getMainWindow()->getScreenBounds().getTopLeft() + juce::Point<int> (400, 600);
    }

    /**
        Runs the program until the main window is on the screen where the program has it (framed, under a window
        manager); false on time-out.
    */
    bool waitForTheMainWindowInPlace()
    {
        auto& window = *app->getMainWindow();
        const auto id = (unsigned long) window.getPeer()->getNativeHandle();

        return testing_support::runMessageLoopUntil (
            [&]
            {
                if (GetParam() && ! window.getPeer()->getFrameSizeIfPresent())
                    return false;

                for (const auto& w : screen.getWindows())
                    if (w.id == id)
                        return w.bounds.getPosition() == window.getScreenPosition();

                return false;
            },
            20000);
    }

    /** Whether a menu (or another pop-up) is open in the program. */
    static bool isMenuOpen()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        auto* peer = modal != nullptr ? modal->getPeer() : nullptr;
        return peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
    }

    XSession screen;
    OwnWindowManager manager;
};

} // namespace

// An unsaved project, Scene Notes and the MIDI Mapping Overview open, Ctrl+N asking "Save Project": a stray remote
// control message's notice went below the Overview, and after Escape stayed wholly covered by it.
TEST_P (WindowStackingTest, ANoticeStandsInFrontOfEveryWindowButAnOpenQuestionAndTakesNoKeys)
{
    auto* main = startShowingMainComponent();
    ASSERT_NE (main, nullptr);
    app->getProject().setSaved (false);
    auto& toolbar = main->getToolbar();
    toolbar.getSceneNotesButton().triggerClick();
    ASSERT_TRUE (
        testing_support::runMessageLoopUntil ([&toolbar] { return toolbar.getSceneNotesWindow() != nullptr; }));
    ASSERT_TRUE (invoke (CommandIDs::midiMappingOverview));
    ASSERT_TRUE (invoke (CommandIDs::newProject));

    auto titles = waitForStacking ([] (const auto& now) { return XSession::placeOf (now, "Save Project") >= 0; });
    ASSERT_GE (XSession::placeOf (titles, "Save Project"), 0) << describe (titles);
    auto* question = openQuestion();
    ASSERT_NE (question, nullptr);
    const auto typingIn = (unsigned long) question->getPeer()->getNativeHandle();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return screen.getFocusedWindow() == typingIn; }, 20000))
        << "the question did not get the keys";

    const auto inFrontBehindTheQuestion = [] (const auto& now) {
        return standsInFrontOf (now, noticeTitle, { "MIDI Mapping Overview", "Scene Notes" }, "Save Project");
    };

    tellOfAMistake();
    titles = waitForStacking (inFrontBehindTheQuestion);
    EXPECT_TRUE (inFrontBehindTheQuestion (titles)) << describe (titles);
    auto* notice = findNotice();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (screen.getFocusedWindow(), typingIn) << "the notice took the keys";

    // Escape answers the question; the notice stays in front of the tool windows.
    const auto inFront = [] (const auto& now)
    {
        return XSession::placeOf (now, "Save Project") < 0 &&
               standsInFrontOf (now, noticeTitle, { "MIDI Mapping Overview", "Scene Notes" });
    };

    screen.pressKey ("Escape");
    titles = waitForStacking (inFront);
    EXPECT_TRUE (inFront (titles)) << describe (titles);

    // A click on the window the Overview blocks brings the Overview to the front, but not over the notice.
    screen.click (pointInTheMainWindow());
    testing_support::runMessageLoopUntil ([] { return false; }, 300);
    titles = waitForStacking (inFront);
    EXPECT_TRUE (inFront (titles)) << describe (titles);

    // The Overview is modal, yet a click into the notice gives it the keys, though it took none as it showed, and its
    // OK closes it.
    const auto noticeWindow = (unsigned long) notice->getPeer()->getNativeHandle();
    screen.click (notice->getNotice().getScreenBounds().getCentre());
    EXPECT_TRUE (
        testing_support::runMessageLoopUntil ([&] { return screen.getFocusedWindow() == noticeWindow; }, 20000))
        << "a click into the notice left the keys elsewhere";
    auto* ok = testing_support::findChild<juce::TextButton> (notice->getNotice(), "OK");
    ASSERT_NE (ok, nullptr);
    screen.click (ok->getScreenBounds().getCentre());
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([this] { return findNotice() == nullptr; }))
        << "the notice could not be closed while the Overview was open";
}

// A notice opens centred on the main window, wherever that is, and wholly on the screen.
TEST_P (WindowStackingTest, ANoticeOpensCentredOnTheMainWindowAndWhollyOnTheScreen)
{
    ASSERT_NE (startShowingMainComponent(), nullptr);
    auto* main = app->getMainWindow();
    const auto screenArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;

    const struct
    {
        const char* where;
        juce::Point<int> mainAt;
        bool centred; // else only on the screen
    } cases[] = {
        { "to the left, low down", { 0, screenArea.getBottom() - KorvelWindow::minimumHeight - 20 }, true },
        { "mostly below the screen", { 300, screenArea.getBottom() - 120 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);

        // Moved once a window manager has framed it, which places a window as it frames it; seen moved where the
        // program has it. A busy window manager applies moves late and meanwhile reports places the window had before,
        // which the program takes as moves by the user: asked again until both agree.
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return ! GetParam() || static_cast<bool> (main->getPeer()->getFrameSizeIfPresent()); }, 60000))
            << "no window manager framed the main window";
        const juce::Rectangle<int> mainBounds (c.mainAt.x, c.mainAt.y, KorvelWindow::minimumWidth,
                                               KorvelWindow::minimumHeight);
        std::optional<XSession::Window> mainSeen;
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [&]
            {
                if (main->getScreenBounds() != mainBounds)
                    main->setBounds (mainBounds);

                for (const auto& window : screen.getWindows())
                    if (window.id == (unsigned long) main->getPeer()->getNativeHandle() &&
                        window.bounds == mainBounds && main->getScreenBounds() == mainBounds)
                        mainSeen = window;

                return mainSeen.has_value();
            },
            60000))
            << "the main window did not move";

        tellOfAMistake();
        auto* notice = findNotice();
        ASSERT_NE (notice, nullptr);
        std::optional<XSession::Window> seen;
        testing_support::runMessageLoopUntil (
            [&]
            {
                for (const auto& window : screen.getWindows())
                    if (window.title == noticeTitle)
                        seen = window;

                return seen.has_value();
            },
            60000);
        ASSERT_TRUE (seen.has_value());

        // A busy program or window manager puts it in its place in its own time, once a window manager has framed it
        // (before, the window may be seen where it was asked for with no room for the frame); then it stays there.
        const auto inPlace = [&] (const XSession::Window& window)
        {
            return (! GetParam() || static_cast<bool> (notice->getPeer()->getFrameSizeIfPresent())) &&
                   screenArea.contains (window.bounds) &&
                   (! c.centred || window.bounds.getCentre().getDistanceFrom (mainSeen->bounds.getCentre()) <= 40);
        };
        testing_support::runMessageLoopUntil (
            [&]
            {
                seen = screen.current (*seen);
                return inPlace (*seen);
            },
            60000);
        screen.waitForProgramsToRest();
        testing_support::pumpMessages();
        seen = screen.current (*seen);

        // Within the frame's offset of the place asked for.
        if (c.centred)
        {
            EXPECT_LE (seen->bounds.getCentre().getDistanceFrom (mainSeen->bounds.getCentre()), 40)
                << "notice at " << seen->bounds.toString() << ", main window at " << mainSeen->bounds.toString();
        }

        EXPECT_TRUE (screenArea.contains (seen->bounds)) << "notice at " << seen->bounds.toString();

        notice->getNotice().onDismiss();
        testing_support::pumpMessages();
    }
}

// Without a window manager a click into the scene notes left the keys with the main window: Ctrl+A, Ctrl+X typed
// there cut the scene's tiles.
TEST_P (WindowStackingTest, AClickIntoATextFieldOfAnyWindowGivesItTheKeys)
{
    auto* main = startShowingMainComponent();
    ASSERT_NE (main, nullptr);
    ASSERT_TRUE (invoke (CommandIDs::newMappingOutput));
    ASSERT_TRUE (invoke (CommandIDs::newMappingOutput));
    const auto outputs = engine().arrangements().getCurrentSceneTree().getChildWithName (IDs::MAPPINGOUTPUTLIST);
    ASSERT_EQ (outputs.getNumChildren(), 2);

    auto& toolbar = main->getToolbar();
    toolbar.getSceneNotesButton().triggerClick();
    ASSERT_TRUE (
        testing_support::runMessageLoopUntil ([&toolbar] { return toolbar.getSceneNotesWindow() != nullptr; }));
    auto* notes = toolbar.getSceneNotesWindow();
    auto& notesEditor = notes->getNotes().getEditor();

    // The keys are in the main window, the notes window over it, as after typing the scene's name. A window manager
    // gives a window it maps the keys: the keys go to the main window once the notes window is on the screen.
    const auto mainTitle = app->getMainWindow()->getName().toStdString();
    const auto titles = waitForStacking ([&mainTitle] (const auto& now)
                                         { return standsInFrontOf (now, "Scene Notes", { mainTitle.c_str() }); });
    ASSERT_TRUE (standsInFrontOf (titles, "Scene Notes", { mainTitle.c_str() })) << describe (titles);
    const auto mainWindow = (unsigned long) main->getPeer()->getNativeHandle();
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            if (screen.getFocusedWindow() == mainWindow)
                return true;

            screen.focus ({ mainWindow, {}, {} });
            return false;
        },
        20000));

    const auto typeInto = [&] (juce::Component& field, std::function<juce::TextEditor*()> editorOf)
    {
        // Clicked where the window is on the screen, once the program knows where a window manager put it.
        const auto window = (unsigned long) field.getPeer()->getNativeHandle();
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&]
            {
                for (const auto& w : screen.getWindows())
                    if (w.id == window)
                        return w.bounds.getPosition() == field.getTopLevelComponent()->getScreenPosition();

                return false;
            },
            20000))
            << "the window is not where the program has it";
        screen.click (field.getScreenBounds().getCentre());
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return editorOf() != nullptr && editorOf()->hasKeyboardFocus (false); }, 20000))
            << "the click left the keys elsewhere";

        screen.type ("cue");
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return editorOf() != nullptr && editorOf()->getText().endsWith ("cue"); }, 20000));
        screen.pressKey ("ctrl+a");
        screen.pressKey ("ctrl+x");
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return editorOf() != nullptr && editorOf()->getText().isEmpty(); }, 20000));
        testing_support::runMessageLoopUntil ([] { return false; }, 300);
        EXPECT_EQ (outputs.getNumChildren(), 2) << "a shortcut acted on the scene";
    };

    {
        SCOPED_TRACE ("the scene notes");
        typeInto (notesEditor, [&notesEditor] { return &notesEditor; });
    }

    {
        // Back in the main window, in the scene's name.
        SCOPED_TRACE ("the scene's name");
        auto& nameBox = toolbar.getSceneNameBox();
        typeInto (nameBox, [&nameBox] { return nameBox.getCurrentTextEditor(); });
        screen.pressKey ("Escape");
    }
}

// A remote controller's mistake told while the File menu was open closed the menu, under openbox and without a window
// manager alike: the framework took the notice's window, placed and raised as it showed, for one dragged by its title
// bar.
TEST_P (WindowStackingTest, AMenuOpenAsANoticeComesStaysOpenInFrontAndUsable)
{
    auto* main = startShowingMainComponent();
    ASSERT_NE (main, nullptr);
    ASSERT_TRUE (waitForTheMainWindowInPlace());
    const auto mainTitle = app->getMainWindow()->getName().toStdString();

    auto& bar = main->getMenuBar();
    screen.click (bar.getScreenBounds().getTopLeft() + juce::Point<int> (15, bar.getHeight() / 2));
    ASSERT_TRUE (testing_support::runMessageLoopUntil (isMenuOpen, 20000)) << "the File menu did not open";

    // The notice shows, with the menu in front of it, and the menu stays open while the windows settle.
    tellOfAMistake();
    const auto menuInFront = [&mainTitle] (const auto& now) {
        return standsInFrontOf (now, "menu", { noticeTitle.c_str(), mainTitle.c_str() });
    };
    auto titles = waitForStacking (menuInFront);
    EXPECT_TRUE (menuInFront (titles)) << describe (titles);
    screen.waitForProgramsToRest();
    testing_support::pumpMessages();
    ASSERT_TRUE (isMenuOpen()) << "the notice closed the menu";

    // Its keys still work: on to the Edit menu, up to its Global Mute, chosen.
    for (const auto* key : { "Right", "Up", "Up", "Return" })
        screen.pressKey (key);

    EXPECT_TRUE (testing_support::runMessageLoopUntil (
        [this] { return (bool) app->getProjectTree().getProperty (IDs::GlobalMute); }, 20000))
        << "the menu's keys did not reach it";

    // The menu gone, the notice stands in front of the main window (whose title now marks the change).
    const auto noticeInFront = [this] (const auto& now)
    {
        const auto title = app->getMainWindow()->getName().toStdString();
        return ! isMenuOpen() && standsInFrontOf (now, noticeTitle, { title.c_str() });
    };
    titles = waitForStacking (noticeInFront);
    EXPECT_TRUE (noticeInFront (titles)) << describe (titles);
}

// A remote controller's mistake told while the user typed a scene's name: its notice went behind the main window at
// once, with and without a window manager, as the scene's name being edited brought its window to the front.
TEST_P (WindowStackingTest, ANoticeThatComesWhileTheUserTypesStandsInFrontAndLeavesTheKeysWhereTheyType)
{
    auto* main = startShowingMainComponent();
    ASSERT_NE (main, nullptr);
    ASSERT_TRUE (waitForTheMainWindowInPlace());

    auto& nameBox = main->getToolbar().getSceneNameBox();
    const auto editor = [&nameBox] { return nameBox.getCurrentTextEditor(); };
    screen.click (nameBox.getScreenBounds().getCentre());
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&] { return editor() != nullptr && editor()->hasKeyboardFocus (false); }, 20000))
        << "the click left the keys elsewhere";

    screen.type ("Verse");
    tellOfAMistake();
    screen.type ("Two");

    const auto inFront = [this] (const auto& now)
    {
        const auto title = app->getMainWindow()->getName().toStdString();
        return standsInFrontOf (now, noticeTitle, { title.c_str() });
    };
    auto titles = waitForStacking (inFront);
    EXPECT_TRUE (inFront (titles)) << describe (titles);
    EXPECT_TRUE (testing_support::runMessageLoopUntil (
        [&] { return editor() != nullptr && editor()->getText() == "VerseTwo"; }, 20000))
        << "the keys went elsewhere";
    EXPECT_TRUE (editor() != nullptr && editor()->hasKeyboardFocus (false));

    // Once the windows have settled it is still in front.
    screen.waitForProgramsToRest();
    testing_support::pumpMessages();
    titles = screen.getStackedTitles();
    EXPECT_TRUE (inFront (titles)) << describe (titles);
    screen.pressKey ("Escape");
}

// The start-up notice that there is no MIDI port went behind the main window at the first click into it under openbox,
// and stayed there; now and then the first notice of a start opened in a corner of the screen, where openbox put it
// having read no place asked for. Each start alike.
TEST_P (WindowStackingTest, AtEachStartTheFirstNoticeOpensCentredOnTheMainWindowAndStaysInFrontOfItWhenClicked)
{
    FakeMidiSequencer noSequencer;
    AlsaVirtualMidiDriver driver (noSequencer);
    platformSeams.set<VirtualMidiDriver> (&driver);
    constexpr int starts = 10;

    for (int start = 0; start < starts; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start + 1));
        ASSERT_NE (startShowingMainComponent(), nullptr);
        ASSERT_TRUE (waitForTheMainWindowInPlace());
        auto* notice = app->getMidiPortNotice();
        ASSERT_NE (notice, nullptr);
        const auto title = notice->getName().toStdString();
        const auto noticeWindow = (unsigned long) notice->getPeer()->getNativeHandle();

        // A window manager reads the place asked for as it maps a window, from the hints that hold the size limits
        // too: those of the notice and the main window hold both.
        const auto mainWindow = (unsigned long) app->getMainWindow()->getPeer()->getNativeHandle();
        const auto mainHints = screen.getSizeHints (mainWindow);
        EXPECT_TRUE (screen.getSizeHints (noticeWindow).place.has_value()) << "no place asked for the notice";
        EXPECT_TRUE (mainHints.place.has_value()) << "no place asked for the main window";
        EXPECT_TRUE (mainHints.minimumSize.has_value()) << "no size limits for the main window";

        // In its place, centred on the main window (within a frame's offset) and wholly on the screen, in front of
        // it, once a window manager has framed it and the windows have settled.
        const auto main = app->getMainWindow()->getScreenBounds();
        const auto screenArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        const auto inPlace = [&]
        {
            for (const auto& window : screen.getWindows())
                if (window.id == noticeWindow)
                    return (! GetParam() || static_cast<bool> (notice->getPeer()->getFrameSizeIfPresent())) &&
                           screenArea.contains (window.bounds) &&
                           window.bounds.getCentre().getDistanceFrom (main.getCentre()) <= 40;

            return false;
        };
        EXPECT_TRUE (testing_support::runMessageLoopUntil (inPlace, 20000)) << "not centred on the main window";

        const auto inFront = [this, &title] (const auto& now)
        {
            const auto mainTitle = app->getMainWindow()->getName().toStdString();
            return standsInFrontOf (now, title, { mainTitle.c_str() });
        };
        auto titles = waitForStacking (inFront);
        EXPECT_TRUE (inFront (titles)) << describe (titles);

        // The first click into the main window gives it the keys and leaves the notice in front.
        screen.click (pointInTheMainWindow());
        EXPECT_TRUE (
            testing_support::runMessageLoopUntil ([&] { return screen.getFocusedWindow() == mainWindow; }, 20000));
        screen.waitForProgramsToRest();
        testing_support::pumpMessages();
        titles = waitForStacking (inFront);
        EXPECT_TRUE (inFront (titles)) << describe (titles);
        EXPECT_TRUE (inPlace());

        // Each start as the program makes it, on the framework afresh.
        stop();
        juce::shutdownJuce_GUI();
        juce::initialiseJuce_GUI();
    }
}

// Rename Scene lists Cancel first: Return threw the typed name away and Escape applied it. And the dialogs that ask for
// a name opened with the keys on a button or on the window itself, so that typing at once did nothing.
TEST_P (WindowStackingTest, ADialogThatAsksForANameOpensWithTheKeysInItsFieldReturnAppliesItAndEscapeCancels)
{
    auto* main = startShowingMainComponent();
    ASSERT_NE (main, nullptr);
    ASSERT_TRUE (waitForTheMainWindowInPlace());
    auto* scenes = testing_support::findChild<SceneListComponent> (*main);
    auto* arrangementBar = testing_support::findChild<ArrangementToolbarComponent> (*main);
    ASSERT_NE (scenes, nullptr);
    ASSERT_NE (arrangementBar, nullptr);

    // Opened, once its window is on the screen with the keys, as the X server sees them, typed into at once.
    const auto openAndType = [&] (const std::function<void()>& open, const std::string& text)
    {
        // The windows of the dialogs closed before are gone first: a new window may be given the number of one.
        testing_support::pumpMessages();
        screen.waitForProgramsToRest();
        std::set<unsigned long> before;

        for (const auto& window : screen.getWindows())
            before.insert (window.id);

        open();
        const auto focusedOnANewWindow = [&]
        {
            const auto focused = screen.getFocusedWindow();
            return focused != 0 && before.count (focused) == 0;
        };
        EXPECT_TRUE (testing_support::runMessageLoopUntil (focusedOnANewWindow, 20000))
            << "no new window with the keys";
        screen.waitForProgramsToRest();
        testing_support::pumpMessages();
        screen.type (text);
    };
    const auto typedInto = [] (const juce::String& text)
    {
        return testing_support::runMessageLoopUntil (
            [&text]
            {
                auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
                return field != nullptr && field->getText() == text;
            },
            20000);
    };
    const auto closed = [] { return juce::Component::getCurrentlyModalComponent() == nullptr; };

    {
        SCOPED_TRACE ("Rename Scene");
        const auto scene = engine().arrangements().getCurrentSceneTree();
        openAndType ([&] { scenes->renameScene (0); }, "Chorus");
        EXPECT_TRUE (typedInto ("Chorus"));
        screen.pressKey ("Return");
        EXPECT_TRUE (testing_support::runMessageLoopUntil (closed, 20000));
        EXPECT_EQ (scene[IDs::Title].toString(), "Chorus");

        openAndType ([&] { scenes->renameScene (0); }, "Bridge");
        EXPECT_TRUE (typedInto ("Bridge"));
        screen.pressKey ("Escape");
        EXPECT_TRUE (testing_support::runMessageLoopUntil (closed, 20000));
        EXPECT_EQ (scene[IDs::Title].toString(), "Chorus");
    }

    {
        SCOPED_TRACE ("Create Preset");
        openAndType ([&] { scenes->performMenuItem (SceneListComponent::saveAsPresetItem, 0, {}); }, "Lead");
        EXPECT_TRUE (typedInto ("Lead"));
        screen.pressKey ("Return");
        PresetBuilderComponent* builder = nullptr;

        for (int i = 0; builder == nullptr && i < juce::Desktop::getInstance().getNumComponents(); ++i)
            builder =
                testing_support::findChild<PresetBuilderComponent> (*juce::Desktop::getInstance().getComponent (i));

        ASSERT_NE (builder, nullptr);
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [builder] { return builder->getNameBox().getText() == "Lead"; }, 20000));
        screen.pressKey ("Escape");
        EXPECT_TRUE (testing_support::runMessageLoopUntil (closed, 20000));
    }

    {
        // The framework's own chooser, without a chooser of the system's.
        SCOPED_TRACE ("the save chooser");
        openAndType ([&] { invoke (CommandIDs::saveAs); }, "Setlist");
        EXPECT_TRUE (typedInto ("Setlist"));
        screen.pressKey ("Escape");
        EXPECT_TRUE (testing_support::runMessageLoopUntil (closed, 20000));
        EXPECT_FALSE (app->getProject().hasFile());

        openAndType ([&] { invoke (CommandIDs::saveAs); }, "Setlist");
        screen.pressKey ("Return");
        EXPECT_TRUE (testing_support::runMessageLoopUntil (closed, 20000));
        waitForFileWork();
        EXPECT_EQ (app->getProject().getFile().getFileName(), "Setlist.korvel");
    }

    {
        SCOPED_TRACE ("New Arrangement");
        auto& arrangements = engine().arrangements();
        const auto before = arrangements.getNumArrangements();
        openAndType ([&] { arrangementBar->getNewButton().triggerClick(); }, "Encore");
        EXPECT_TRUE (typedInto ("Encore"));
        screen.pressKey ("Return");
        EXPECT_TRUE (testing_support::runMessageLoopUntil (closed, 20000));
        ASSERT_EQ (arrangements.getNumArrangements(), before + 1);
        const auto list = app->getProjectTree().getChildWithName (IDs::ARRANGEMENTMANAGER);
        EXPECT_EQ (list.getChild (list.getNumChildren() - 1)[IDs::Name].toString(), "Encore");

        openAndType ([&] { arrangementBar->getNewButton().triggerClick(); }, "Spare");
        screen.pressKey ("Escape");
        EXPECT_TRUE (testing_support::runMessageLoopUntil (closed, 20000));
        EXPECT_EQ (arrangements.getNumArrangements(), before + 1);
    }
}

INSTANTIATE_TEST_SUITE_P (WindowManagers, WindowStackingTest, ::testing::Values (false, true), nameWindowManagerRun);

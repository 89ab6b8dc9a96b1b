/*
 * Works the controls of an arrangement toolbar and checks what that did to the arrangement
 * manager's node, the selector and the alerts. The fixture binds three arrangements before it
 * builds the toolbar over the project tree. A test that presses, types or chooses then calls
 * settle() before it reads the outcome, usually from the tree as well as from the toolbar, so the
 * two must agree. Arrangements are counted from 0, while selector ids count from 1.
 */
#include "core/ModelIDs.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "support/ThemeScope.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/scene/ArrangementToolbarComponent.h"
#include "ui/scene/AssociatedFilesViewerComponent.h"

namespace
{
/** A toolbar over the open project, with arrangements A, B, C of one scene each. */
class ArrangementToolbarTest : public ArrangementManagerTest
{
protected:
    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        bindArrangements (3, 1);
        settle();
        toolbar = std::make_unique<ArrangementToolbarComponent> (*engine, project->getTree());
        toolbar->setBounds (0, 0, 300, 30);
    }

    void TearDown() override
    {
        // The toolbar was built on the engine and the project tree, so it goes before the base
        // class takes those down.
        toolbar.reset();
        // The lookup can give null, hence the check. The windows are hidden while userInterface is
        // still set, which covers the one the files button leaves open.
        if (auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine))
            windows->hideAllWindows();
        userInterface = nullptr;
        ArrangementManagerTest::TearDown();
    }

    juce::ComboBox& selector() { return toolbar->getSelector(); }

    // Read from the tree and not from the selector, so that a test can compare what is stored with
    // what is shown.
    juce::StringArray names()
    {
        juce::StringArray result;
        for (const auto& node : managerNode)
            result.add (node[IDs::Name].toString());
        return result;
    }

    std::unique_ptr<ArrangementToolbarComponent> toolbar;
};
} // namespace

TEST_F (ArrangementToolbarTest, TheSelectorListsTheArrangementsAndChoosingOneSwitches)
{
    arrangements().setCurrentArrangement (1);
    settle();
    ASSERT_EQ (selector().getNumItems(), 3);
    EXPECT_EQ (selector().getItemText (0), "A");
    // Ids are the child index plus one, so the third arrangement has id 3: a combo box keeps id 0
    // for having no selection.
    EXPECT_EQ (selector().getItemId (2), 3);
    EXPECT_EQ (selector().getText(), "B");

    // The synchronous notification reaches the listeners before the call returns. Id 3 must become
    // arrangement index 2.
    selector().setSelectedId (3, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (currentArrangement(), 2);
    EXPECT_EQ (selector().getText(), "C");
    EXPECT_EQ (toolbar->getArrangementTree(), managerNode.getChild (2));
}

TEST_F (ArrangementToolbarTest, AnUnnamedArrangementShiftsNeitherTheChoiceNorTheShownName)
{
    // An empty name leaves the arrangement in the tree but out of the list: three children, two
    // items. No settle() comes between, so the list has to follow the property change at once.
    managerNode.getChild (0).setProperty (IDs::Name, juce::String(), nullptr);
    ASSERT_EQ (selector().getNumItems(), 2);
    EXPECT_EQ (selector().getItemText (0), "B");

    // Item 1 is now child 2. Taking the item position for the arrangement index would choose child
    // 1, which is B.
    selector().setSelectedItemIndex (1, juce::sendNotificationSync); // "C", the third child
    settle();
    EXPECT_EQ (currentArrangement(), 2);
    EXPECT_EQ (selector().getText(), "C");
}

TEST_F (ArrangementToolbarTest, TypingIntoTheSelectorRenamesTheCurrentArrangement)
{
    auto* label = toolbar->getSelectorComponent().getTextBox();
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->findColour (juce::Label::outlineWhenEditingColourId), getColourForId (42));

    // Setting the text with a notification stands in for a finished edit. Arrangement 0 is
    // current, so only the first name changes and id 1 stays selected.
    label->setText ("Verse", juce::sendNotificationSync);
    settle();
    EXPECT_EQ (names(), juce::StringArray ({ "Verse", "B", "C" }));
    EXPECT_EQ (selector().getItemText (0), "Verse");
    EXPECT_EQ (selector().getSelectedId(), 1);
    EXPECT_EQ (currentArrangement(), 0);

    // A combo box replaces its text label when the look and feel changes, so the pointer in label
    // must not be used after this call and the label is fetched again.
    toolbar->sendLookAndFeelChange();
    ASSERT_NE (toolbar->getSelectorComponent().getTextBox(), nullptr) << "the new label is the one remembered";
    toolbar->getSelectorComponent().getTextBox()->setText ("Chorus", juce::sendNotificationSync);
    settle();
    EXPECT_EQ (names()[0], "Chorus");
}

TEST_F (ArrangementToolbarTest, NewAsksForANameAndAppendsTheArrangementAsCurrent)
{
    // Answer 0 adds nothing, even with a text typed. Answer 1 adds, and an empty text falls back
    // to the default name. That name is added twice here, so names need not be unique.
    const struct
    {
        int answer;
        const char* typed;
        const char* expected; // nullptr: nothing is added
    } cases[] = { { 0, "Ignored", nullptr },
                  { 1, "New Arrangement", "New Arrangement" },
                  { 1, "", "New Arrangement" },
                  { 1, "Outro", "Outro" } };

    for (const auto& c : cases)
    {
        // The old count is also the index of an appended child: with 3 arrangements the new one
        // becomes child 3, and 3 must then be current.
        const auto before = managerNode.getNumChildren();
        alerts.typedTexts = { c.typed };
        toolbar->getNewButton().triggerClick();
        settle();
        ASSERT_EQ (alerts.getNumOpen(), 1);
        const auto& asked = alerts.shown.back();
        EXPECT_EQ (asked.title, "New Arrangement");
        EXPECT_EQ (asked.message, "Enter Name");
        ASSERT_EQ (asked.textFields.size(), 1u);
        EXPECT_EQ (asked.textFields[0].name, "NewArrangementName");
        EXPECT_EQ (asked.textFields[0].text, "New Arrangement");
        alerts.answer (c.answer);
        settle();

        if (c.expected == nullptr)
        {
            EXPECT_EQ (managerNode.getNumChildren(), before);
            continue;
        }

        ASSERT_EQ (managerNode.getNumChildren(), before + 1) << c.typed;
        EXPECT_EQ (currentArrangement(), before);
        EXPECT_EQ (managerNode.getChild (before)[IDs::Name].toString(), c.expected);
        EXPECT_EQ (selector().getText(), c.expected);
    }
}

TEST_F (ArrangementToolbarTest, DeleteAsksFirstAndNeverRemovesTheLastArrangement)
{
    arrangements().setCurrentArrangement (1);
    settle();

    toolbar->getDeleteButton().triggerClick();
    settle();
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Delete Arrangement");
    EXPECT_EQ (alerts.shown[0].message, "Are you sure you want to delete the current arrangement?");
    alerts.answer ("Cancel");
    settle();
    EXPECT_EQ (names(), juce::StringArray ({ "A", "B", "C" }));

    // Two confirmed deletions bring three arrangements down to one.
    for (int i = 0; i < 2; ++i)
    {
        toolbar->getDeleteButton().triggerClick();
        settle();
        alerts.answer ("OK");
        settle();
    }

    ASSERT_EQ (managerNode.getNumChildren(), 1);
    EXPECT_EQ (selector().getNumItems(), 1);
    // Which arrangement is left is not fixed here; the selector only has to show the one the tree
    // still holds.
    EXPECT_EQ (selector().getText(), names()[0]);

    // With one arrangement left the press brings an error in place of the question. It is the
    // fourth alert of this test, so it is read from the back of the list.
    toolbar->getDeleteButton().triggerClick();
    settle();
    EXPECT_EQ (alerts.shown.back().title, "Error");
    EXPECT_EQ (alerts.shown.back().message, "You can't delete the last Arrangement");
    alerts.answer ("OK");
    settle();
    EXPECT_EQ (managerNode.getNumChildren(), 1);
}

TEST_F (ArrangementToolbarTest, TheButtonsSitRightToLeftAndTheSelectorTakesTheRest)
{
    EXPECT_EQ (toolbar->getDeleteButton().getBounds(), juce::Rectangle<int> (270, 0, 30, 30));
    EXPECT_EQ (toolbar->getAssociatedFilesButton().getBounds(), juce::Rectangle<int> (240, 0, 30, 30));
    EXPECT_EQ (toolbar->getNewButton().getBounds(), juce::Rectangle<int> (210, 0, 30, 30));
    // The three buttons leave 210 of the 300 pixels. The selector starts 5 in and stops 8 short of
    // the New button: 210 - 5 - 8 = 197.
    EXPECT_EQ (toolbar->getSelectorComponent().getBounds(), juce::Rectangle<int> (5, 5, 197, 20));
    EXPECT_EQ (selector().getBounds(), juce::Rectangle<int> (0, 0, 197, 20));

    EXPECT_EQ (toolbar->getNewButton().getTooltip(), "Create a new Arrangement");
    EXPECT_EQ (toolbar->getDeleteButton().getTooltip(), "Delete the current Arrangement");
    EXPECT_TRUE (toolbar->getAssociatedFilesButton().getTooltip().startsWith ("Add associated, non-Korvel files"));

    // At 80 wide the two right buttons take 60, so New gets the 20 that are left. Nothing remains
    // for the selector, whose width must stop at 0 and not turn negative.
    toolbar->setBounds (0, 0, 80, 30);
    EXPECT_EQ (toolbar->getNewButton().getX(), 0);
    EXPECT_EQ (toolbar->getNewButton().getWidth(), 20);
    EXPECT_EQ (toolbar->getSelectorComponent().getBounds(), juce::Rectangle<int> (5, 5, 0, 20));

    // Back to full width, since the pixel read below at x = 100 would lie outside a toolbar of 80.
    toolbar->setBounds (0, 0, 300, 30);
    for (const auto theme : { 1, 0 })
    {
        testing_support::ThemeScope scope (theme);
        toolbar->sendLookAndFeelChange();
        const auto image = testing_support::renderComponent (*toolbar);
        // The selector begins at y = 5, so a pixel at y = 1 shows the toolbar's own background.
        EXPECT_EQ (image.getPixelAt (100, 1), getThemedColour (29, 37)) << "theme " << theme;
        testing_support::saveTestImage (image, theme == 1 ? "arrangement-toolbar-light" : "arrangement-toolbar-dark");
    }
}

TEST_F (ArrangementToolbarTest, TheFilesButtonOpensTheViewerOfTheCurrentArrangement)
{
    arrangements().setCurrentArrangement (2);
    settle();
    toolbar->getAssociatedFilesButton().triggerClick();
    settle();

    const auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
    ASSERT_EQ (windows.size(), 1);
    // An entry of the list can hold a null component, so this is checked before the window is
    // used.
    ASSERT_NE (windows[0].getComponent(), nullptr);
    EXPECT_EQ (windows[0]->getName(), "Associated Files");
    auto* viewer = dynamic_cast<AssociatedFilesViewerComponent*> (windows[0]->getContentComponent());
    ASSERT_NE (viewer, nullptr);
    // The third arrangement is the current one, so a viewer tied to the first would fail here.
    EXPECT_EQ (viewer->getArrangementTree(), managerNode.getChild (2));
}

/*
 * Checks how the sidebar's panels are stacked, resized, reordered, stored and restored. The layout
 * is a tree of panel nodes, each with a name and a height, kept in the settings under
 * SidebarState. The list takes it up when constructed and stores it by the time it is destroyed,
 * so a test writes a layout with storeLayout before makeList and reads the result with closeList.
 * Panel components and tree nodes hold the same order, read by panelOrder and treeOrder. Expected
 * positions follow from the heights and a gap of 7 pixels below each panel.
 */
#include "SidebarTest.h"

#include "core/ModelIDs.h"
#include "support/ComponentImages.h"
#include "ui/sidebar/DynamicSidebarComponent.h"
#include "ui/sidebar/SidebarIDs.h"
#include "ui/sidebar/TooltipDisplayComponent.h"

namespace
{
class SidebarFrameworkTest : public SidebarTest
{
protected:
    // The list stores its layout in its engine's settings as it goes: before the engine.
    void TearDown() override
    {
        list.reset();
        SidebarTest::TearDown();
    }

    SidebarPanelListComponent& makeList()
    {
        list = std::make_unique<SidebarPanelListComponent> (*engine);
        // Only the width is imposed. The height is the one the list worked out from its panels and
        // is passed back unchanged.
        list->setSize (SidebarPanelListComponent::defaultWidth, list->getHeight());
        return *list;
    }

    /** Destroys the list, which stores its layout, and returns the stored tree. */
    juce::ValueTree closeList()
    {
        // References to the list and its panels end here, so a test finishes with them before it
        // calls closeList.
        list.reset();
        return settings->getXmlValue (IDs::SidebarState);
    }

    // Writes the raw text, so a test can also store XML that does not parse.
    void storeLayout (const juce::String& xml) { settings->getPropertiesFile().setValue ("SidebarState", xml); }

    juce::StringArray panelOrder()
    {
        juce::StringArray names;

        // Asks the panel components in their stacking order, whereas treeOrder reads the nodes of
        // whichever tree it is given, live or stored.
        for (int i = 0; i < list->getNumPanels(); ++i)
            names.add (list->getPanel (i)->getTree()[IDs::Name].toString());

        return names;
    }

    static juce::StringArray treeOrder (const juce::ValueTree& listTree)
    {
        juce::StringArray names;

        for (const auto& child : listTree)
            names.add (child[IDs::Name].toString());

        return names;
    }

    /** Drags the panel's bottom edge by dy pixels, as the mouse would. */
    void dragBottomEdge (SidebarPanelComponent& panel, int dy)
    {
        auto* edge = testing_support::findChild<juce::ResizableEdgeComponent> (panel);
        // Inside a helper a failed ASSERT leaves only the helper; the test that called it carries
        // on.
        ASSERT_NE (edge, nullptr);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> start (10.0f, 2.0f);
        const auto now = juce::Time::getCurrentTime();

        auto event = [&] (juce::Point<float> at, bool dragged)
        {
            // Both positions are relative to the edge, and start is given as the place where the
            // button went down. The drag distance JUCE derives from them is therefore exactly dy.
            return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     edge, edge, now, start, now, 1, dragged);
        };

        // Called through the Component base, whose mouse handlers are public. The press must come
        // first, since the edge notes the original bounds then and applies the drag distance to
        // those.
        juce::Component& target = *edge;
        target.mouseDown (event (start, false));
        target.mouseDrag (event (start.translated (0.0f, (float) dy), true));
        target.mouseUp (event (start.translated (0.0f, (float) dy), true));
    }

    juce::DragAndDropTarget::SourceDetails panelDrag (SidebarPanelComponent* panel, juce::Point<int> at)
    {
        // A panel drag is known by this string and by its source component, the panel itself. The
        // point is in the list's coordinates, so it can be compared with panel bounds.
        return { "SidebarPanel", panel, at };
    }

    std::unique_ptr<SidebarPanelListComponent> list;
};
} // namespace

TEST_F (SidebarFrameworkTest, FirstRunStacksTheFourPanelsWithGapsAndStoresThemInThatOrder)
{
    bindArrangements (1);
    auto& panels = makeList();

    EXPECT_EQ (panels.getTitle(), "Sidebar");
    ASSERT_EQ (panels.getNumPanels(), 4);
    EXPECT_EQ (panelOrder(), juce::StringArray (SidebarPanelListComponent::sidebarPanelNames));

    // Each top is the one before plus that panel's height plus 7: 0 + 240 + 7 = 247, 247 + 140 + 7
    // = 394, 394 + 160 + 7 = 561.
    const int heights[] { 240, 140, 160, 130 }, tops[] { 0, 247, 394, 561 };
    const char* titles[] { "Devices", "Scenes", "Device Inputs", "Info" };

    for (int i = 0; i < 4; ++i)
    {
        auto* panel = panels.getPanel (i);
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, tops[i], 334, heights[i])) << i;
        EXPECT_EQ (panel->getContents().getPanelTitle(), titles[i]);
    }

    EXPECT_TRUE (panels.getPanel (0)->getAddButton().isVisible());
    EXPECT_EQ (panels.getPanel (0)->getAddButton().getTitle(), "Add a new device");
    EXPECT_EQ (panels.getPanel (1)->getAddButton().getTitle(), "Create a new scene");
    // The device inputs panel offers nothing to add, so its button is hidden.
    EXPECT_FALSE (panels.getPanel (2)->getAddButton().isVisible());
    EXPECT_EQ (panels.getPanel (0)->getTitle(), "Devices");
    EXPECT_FALSE (panels.getPanel (3)->isAccessible());

    const auto stored = closeList();
    EXPECT_EQ (treeOrder (stored), juce::StringArray (SidebarPanelListComponent::sidebarPanelNames));
    // Each element carries its height, then its name.
    const auto xml = juce::parseXML (settings->getPropertiesFile().getValue ("SidebarState"));
    // The text is parsed as XML instead of read as a tree because the order of the attributes is
    // checked, and the XML element gives them by index.
    ASSERT_NE (xml, nullptr);
    const int defaults[] { 240, 140, 160, 130 };

    for (int i = 0; i < 4; ++i)
    {
        const auto* element = xml->getChildElement (i);
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getTagName(), "SIDEBARPANEL");
        EXPECT_EQ (element->getAttributeName (0), "Height");
        EXPECT_EQ (element->getIntAttribute ("Height"), defaults[i]);
        EXPECT_EQ (element->getAttributeName (1), "Name");
    }
}

TEST_F (SidebarFrameworkTest, StoredLayoutIsRestoredWithoutStalePanelsAndWithNoPanelBelowTheMinimum)
{
    bindArrangements (1);
    // Four cases in one layout: an order other than the default, a height of its own (300), a name
    // that no panel has any more, and a height below the minimum (50). The fourth known panel is
    // left out altogether.
    storeLayout ("<SIDEBARPANELLIST>"
                 "<SIDEBARPANEL Height=\"140\" Name=\"ArrangementListBoxComponent\"/>"
                 "<SIDEBARPANEL Height=\"300\" Name=\"DeviceManagerComponent\"/>"
                 "<SIDEBARPANEL Height=\"90\" Name=\"RetiredPanel\"/>"
                 "<SIDEBARPANEL Height=\"50\" Name=\"TooltipDisplayComponent\"/>"
                 "</SIDEBARPANELLIST>");

    makeList();

    // The device input panel had no stored node: it comes last with its default height.
    EXPECT_EQ (panelOrder(), juce::StringArray ({ "ArrangementListBoxComponent", "DeviceManagerComponent",
                                                  "TooltipDisplayComponent", "DeviceInputSelectorComponent" }));
    // Indexes count the panels that remain: with the stale node dropped, the tooltip panel is at
    // 2, and its stored 50 has been raised to 100.
    EXPECT_EQ (list->getPanel (1)->getHeight(), 300);
    EXPECT_EQ (list->getPanel (2)->getHeight(), 100);
    EXPECT_EQ (list->getPanel (3)->getHeight(), 160);

    const auto stored = closeList();
    EXPECT_EQ (treeOrder (stored), juce::StringArray ({ "ArrangementListBoxComponent", "DeviceManagerComponent",
                                                        "TooltipDisplayComponent", "DeviceInputSelectorComponent" }));
    // The raised height is written back too, so the 50 does not return at the next start.
    EXPECT_EQ ((int) stored.getChild (2)[IDs::Height], 100);
}

TEST_F (SidebarFrameworkTest, UnreadableStoredLayoutGivesTheDefaultOne)
{
    bindArrangements (1);
    // Cut off in the middle of a tag, so no tree can be made from it.
    storeLayout ("<SIDEBARPANELLIST><SIDEBARPANEL");
    makeList();
    EXPECT_EQ (panelOrder(), juce::StringArray (SidebarPanelListComponent::sidebarPanelNames));
    EXPECT_EQ (list->getPanel (0)->getHeight(), 240);
}

TEST_F (SidebarFrameworkTest, DraggingABottomEdgeResizesThePanelNotBelow100AndMovesThoseBelow)
{
    bindArrangements (1);
    auto& panels = makeList();
    auto& devices = *panels.getPanel (0);

    // 240 + 60 = 300, so the next panel starts at 300 + 7 = 307.
    dragBottomEdge (devices, 60);
    EXPECT_EQ (devices.getHeight(), 300);
    EXPECT_EQ ((int) devices.getTree()[IDs::Height], 300);
    EXPECT_EQ (panels.getPanel (1)->getY(), 307);
    // The gap also follows the last panel, hence four gaps for four panels: 730 + 28 = 758.
    EXPECT_EQ (panels.getHeight(), 300 + 140 + 160 + 130 + 4 * 7);

    // 300 - 250 would be 50, so the height stops at 100. The panel and its node must agree on the
    // limited value.
    dragBottomEdge (devices, -250);
    EXPECT_EQ (devices.getHeight(), 100);
    EXPECT_EQ ((int) devices.getTree()[IDs::Height], 100);
    EXPECT_EQ (panels.getPanel (1)->getY(), 107);
}

TEST_F (SidebarFrameworkTest, DraggingAPanelOverTheMiddleOfAnotherTakesItsPlaceAtOnce)
{
    bindArrangements (1);
    auto& panels = makeList();
    auto* devices = panels.getPanel (0);
    auto* inputs = panels.getPanel (2);
    // Taken before the drag starts, because reordering moves the panels and with them their
    // bounds.
    const auto inputsMiddle = inputs->getBounds().getCentre();

    // The dragged panel is hidden but keeps its place in the stack, so the positions of the others
    // stay as they were.
    panels.dragOperationStarted (panelDrag (devices, { 10, 10 }));
    EXPECT_FALSE (devices->isVisible());

    // The top and bottom 20 pixels of the scene list's middle band are outside it: no reorder.
    const auto scenes = panels.getPanel (1)->getBounds();
    // The scene panel spans 247 to 387. With 20 pixels left out at either end the band runs from
    // 267 to 367, and the points tried are 257 and 377.
    panels.itemDragMove (panelDrag (devices, { 10, scenes.getY() + 10 }));
    panels.itemDragMove (panelDrag (devices, { 10, scenes.getBottom() - 10 }));
    EXPECT_EQ (treeOrder (panels.getTree()), juce::StringArray (SidebarPanelListComponent::sidebarPanelNames));

    // The point is at 394 + 80 = 474. The devices panel goes from index 0 to 2 and the two it
    // passes each move up by one.
    panels.itemDragMove (panelDrag (devices, inputsMiddle));
    EXPECT_EQ (treeOrder (panels.getTree()),
               juce::StringArray ({ "ArrangementListBoxComponent", "DeviceInputSelectorComponent",
                                    "DeviceManagerComponent", "TooltipDisplayComponent" }));
    // The same component sits at the new index: a reorder moves panels and does not build new
    // ones. It stays hidden while the drag lasts.
    EXPECT_EQ (panels.getPanel (2), devices);
    EXPECT_FALSE (devices->isVisible());

    // The order was already changed by the move. Dropping leaves it alone, and the panel is
    // visible again once the drag has ended.
    panels.itemDropped (panelDrag (devices, inputsMiddle));
    panels.dragOperationEnded (panelDrag (devices, inputsMiddle));
    EXPECT_TRUE (devices->isVisible());
    EXPECT_EQ (panels.getDraggedPanel(), nullptr);
    EXPECT_EQ (devices->getY(), 140 + 7 + 160 + 7);
    // Closing destroys the panels, so this comes after the last use of devices.
    EXPECT_EQ (treeOrder (closeList())[2], "DeviceManagerComponent");
}

TEST_F (SidebarFrameworkTest, ADragThatIsNoPanelReordersNothing)
{
    bindArrangements (1);
    auto& panels = makeList();
    juce::Component stranger;
    const auto inputsMiddle = panels.getPanel (2)->getBounds().getCentre();

    // A scene drag at a point where a panel drag would reorder, so it is the description and
    // source that must keep the panels still.
    const juce::DragAndDropTarget::SourceDetails scene { juce::Array<juce::var> { juce::var ("Scene"), 0 }, &stranger,
                                                         inputsMiddle };
    panels.dragOperationStarted (scene);
    panels.itemDragMove (scene);
    EXPECT_EQ (treeOrder (panels.getTree()), juce::StringArray (SidebarPanelListComponent::sidebarPanelNames));
    EXPECT_TRUE (panels.getPanel (0)->isVisible());
}

TEST_F (SidebarFrameworkTest, ScrollingShowsATopShadowAsDeepAsTheScrollUpTo80)
{
    bindArrangements (1);
    DynamicSidebarComponent sidebar (*engine);
    sidebar.setSize (334, 300);
    auto& viewport = sidebar.getViewport();

    // Paints only the viewport's overlay onto a clear image, so the alpha read at x = 100 is that
    // of the shadow alone.
    auto topAlpha = [&] (int y)
    {
        juce::Image image (juce::Image::ARGB, 334, 300, true);
        juce::Graphics g (image);
        viewport.paintOverChildren (g);
        return image.getPixelAt (100, y).getAlpha();
    };

    EXPECT_FALSE (viewport.isTopShadowShown());
    // The panels take 670 pixels and their gaps 28, 698 in all, against a sidebar 300 high, so
    // there is more below from the start.
    EXPECT_TRUE (viewport.isBottomShadowShown());
    EXPECT_EQ (topAlpha (0), 0);

    viewport.setViewPosition (0, 30);
    EXPECT_TRUE (viewport.isTopShadowShown());
    EXPECT_FLOAT_EQ (SidebarViewport::shadowAlpha (30), 0.15f);
    // 0.15 * 255 is 38.25, so about 38 at the top row. The shadow then fades over the 30 pixels
    // scrolled: almost nothing at row 29, nothing at row 31.
    EXPECT_NEAR (topAlpha (0), juce::roundToInt (0.15f * 255.0f), 1);
    EXPECT_LT (topAlpha (29), 3);
    EXPECT_EQ (topAlpha (31), 0);

    viewport.setViewPosition (0, 0);
    EXPECT_FALSE (viewport.isTopShadowShown());

    // At the very bottom there is nothing more below.
    viewport.setViewPosition (0, sidebar.getPanelList().getHeight());
    // The position asked for is the full height of the list, beyond the last possible view; the
    // viewport limits it to the end of its content.
    EXPECT_FALSE (viewport.isBottomShadowShown());
}

TEST_F (SidebarFrameworkTest, TooltipsOfTheMainWindowShowInsideTheInfoPanel)
{
    bindArrangements (1);
    auto& panels = makeList();
    // The cast is to a reference, so a panel of another type at index 3 throws and fails the test
    // at this point.
    auto& info = dynamic_cast<TooltipDisplayComponent&> (panels.getPanel (3)->getContents());
    // A tooltip window with a parent is shown as a child inside it and not as a window of its own
    // on the desktop.
    EXPECT_EQ (info.getTooltipWindow().getParentComponent(), &info);
}

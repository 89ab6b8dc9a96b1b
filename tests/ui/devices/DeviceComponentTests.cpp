/*
 * Tests the tiles that stand for devices in the sidebar, from the layout of their controls to the
 * callouts that explain a failed connection. A test usually makes a device through the project's
 * device manager, puts a tile on it, and then drives one side and looks at the other: a click must
 * reach the device's tree, and a change or problem of the device must reach the tile. The fixture
 * replaces alerts and popup menus with scripted ones, so questions and menus are recorded as data
 * and answered by the test. Time is moved by hand where a rule depends on how long ago a click
 * was. Painting is checked by rendering to an image and comparing exact colours at chosen pixels.
 */
#include "model/Project.h"
#include "model/UndoController.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"
#include "support/TestDevice.h"
#include "support/TestGlove.h"
#include "support/ThemeScope.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/devices/DeviceDiscoveryComponent.h"
#include "ui/devices/DeviceKindViews.h"
#include "ui/devices/PlainDeviceComponent.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr int tileWidth = 158, tileHeight = 181; // as the sidebar's device list sizes its tiles

// An empty page is enough, since the tests ask which tile the inspector area shows and how many
// pages were made, not what is on them.
class DeviceTilePage final : public InspectorComponent
{
public:
    DeviceTilePage() : InspectorComponent ("test") {}
    void layoutHeaderContent (juce::Rectangle<int>) override {}
};

/** A tile that records what the base hands its hooks. */
class HookedTile final : public DeviceComponent
{
public:
    HookedTile (Device& device, bool connect, bool battery) : DeviceComponent (device, connect, battery) {}

    // Counted so that a test can tell one page per click from several, because both a click and a
    // change of the current device lead to the inspector.
    std::unique_ptr<InspectorComponent> createInspectorComponent() override
    {
        ++pagesMade;
        return std::make_unique<DeviceTilePage>();
    }

    /** What a kind's tile does when its connect button asked the device to connect. */
    void connectClicked() { explainConnectionProblemAfterClick(); }

    // The rectangle comes by reference, but nothing is cut off it here, so the base carries on
    // with exactly what it offered and the copy shows that offer.
    void layoutExtraControls (juce::Rectangle<int>& strip) override { bottomStrip = strip; }
    void layoutSideControls (juce::Rectangle<int>& column) override { sideColumn = column; }
    // Names are kept in order of arrival, with repeats, and without the tree they came from. A
    // test can therefore ask whether a property was heard of, but not whose it was.
    void devicePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        changedProperties.add (property.toString());
    }

    juce::Rectangle<int> bottomStrip, sideColumn;
    juce::StringArray changedProperties;
    int pagesMade = 0;
};

/** A device of whatever type its node names, for the kinds whose drivers the test does not need. */
class AnyKindDevice final : public StubDevice
{
public:
    // The type is read from the node, so this one class can be registered under many kinds and
    // each device still reports the kind it was made for.
    AnyKindDevice (DeviceManager& manager, const juce::ValueTree& node)
        : StubDevice (manager, node[IDs::DeviceType].toString(), "Any Kind")
    {
        setTree (node);
    }

    // The icon tests write their square picture under this same name. With another name here, the
    // tiles would not find it.
    juce::String getIconName() const override { return "test"; }
};

/** A device whose every chosen board is taken elsewhere, as it says at once. */
class RefusingDevice final : public StubDevice,
                             public DeviceConnectionClient
{
public:
    RefusingDevice (DeviceManager& manager, const juce::ValueTree& node)
        : StubDevice (manager, "RefusingDevice", "Refusing")
    {
        setTree (node);
    }

    // The refusal is sent within the call, so a test can look for its effect as soon as the choice
    // has been made, without moving the clock. The device offered is not kept.
    void connectToDevice (std::shared_ptr<DiscoveredDevice> device) override
    {
        sendConnectionProblem (device->name + " is connected to another tile already.");
    }
};

/** The items of a menu and of its sub-menus, as "text (id)", sub-menus as "text: [...]". */
juce::String describeMenu (const juce::PopupMenu& menu)
{
    // Calls itself for each sub-menu, so nesting of any depth ends up in one string that a test
    // can compare whole. A ticked, disabled item "Mute" with id 4 would read "Mute (4, ticked,
    // disabled)".
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // An item with a sub-menu is described by its text and contents alone; its own id, tick
        // and enabled state are left out.
        if (item.subMenu != nullptr)
            items.add (item.text + ": [" + describeMenu (*item.subMenu) + "]");
        else
            items.add (item.text + " (" + juce::String (item.itemID) + (item.isTicked ? ", ticked" : "") +
                       (item.isEnabled ? "" : ", disabled") + ")");
    }

    return items.joinIntoString (", ");
}

// Gives each test an engine whose questions land in alerts and whose menus land in shownMenus. Set
// chooseFromMenu before the click that opens a menu, because the answer is read while the menu is
// being "shown".
class DeviceTileTest : public ProjectEngineTest
{
protected:
    // The engine gets the address of a member of this fixture. Members go before the base class
    // part does, so nothing in the base's destructor may still use the alerts.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<Alerts> (&alerts); }

    void SetUp() override
    {
        // Has to come first, as the next line already uses the engine it sets up.
        ProjectEngineTest::SetUp();
        TestDevice::registerKind (engine->devices());
        // The handler stands in for the real menu: it records the description and returns the id
        // of the chosen item at once, so no message loop is needed. It captures this, which is why
        // TearDown must take it out again.
        SidebarMenus::install (
            [this] (const juce::PopupMenu& menu)
            {
                shownMenus.add (describeMenu (menu));
                return chooseFromMenu;
            });
    }

    void TearDown() override
    {
        // Replaces the handler with an empty one before anything else is torn down, so no later
        // menu can call into a fixture that is gone.
        SidebarMenus::install ({});
        ProjectEngineTest::TearDown();
    }

    std::shared_ptr<Device> addDevice (const juce::String& type = TestDevice::type.toString(),
                                       const juce::String& name = "Left Hand")
    {
        // Type and name are written before createDevice sees the node, since the type decides
        // which registered kind is built. No undo manager is passed, so these writes leave no
        // undoable step.
        auto node = TestDevice::makeNode();
        node.setProperty (IDs::DeviceType, type, nullptr);
        node.setProperty (IDs::UserDeviceName, name, nullptr);
        return manager().createDevice (node);
    }

    // Must be called before addDevice with the same type. The factory is handed the node first and
    // the manager second, while the device's constructor takes them the other way round.
    void registerAnyKind (const juce::Identifier& type)
    {
        engine->devices().registerDeviceKind (type, "Any Kind",
                                              [] (const juce::ValueTree& node, DeviceManager& manager)
                                              { return std::make_shared<AnyKindDevice> (manager, node); });
    }

    // The service is dereferenced unchecked, so this relies on the engine having an inspector
    // area.
    InspectorContainerComponent& area() { return *UserInterface::serviceOf<InspectorContainerComponent> (*engine); }

    ScriptedAlerts alerts;
    juce::StringArray shownMenus;
    // 0 is what a popup menu returns when it is dismissed, so a test that sets nothing behaves
    // like a user who clicks away.
    int chooseFromMenu = 0;
};
} // namespace

TEST_F (DeviceTileTest, TheBaseControlsTakeTheirPlacesWithOrWithoutConnectButtonAndBatteryMeter)
{
    auto device = addDevice();

    struct Case
    {
        bool connect, battery;
        juce::Rectangle<int> connectBounds, batteryBounds, sideColumn;
    };

    const auto W = tileWidth, H = tileHeight;

    // With a tile of 158 x 181, the connect button covers y 49 to 67 and the side column starts 4
    // below it, at 71; without the button the column moves up to 49. It ends at 132, where the
    // battery meter begins, or at 152 without a meter. Hence the heights 132 - 71 = 61, 152 - 71 =
    // 81, 132 - 49 = 83 and 152 - 49 = 103.
    for (const auto& c :
         { Case { true, true, { W - 23, 49, 18, 18 }, { W - 19, H - 49, 10, 20 }, { W - 23, 71, 18, 61 } },
           Case { true, false, { W - 23, 49, 18, 18 }, {}, { W - 23, 71, 18, 81 } },
           Case { false, true, {}, { W - 19, H - 49, 10, 20 }, { W - 23, 49, 18, 83 } },
           Case { false, false, {}, {}, { W - 23, 49, 18, 103 } } })
    {
        SCOPED_TRACE (juce::String ("connect ") + (c.connect ? "shown" : "hidden") + ", battery " +
                      (c.battery ? "shown" : "hidden"));
        HookedTile tile (*device, c.connect, c.battery);
        tile.setSize (W, H);

        // The area returned is 5, 22, 148 x 130. It ends at y 152, 5 above the bottom strip at
        // 157, and it still includes the side column's x range of 135 to 153, so a kind's own
        // content has to keep clear of that column itself.
        EXPECT_EQ (tile.layoutDeviceControls(), juce::Rectangle<int> (5, 22, W - 10, H - 51));
        EXPECT_EQ (tile.bottomStrip, juce::Rectangle<int> (5, H - 24, W - 10, 21));
        EXPECT_EQ (tile.sideColumn, c.sideColumn);
        EXPECT_EQ (tile.getDeleteButton().getBounds(), juce::Rectangle<int> (W - 23, 2, 18, 18));
        // Ends at x 132, 3 short of the delete button at 135.
        EXPECT_EQ (tile.getNameBox().getBounds(), juce::Rectangle<int> (5, 2, W - 31, 18));
        EXPECT_EQ (tile.getMuteButton().getBounds(), juce::Rectangle<int> (W - 23, 27, 18, 18));
        EXPECT_EQ (tile.getConnectionStrength().getBounds(), juce::Rectangle<int> (10, H - 48, 19, 19));
        EXPECT_EQ (tile.getConnectButton().getBounds(), c.connectBounds);
        // The meter is 10 wide at x 139, which centres it under the 18 wide buttons at 135: both
        // have their middle at 144.
        EXPECT_EQ (tile.getBatteryMeter().getBounds(), c.batteryBounds);

        // Both widgets are children whatever the flags say.
        EXPECT_EQ (tile.getConnectButton().getParentComponent(), &tile);
        EXPECT_EQ (tile.getBatteryMeter().getParentComponent(), &tile);
    }
}

TEST_F (DeviceTileTest, TheControlsAreBoundToTheDeviceWithoutUndo)
{
    // Held here and declared before the tile, so the device object outlives the tile that refers
    // to it, even after the delete button has taken it out of the project.
    auto device = addDevice();
    // A ValueTree is a handle to shared data, so this one sees what the controls write and can
    // still be asked for its parent once the device has been removed.
    auto tree = device->getTree();
    HookedTile tile (*device, true, true);
    tile.setSize (tileWidth, tileHeight);

    EXPECT_EQ (tile.getTitle(), "Left Hand");
    EXPECT_EQ (tile.getNameBox().getText(), "Left Hand");
    EXPECT_EQ (tile.getNameBox().getDescription(), "Device Name: Left Hand");
    EXPECT_EQ (tile.getNameBox().getStyle(), "TextBoxStyleOutlined");
    EXPECT_TRUE (tile.getNameBox().isEditableOnSingleClick());
    EXPECT_FALSE (tile.getNameBox().isEditableOnDoubleClick());
    EXPECT_EQ (tile.getDeleteButton().getTitle(), "Delete Device");
    EXPECT_EQ (tile.getMuteButton().getTitle(), "Device Mute");
    EXPECT_EQ (tile.getConnectButton().getTitle(), "Connect Button");
    EXPECT_EQ ((int) tile.getConnectButton().state.getValue(), 0);
    // Neither of the two indicators is offered to screen readers as an element of its own.
    EXPECT_FALSE (tile.getBatteryMeter().isAccessible());
    EXPECT_FALSE (tile.getConnectionStrength().isAccessible());

    // A committed name reaches the tree as no undoable step; the tile keeps the title it was built with.
    auto& undoManager = *UndoController::getUndoManager (*engine);
    // Starts from an empty history, so that if canUndo is true further down, the edits made here
    // must have caused it.
    undoManager.clearUndoHistory();
    tile.getNameBox().showEditor();
    ASSERT_NE (tile.getNameBox().getCurrentTextEditor(), nullptr);
    tile.getNameBox().getCurrentTextEditor()->setText ("Right Hand");
    // The argument says whether to discard the editor's text; false commits it, as pressing return
    // would.
    tile.getNameBox().hideEditor (false);
    EXPECT_EQ (tree[IDs::UserDeviceName].toString(), "Right Hand");
    EXPECT_EQ (tile.getTitle(), "Left Hand");

    tile.getMuteButton().triggerClick();
    // triggerClick only posts the click. Until the messages are pumped, the button has done
    // nothing and the tree is unchanged.
    testing_support::pumpMessages();
    EXPECT_TRUE ((bool) tree[IDs::Mute]);
    // The other direction of the binding: a value written to the tree shows in the button without
    // any messages being pumped.
    tree.setProperty (IDs::Mute, false, nullptr);
    EXPECT_FALSE (tile.getMuteButton().getToggleState());
    EXPECT_FALSE (undoManager.canUndo());

    // With no mapping using it, the delete button removes the device at once.
    tile.getDeleteButton().triggerClick();
    testing_support::pumpMessages();
    // A node without a parent is no longer part of the project. The empty list of alerts below
    // shows that no question came before the removal.
    EXPECT_FALSE (tree.getParent().isValid());
    EXPECT_TRUE (alerts.shown.empty());
}

TEST_F (DeviceTileTest, AClickMakesTheDeviceCurrentAndShowsItsInspector)
{
    auto first = addDevice(), second = addDevice();
    // A common parent with room for two tiles side by side. It is declared before them, so the
    // tiles are destroyed first and take themselves out of it.
    juce::Component list;
    list.setSize (2 * tileWidth, tileHeight);
    HookedTile tileA (*first, false, false), tileB (*second, false, false);

    for (auto* tile : { &tileA, &tileB })
    {
        list.addAndMakeVisible (tile);
        tile->setSize (tileWidth, tileHeight);
    }

    tileB.setTopLeftPosition (tileWidth, 0);

    // The point lies in the tile's body, below the header controls and left of the side column at
    // x 135, so the tile itself is hit and none of its buttons.
    tileA.mouseDown (testing_support::mouseEventOn (tileA, { 60.0f, 80.0f }));
    EXPECT_TRUE (manager().isCurrentDevice (first->getTree()));
    EXPECT_EQ (area().getCurrentInspectable(), &tileA);
    // The click also changes the current device, which by itself shows the inspector too, as
    // tested below. Together they must still make one page and not two.
    EXPECT_EQ (tileA.pagesMade, 1);
    EXPECT_TRUE (shownMenus.isEmpty()) << "a left click shows no menu";

    // The current tile is outlined in the accent colour, the other is not.
    const auto accent = getColourForId (ColourIds::accent);
    // Looks at 60 pixels of the tile's bottom row, y 180 of 181, well away from the rounded
    // corners. An outlined tile must have the accent colour in more than 50 of them, the other
    // tile in none.
    auto outlined = [&] (HookedTile& tile) {
        return testing_support::countPixels (testing_support::renderComponent (tile), { 40, 180, 60, 1 }, accent);
    };
    EXPECT_GT (outlined (tileA), 50);
    EXPECT_EQ (outlined (tileB), 0);

    // A change of the current device that no click made shows the inspector too.
    manager().getDeviceManagerTree().setProperty (IDs::CurrentDevice, 1, nullptr);
    EXPECT_EQ (area().getCurrentInspectable(), &tileB);
    // CurrentDevice is a property of the manager's tree and not of a device's node, so the hook
    // hears of changes above its own device as well.
    EXPECT_TRUE (tileB.changedProperties.contains ("CurrentDevice"));
    EXPECT_GT (outlined (tileB), 50);
    EXPECT_EQ (outlined (tileA), 0);

    // Command 0 shows the tile's inspector; other commands do nothing.
    tileA.handleCommandMessage (1);
    EXPECT_EQ (area().getCurrentInspectable(), &tileB);
    tileA.handleCommandMessage (0);
    EXPECT_EQ (area().getCurrentInspectable(), &tileA);

    // Every property change under the device manager's tree reaches the hook, other devices' too.
    second->getTree().setProperty (IDs::UserDeviceName, "Other", nullptr);
    EXPECT_TRUE (tileA.changedProperties.contains ("UserDeviceName"));
}

TEST_F (DeviceTileTest, ARightClickMakesTheDeviceCurrentThenOffersTheConversions)
{
    auto device = addDevice();
    // A deep copy is needed. A second handle to the same node would change along with it, and the
    // comparison at the end could never fail.
    const auto treeBefore = device->getTree().createCopy();
    HookedTile tile (*device, false, false);
    tile.setSize (tileWidth, tileHeight);

    tile.mouseDown (testing_support::mouseEventOn (tile, { 60.0f, 80.0f }, juce::ModifierKeys::rightButtonModifier));

    // chooseFromMenu is still 0, so the menu counts as shown and dismissed.
    ASSERT_EQ (shownMenus.size(), 1);
    // The test device's type is none of these three, so none is left out. The ids matter: they are
    // what convertTo is given in the next test.
    EXPECT_EQ (shownMenus[0], "Convert To...: [Leap Motion (1), Ondo Glove (2019+) (2), Ondo Glove (2025+) (3)]");
    EXPECT_TRUE (manager().isCurrentDevice (device->getTree()));
    EXPECT_TRUE (alerts.shown.empty()) << "dismissing the menu asks nothing";
    EXPECT_TRUE (device->getTree().isEquivalentTo (treeBefore));
}

TEST_F (DeviceTileTest, ConvertingAsksFirstAndDoesNothingForTheDevicesOwnType)
{
    // Item 2 of the menu leads to DuverGloveDevice, and the converted device is built by the kind
    // registered for that type. Registering TestGlove under it lets the test recognise the new
    // object by its class.
    TestGlove::registerAs (engine->devices(), IDs::DuverGloveDevice, 1);
    registerAnyKind (IDs::LeapMotionDevice);
    registerAnyKind (IDs::OndoGloveV2Device);

    auto device = addDevice (IDs::OndoGloveV2Device.toString());
    const auto id = device->getUniqueId();
    // Belongs to the old kind of device and must not survive the conversion; the last line of the
    // test looks for it again.
    device->getTree().setProperty (IDs::PostureTrainingSet, "12.abcdef", nullptr);
    HookedTile tile (*device, false, false);
    tile.setSize (tileWidth, tileHeight);

    // The menu offers the other kinds only; the device's own type, chosen all the same, asks nothing and converts
    // nothing.
    chooseFromMenu = 3;
    tile.mouseDown (testing_support::mouseEventOn (tile, { 60.0f, 80.0f }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_FALSE (shownMenus.isEmpty());
    // The device's own type, id 3, is missing, and the others keep their numbers. Ids are tied to
    // kinds, not to positions in the menu.
    EXPECT_EQ (shownMenus.getReference (shownMenus.size() - 1),
               "Convert To...: [Leap Motion (1), Ondo Glove (2019+) (2)]");
    EXPECT_TRUE (alerts.shown.empty());
    // Compares the pointers, so it fails even if an equal device had been rebuilt in this one's
    // place.
    EXPECT_EQ (manager().getDeviceWithUniqueId (id), device);

    // Another type asks; "Cancel" keeps the device as it was.
    tile.convertTo (2);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Convert Device");
    EXPECT_TRUE (alerts.shown[0].message.contains ("\"Left Hand\" to Ondo Glove (2019+)"));
    ASSERT_TRUE (alerts.answer ("Cancel"));
    EXPECT_EQ (manager().getDeviceWithUniqueId (id), device);
    // The tree is checked as well as the object, because a reload would build its devices from
    // what the tree says.
    EXPECT_EQ (device->getTree()[IDs::DeviceType].toString(), "OndoGloveV2Device");

    // "Convert" reloads the project with the device retyped under the same id.
    tile.convertTo (2);
    ASSERT_TRUE (alerts.answer ("Convert"));
    // Looked up again by id, since the reload made a new object and the old pointer still refers
    // to the old one.
    auto converted = manager().getDeviceWithUniqueId (id);
    ASSERT_NE (converted, nullptr);
    // The old device is still held by the local pointer, so its memory cannot have been reused and
    // different addresses do mean different objects. Holding it also keeps the tile's reference
    // valid.
    EXPECT_NE (converted, device);
    EXPECT_EQ (converted->getDeviceType().toString(), "DuverGloveDevice");
    // Shows that the new type's factory made the device, rather than the old object merely having
    // been renamed.
    EXPECT_NE (dynamic_cast<TestGlove*> (converted.get()), nullptr);
    // A property that is not there reads as an empty string too, so this passes whether it was
    // removed or emptied.
    EXPECT_EQ (converted->getTree()[IDs::PostureTrainingSet].toString(), "");
}

TEST_F (DeviceTileTest, AnAnswerAfterTheDeviceWentConvertsNothing)
{
    TestGlove::registerAs (engine->devices(), IDs::DuverGloveDevice, 1);
    auto device = addDevice();
    const auto id = device->getUniqueId();

    {
        // The tile lives only within this block, while its question stays open. The answer given
        // later must therefore not reach through the tile.
        HookedTile tile (*device, false, false);
        tile.convertTo (2);
    }

    manager().getDeviceManagerTree().removeChild (device->getTree(), nullptr);
    settle();
    // Comparing ValueTrees with == asks whether both handles refer to the same data, not whether
    // the contents are equal. A reload that put an identical tree in place would be noticed.
    const auto projectBefore = project->getTree();
    ASSERT_TRUE (alerts.answer ("Convert"));
    EXPECT_FALSE (manager().getDeviceTreeWithUniqueId (id).isValid());
    EXPECT_EQ (project->getTree(), projectBefore) << "the project was not reloaded";
}

TEST_F (DeviceTileTest, EachKindsTileHasItsConnectButtonBatteryMeterAndIconScale)
{
    testing_support::TemporaryFolder icons;
    // Every AnyKindDevice asks for an icon of this name, so all the kinds in the table draw the
    // same square and differ by their scale alone.
    testing_support::writeSquareIcon (icons.get(), "test");
    UserInterface::serviceOf<ondo::Icons> (*engine)->addIconFolder (icons.get().getFullPathName());

    struct Case
    {
        juce::Identifier type;
        bool connect, battery;
        float scale;
    };

    // The table of the tiles: which kind shows what, and how much of the icon area its icon fills.
    const Case cases[] = {
        { IDs::DuverGloveDevice, true, true, 0.85f },     { IDs::OndoGloveV2Device, true, true, 0.85f },
        { IDs::HaloRingDevice, true, true, 0.7f },        { IDs::SensorModuleDevice, true, true, 0.5f },
        { IDs::XsensSuitDevice, true, true, 0.7f },       { IDs::OndoGloveDevice, true, true, 0.85f },
        { IDs::MicrobitDevice, true, false, 0.75f },      { IDs::SondiDevice, true, false, 0.6f },
        { IDs::LeapMotionDevice, false, false, 0.7f },    { IDs::IMUMocapDevice, false, false, 0.6f },
        { IDs::MidiInterfaceDevice, false, false, 0.6f }, { IDs::OscInterfaceDevice, false, false, 0.7f },
    };

    const auto iconColour = getThemedColour (41, 40);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type.toString());
        registerAnyKind (c.type);
        auto device = addDevice (c.type.toString());
        ASSERT_NE (device, nullptr);
        PlainDeviceComponent tile (*device, DeviceKindViews::plainTileLayout (*device));
        tile.setSize (tileWidth, tileHeight);

        EXPECT_FLOAT_EQ (tile.getIconScale(), c.scale);
        // Button and meter are children of every tile, so empty bounds are the sign that a tile
        // does without one.
        EXPECT_EQ (! tile.getConnectButton().getBounds().isEmpty(), c.connect);
        EXPECT_EQ (! tile.getBatteryMeter().getBounds().isEmpty(), c.battery);

        // The square icon fills the icon area shrunk by the scale, centred, as a square (aspect kept).
        const juce::Rectangle<int> iconArea (0, 21, tileWidth, tileHeight - 48);
        // The image starts out transparent, so a pixel of the icon's colour can only come from the
        // call under test.
        juce::Image image (juce::Image::ARGB, tileWidth, tileHeight, true);
        {
            // The block ends the drawing context before the image is read.
            juce::Graphics g (image);
            tile.drawDeviceIcon (g, iconArea);
        }

        // The icon area is 158 x 133, so the height decides. At scale 0.85 the sides would be 134
        // and 113, and the square gets 113; at 0.5 they are 79 and 66, and it gets 66.
        const auto side = juce::jmin ((int) (tileWidth * c.scale), (int) ((tileHeight - 48) * c.scale));
        const auto middle = iconArea.getCentre();
        // Counts the pixels of the icon's colour along the row or the column through the middle of
        // the area, (79, 87). The whole tile is scanned and not just the icon area, so an icon
        // that is too large is measured at its full size.
        auto filledRun = [&] (bool across)
        {
            int run = 0;

            for (int i = 0; i < (across ? tileWidth : tileHeight); ++i)
                if (image.getPixelAt (across ? i : middle.x, across ? middle.y : i) == iconColour)
                    ++run;

            return run;
        };

        // One pixel either way is allowed, since an edge that falls between pixels is blended and
        // does not match the exact colour.
        EXPECT_NEAR (filledRun (true), side, 1);
        EXPECT_NEAR (filledRun (false), side, 1);
    }

    // A glove of a kind the table does not name gets what gloves get, and its connect button shows its state.
    TestGlove::registerKinds (engine->devices());
    auto glove = std::dynamic_pointer_cast<TestGlove> (manager().addNewDevice (TestGlove::type.toString(), 0));
    PlainDeviceComponent gloveTile (*glove, DeviceKindViews::plainTileLayout (*glove));
    gloveTile.setSize (tileWidth, tileHeight);
    EXPECT_FLOAT_EQ (gloveTile.getIconScale(), 0.85f);
    EXPECT_FALSE (gloveTile.getBatteryMeter().getBounds().isEmpty());
    // The state is set on the device after the tile was made, and settle lets the change travel to
    // the button. Both enumerations are compared as numbers, so their values have to agree.
    glove->setConnectionState (Glove::connectedUsb);
    settle();
    EXPECT_EQ ((int) gloveTile.getConnectButton().state.getValue(), (int) Glove::connectedUsb);
}

TEST_F (DeviceTileTest, ATileIsPaintedWithItsHeaderBodyAndIconInEitherTheme)
{
    testing_support::TemporaryFolder icons;
    testing_support::writeSquareIcon (icons.get(), "test");
    UserInterface::serviceOf<ondo::Icons> (*engine)->addIconFolder (icons.get().getFullPathName());
    auto device = addDevice();

    for (int theme : { 0, 1 })
    {
        // Declared before the tile and the picture, so building, painting and the expected colours
        // below all use the same theme.
        testing_support::ThemeScope scope (theme);
        HookedTile tile (*device, true, true);
        tile.setSize (tileWidth, tileHeight);
        const auto image = testing_support::renderComponent (tile);

        // x 133 falls in the gap of 3 pixels between the name box, which ends at 132, and the
        // delete button at 135, so the bare header is seen.
        EXPECT_EQ (image.getPixelAt (133, 10), getThemedColour (29, 36)) << "header, theme " << theme;
        // Lies inside the bottom strip, which is empty here because HookedTile places no controls
        // in it.
        EXPECT_EQ (image.getPixelAt (20, 170), getThemedColour (25, 33)) << "body, theme " << theme;
        EXPECT_EQ (image.getPixelAt (79, 82), getThemedColour (41, 40)) << "icon, theme " << theme;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner, theme " << theme;
        EXPECT_EQ (image.getPixelAt (0, tileHeight - 1).getAlpha(), 0) << "rounded corner, theme " << theme;
        // One pixel row below the last header row at the left edge: just the outer corners are
        // rounded, not the seam between header and body.
        EXPECT_EQ (image.getPixelAt (0, 21), getThemedColour (25, 33)) << "square inner corner, theme " << theme;
    }
}

TEST_F (DeviceTileTest, AConnectionProblemIsTheConnectButtonsTooltipOrTheTilesWhileItLasts)
{
    auto device = addDevice();
    HookedTile withButton (*device, true, false), without (*device, false, false);
    // Set before any problem is sent, because this is the text that has to come back when the
    // problem is over.
    without.setTooltip ("The tile's own words");

    const juce::String problem ("UDP port 9999 is in use by another program.");
    device->sendConnectionProblem (problem);
    EXPECT_EQ (withButton.getConnectButton().getTooltip(), problem);
    EXPECT_EQ (without.getTooltip(), problem) << "a tile without a connect button says it itself";

    // No problem is sent after this tile is made, so it must have asked the device for the one
    // that still stands.
    HookedTile madeLater (*device, true, false);
    EXPECT_EQ (madeLater.getConnectButton().getTooltip(), problem) << "a tile made while it lasts shows it too";

    // Another problem takes its place; when it is over, the tile's own words are back, not the first problem.
    device->sendConnectionProblem ("Nothing has come from it for 5 seconds.");
    EXPECT_EQ (without.getTooltip(), "Nothing has come from it for 5 seconds.");

    // An empty text is how a device says that its problem is over.
    device->sendConnectionProblem ({});
    EXPECT_TRUE (withButton.getConnectButton().getTooltip().isEmpty());
    EXPECT_EQ (without.getTooltip(), "The tile's own words");
}

TEST_F (DeviceTileTest, AConnectClickThatCannotConnectSaysWhyNowOrOnceTheDeviceKnows)
{
    // A callout is not deleted within dismiss, so the loop runs until the safe pointer turns null.
    // Without the wait, the next check could find the old callout and take it for a new one.
    const auto dismiss = [] (juce::CallOutBox* callout)
    {
        juce::Component::SafePointer<juce::CallOutBox> shown (callout);
        callout->dismiss();
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return shown == nullptr; }));
    };

    auto device = addDevice();
    HookedTile tile (*device, true, false);
    tile.setSize (tileWidth, tileHeight);

    // Nothing known: nothing shown yet, but a reason the attempt meets within a few seconds is.
    tile.connectClicked();
    EXPECT_EQ (tile.getConnectionProblemCallout(), nullptr);
    // Stops one second before the time allowed after a click runs out, so the problem still counts
    // as the answer to that click. The constant has to stay above 1000 for this to move the clock
    // forwards.
    advance (DeviceComponent::explainAfterClickMs - 1000);
    device->sendConnectionProblem ("UDP port 10000 is in use by another program.");
    ASSERT_NE (tile.getConnectionProblemCallout(), nullptr) << "the click that could not connect said nothing";
    dismiss (tile.getConnectionProblemCallout());

    // Known already: said at once, every click.
    tile.connectClicked();
    // Nothing was sent since the last callout. The device's standing problem is enough for the
    // click to be answered straight away.
    ASSERT_NE (tile.getConnectionProblemCallout(), nullptr);
    dismiss (tile.getConnectionProblemCallout());

    // A reason that comes long after the click is not thrust at the performer; the tooltip still has it.
    device->sendConnectionProblem ({});
    tile.connectClicked();
    // One second past the limit, the mirror image of the first case.
    advance (DeviceComponent::explainAfterClickMs + 1000);
    device->sendConnectionProblem ("Nothing has come from it for 5 seconds.");
    EXPECT_EQ (tile.getConnectionProblemCallout(), nullptr);
    EXPECT_EQ (tile.getConnectButton().getTooltip(), "Nothing has come from it for 5 seconds.");
}

TEST_F (DeviceTileTest, AConnectChosenInTheConnectionWindowThatCannotGoAheadSaysWhyAtTheTile)
{
    engine->devices().registerDeviceKind ("RefusingDevice", "Refusing",
                                          [] (const juce::ValueTree& node, DeviceManager& manager)
                                          { return std::make_shared<RefusingDevice> (manager, node); });
    auto device = addDevice ("RefusingDevice");
    HookedTile tile (*device, true, false);
    tile.setSize (tileWidth, tileHeight);

    // Runs on the engine's clock, and is declared before the window that refers to it, so it is
    // destroyed after it.
    DiscoveredDeviceManager found (engine->getClock());
    found.addUdpDevice ("Board", "B-1", juce::IPAddress ("127.0.0.1"), 9000, 9001);
    // The cast to a reference throws if the device is no connection client, so a wrong kind fails
    // here and not later. The empty filter lets the one board be listed, as row 0.
    DeviceDiscoveryComponent window (*engine, dynamic_cast<DeviceConnectionClient&> (*device), found, {}, "test", 1.0f);

    // The performer took long over the window since the click that opened it: "Connect" asks anew.
    tile.connectClicked();
    // Four times the limit, so the first click alone could no longer bring up a callout, as the
    // test before shows. What appears next must be due to the choice in the window.
    advance (DeviceComponent::explainAfterClickMs * 4);
    // Hands the board to RefusingDevice, which sends its problem within the call, so the callout
    // is already there on the next line.
    window.connectToRow (0);
    auto* callout = tile.getConnectionProblemCallout();
    ASSERT_NE (callout, nullptr) << "the refused choice said nothing at the tile";
    EXPECT_EQ (tile.getConnectButton().getTooltip(), "Board is connected to another tile already.");
    juce::Component::SafePointer<juce::CallOutBox> shown (callout);
    callout->dismiss();
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return shown == nullptr; }));
}

TEST_F (DeviceTileTest, AProblemsCalloutGoesWhenTheProblemIsOverOrTheDeviceConnectsAndSaysTheProblemAsItIsNow)
{
    // Reads the text from the first label directly inside the callout. Without a label it gives an
    // empty string, so the comparison fails instead of the test crashing.
    const auto textOf = [] (juce::CallOutBox* callout)
    {
        for (auto* child : callout->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();

        return juce::String();
    };

    auto device = addDevice();
    HookedTile tile (*device, true, false);
    tile.setSize (tileWidth, tileHeight);
    // A reference to the button's own value, so assigning to it changes the state as a real
    // connection would.
    auto& state = tile.getConnectButton().state;

    const juce::String held ("UDP port 24991 is in use by another program, so no phone can be heard.");

    struct Case
    {
        const char* what;
        std::function<void()> happen;
    };

    // Three ways for a problem to lose its point. In the last two the device never withdraws it;
    // the connection alone must close the callout.
    const Case cases[] = {
        { "the port was freed", [&] { device->sendConnectionProblem ({}); } },
        { "the device connected", [&] { state = (int) ConnectionStateButton::connectedWireless; } },
        { "it connected by USB", [&] { state = (int) ConnectionStateButton::connectedUsb; } },
    };

    for (const auto& c : cases)
    {
        state = (int) ConnectionStateButton::disconnected;
        // Listeners of a juce::Value are told through the message loop. Pumping here delivers the
        // change to "disconnected" before the callout opens, so it cannot arrive late and mix with
        // the case's own change.
        testing_support::pumpMessages();
        device->sendConnectionProblem (held);
        tile.connectClicked();
        // A safe pointer, because the callout deletes itself and a plain one could not be asked
        // whether it is gone.
        const juce::Component::SafePointer<juce::CallOutBox> shown (tile.getConnectionProblemCallout());
        ASSERT_NE (shown, nullptr) << c.what;
        EXPECT_EQ (textOf (shown), held);

        c.happen();
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return shown == nullptr; }))
            << "the callout outlived its problem: " << c.what;
        EXPECT_EQ (tile.getConnectionProblemCallout(), nullptr) << c.what;
        // Needed after the two connecting cases, where the problem still stands; after the first
        // it changes nothing.
        device->sendConnectionProblem ({});
    }

    // Another problem while one is shown: the callout on the screen says the new one.
    state = (int) ConnectionStateButton::disconnected;
    testing_support::pumpMessages();
    device->sendConnectionProblem (held);
    tile.connectClicked();
    ASSERT_NE (tile.getConnectionProblemCallout(), nullptr);
    device->sendConnectionProblem ("Nothing has come from it for 5 seconds.");
    // Checked again because the new problem may either rewrite the callout or replace it; a
    // pointer taken before would not do for both.
    ASSERT_NE (tile.getConnectionProblemCallout(), nullptr);
    EXPECT_EQ (textOf (tile.getConnectionProblemCallout()), "Nothing has come from it for 5 seconds.");

    // Waits for the last callout to go as well, which also shows that a reworded one still closes
    // when its problem ends.
    const juce::Component::SafePointer<juce::CallOutBox> last (tile.getConnectionProblemCallout());
    device->sendConnectionProblem ({});
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return last == nullptr; }));
}

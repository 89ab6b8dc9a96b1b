/*
 * Keeps one table that maps a device type to the maker of its tile, the layout of its plain tile
 * and its entries in the add-device menu. The table is built on the first call of all() and is
 * read-only from then on. Both find and plainTileLayout read it: the first looks a type up, the
 * second adds a fallback for gloves. A new kind is added as a record in makeViews, where the
 * position of records with menu entries decides the menu's order.
 */
#include "ui/devices/DeviceKindViews.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/Glove.h"
#include "devices/gloves/OscBoardGlove.h"
#include "devices/other/IMUMocap.h"
#include "devices/other/LeapMotion.h"
#include "devices/other/Microbit.h"
#include "devices/other/MidiInterface.h"
#include "devices/other/OSCInterface.h"
#include "devices/other/PhoneController.h"
#include "devices/other/XsensController.h"
#include "devices/ring/HaloRing.h"
#include "devices/sensormodule/SensorModuleDevice.h"
#include "ui/devices/GloveComponent.h"
#include "ui/devices/IMUMocapComponent.h"
#include "ui/devices/MicrobitComponent.h"
#include "ui/devices/MidiInterfaceComponent.h"
#include "ui/devices/OSCInterfaceComponent.h"
#include "ui/devices/OscBoardGloveComponent.h"
#include "ui/devices/PhoneComponent.h"
#include "ui/devices/SensorModuleDeviceComponent.h"
#include "ui/devices/XsensComponent.h"
#include "ui/devices/leapmotion/LeapMotionComponent.h"
#include "ui/devices/ring/HaloRingComponent.h"
#include "ui/look/IconPaths.h"

namespace
{
/** A tile maker for devices of one class: their own tile, or the plain one for a device of another class. */
template <typename DeviceClass, typename Tile>
DeviceUserInterface::TileMaker tileOf()
{
    // The lambda captures nothing; the two classes are fixed by the template arguments, so each
    // pair gets its own maker.
    return [] (Device& device) -> juce::Component*
    {
        // The cast tests the object's real class, not its type string, and accepts derived classes
        // too. On a match the tile receives the device as its own class and needs no cast of its
        // own; otherwise nullptr tells the caller that no special tile was made.
        auto* kind = dynamic_cast<DeviceClass*> (&device);
        return kind != nullptr ? new Tile (*kind) : nullptr;
    };
}

using Layout = DeviceKindView::Layout;
// Shared by the glove records with tiles of their own, so that a change here reaches them all, as
// well as the gloves that plainTileLayout sends to the OndoGloveV2Device record.
constexpr Layout gloveLayout { true, true, 0.85f };

std::vector<DeviceKindView> makeViews()
{
    // Fields left out keep the defaults of the struct: no tile maker, no layout, no menu entries,
    // hand 3 and no enabling setting. Those given must follow the order of declaration, or the
    // code does not compile. One record may hold several menu entries, as the first does for the
    // left and right hand. Icons are kept as addresses, so the paths must live as long as the
    // table.
    return {
        { .type = IDs::GenericOndoGlove,
          .menu = { { .manufacturer = "Ondo", .label = "Ondo Glove (Left)", .icon = &IconPaths::gloveLeft, .hand = 0 },
                    { .manufacturer = "Ondo",
                      .label = "Ondo Glove (Right)",
                      .icon = &IconPaths::gloveRight,
                      .hand = 1 } } },
        { .type = IDs::SondiDevice,
          .tile = tileOf<PhoneController, PhoneComponent>(),
          .layout = Layout { true, false, 0.6f },
          .menu = { { .manufacturer = "Ondo", .label = "Sondi", .icon = &IconPaths::circledPill } } },
        { .type = IDs::OscInterfaceDevice,
          .tile = tileOf<OSCInterface, OSCInterfaceComponent>(),
          .layout = Layout { false, false, 0.7f },
          .menu = { { .manufacturer = "Ondo", .label = "OSC Device", .icon = &IconPaths::oscBadge } } },
        { .type = IDs::MidiInterfaceDevice,
          .tile = tileOf<MidiInterface, MidiInterfaceComponent>(),
          .layout = Layout { false, false, 0.6f },
          .menu = { { .manufacturer = "Ondo", .label = "MIDI Device", .icon = &IconPaths::midiBadge } } },
        { .type = IDs::LeapMotionDevice,
          .tile = tileOf<LeapMotion, LeapMotionComponent>(),
          .layout = Layout { false, false, 0.7f },
          .menu = { { .manufacturer = "Ultraleap", .label = "Leap Motion", .icon = &IconPaths::handTrackerBar } } },
        { .type = IDs::HaloRingDevice,
          .tile = tileOf<HaloRing, HaloRingComponent>(),
          .layout = Layout { true, true, 0.7f },
          .menu = { { .manufacturer = "Halo Instruments",
                      .label = "Halo Ring",
                      .icon = &IconPaths::interlockingRings } } },
        { .type = IDs::XsensSuitDevice,
          .tile = tileOf<XsensController, XsensComponent>(),
          .layout = Layout { true, true, 0.7f },
          .menu = { { .manufacturer = "Xsens",
                      .label = "Xsens Suit",
                      .icon = &IconPaths::circledSquiggle,
                      .enablingSetting = IDs::EnableXsensSuitDevice } } },
        { .type = IDs::SensorModuleDevice,
          .tile = tileOf<SensorModuleDevice, SensorModuleDeviceComponent>(),
          .layout = Layout { true, true, 0.5f },
          .menu = { { .manufacturer = "Varnock Labs",
                      .label = "IMU Module",
                      .icon = &IconPaths::circledPerson,
                      .enablingSetting = IDs::EnableSensorModuleDevice } } },
        { .type = IDs::IMUMocapDevice,
          .tile = tileOf<IMUMocap, IMUMocapComponent>(),
          .layout = Layout { false, false, 0.6f },
          .menu = { { .manufacturer = "Varnock Labs",
                      .label = "IMU Mocap",
                      .icon = &IconPaths::circledPerson,
                      .enablingSetting = IDs::EnableIMUMocapDevice } } },
        { .type = IDs::RoridoDevice,
          .menu = { { .manufacturer = "Other",
                      .label = "Rorido",
                      .icon = &IconPaths::spectacles,
                      .enablingSetting = IDs::EnableRoridoDevice } } },
        { .type = IDs::DuvororevoDevice,
          .menu = { { .manufacturer = "Other",
                      .label = "Duvororevo",
                      .icon = &IconPaths::crossInDiamond,
                      .enablingSetting = IDs::EnableDuvororevo } } },
        // Added through the glove entries above, or never offered.
        { .type = IDs::OndoGloveV2Device, .tile = tileOf<Glove, GloveComponent>(), .layout = gloveLayout },
        { .type = IDs::DuverGloveDevice, .tile = tileOf<Glove, GloveComponent>(), .layout = gloveLayout },
        // The factory makes no first-generation glove; one made otherwise still gets its tile.
        { .type = IDs::OndoGloveDevice,
          .tile = tileOf<OscBoardGlove, OscBoardGloveComponent>(),
          .layout = gloveLayout },
        { .type = IDs::MicrobitDevice,
          .tile = tileOf<Microbit, MicrobitComponent>(),
          .layout = Layout { true, false, 0.75f } },
    };
}

} // namespace

const std::vector<DeviceKindView>& DeviceKindViews::all()
{
    // Building on first use, rather than at program start, avoids depending on the order in which
    // the identifiers of other source files are constructed. The vector never changes afterwards,
    // so the pointers that find hands out stay valid.
    static const std::vector<DeviceKindView> views = makeViews();
    return views;
}

const DeviceKindView* DeviceKindViews::find (const juce::Identifier& type)
{
    // The first match wins: a second record with the same type would never be found, though its
    // menu entries would still be in all().
    for (const auto& view : all())
        if (view.type == type)
            return &view;

    return nullptr;
}

PlainTileLayout DeviceKindViews::plainTileLayout (const Device& device)
{
    // A record without a layout is treated like a missing record, and the search goes on below.
    if (const auto* kind = find (device.getDeviceType()); kind != nullptr && kind->layout)
        return *kind->layout;

    // Decided by class, because the type gave no layout. A Glove of type GenericOndoGlove, for
    // example, has a record with menu entries only, and so gets gloveLayout: true, true, 0.85.
    if (dynamic_cast<const Glove*> (&device) != nullptr)
        if (const auto* glove = find (IDs::OndoGloveV2Device); glove != nullptr && glove->layout)
            return *glove->layout;

    // Reached by devices that are not gloves and whose kind sets no layout, such as RoridoDevice;
    // they get the default values of PlainTileLayout.
    return {};
}

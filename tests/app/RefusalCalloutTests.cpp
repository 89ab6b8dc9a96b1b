// The callout that explains a refusal at a device tile (the 2019 glove's "another
// tile has it") stayed up over the tile's right-click menu 30 s later, and took
// the mouse wheel meant for the Devices panel: it goes when a menu opens or the
// pointer works elsewhere, on the real X server.

#include "XSession.h"
#include "app/ApplicationTest.h"
#include "devices/DeviceManager.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/look/ErrorCallout.h"

namespace
{
class RefusalCalloutTest : public ApplicationTest
{
protected:
    /** The program with one device tile in its Devices panel, and a refusal said beside the tile. */
    void SetUp() override
    {
        ASSERT_TRUE (screen.isOpen());
        makesTestDevices = true;
        ASSERT_NE (startShowingMainComponent(), nullptr);
        engine().devices().addNewDevice (TestDevice::type.toString(), 3);
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [this]
            { return (tile = testing_support::findChild<DeviceComponent> (*app->getMainWindow())) != nullptr; }));
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([this] { return tile->isShowing(); }));

        callout = &launchErrorCallout (*tile, "Board is connected to the second tile named \"Glove\" already.");
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([this] { return callout->isShowing(); }));
    }

    XSession screen;
    DeviceComponent* tile = nullptr;
    juce::Component::SafePointer<juce::CallOutBox> callout;
};

/** Counts the wheel's turns that reach a window. */
struct WheelCounter final : juce::MouseListener
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++turns; }
    int turns = 0;
};
} // namespace

TEST_F (RefusalCalloutTest, ItGoesWhenTheTilesMenuOpens)
{
    // The tile's menu runs a loop of its own from the click that opens it: the test looks on from inside that loop.
    bool menuSeen = false, calloutWentWhileMenuOpen = false;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;

    struct MenuWatch final : juce::Timer
    {
        std::function<void()> check;
        void timerCallback() override { check(); }
    } watch;

    watch.check = [&]
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        const auto menuOpen = modal != nullptr && dynamic_cast<juce::CallOutBox*> (modal) == nullptr &&
                              modal->getPeer() != nullptr &&
                              (modal->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;

        if (! menuOpen)
            return;

        menuSeen = true;
        calloutWentWhileMenuOpen = callout == nullptr || ! callout->isVisible();

        if (calloutWentWhileMenuOpen || juce::Time::getMillisecondCounter() > giveUpAt)
            juce::PopupMenu::dismissAllActiveMenus();
    };
    watch.startTimer (20);

    screen.click (tile->getScreenBounds().getCentre(), 3);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return menuSeen; }, 20000)) << "no menu opened";
    testing_support::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    watch.stopTimer();

    EXPECT_TRUE (calloutWentWhileMenuOpen) << "the callout stayed over the menu";
}

TEST_F (RefusalCalloutTest, ItGoesAtTheWheelAndTheWheelReachesWhatItCovered)
{
    WheelCounter wheel;
    app->getMainWindow()->addMouseListener (&wheel, true);

    screen.scroll (callout->getScreenBounds().getCentre(), 1);
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([this] { return callout == nullptr; }))
        << "the callout stayed at the wheel";
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&wheel] { return wheel.turns > 0; }))
        << "the wheel did not reach the window under the callout";

    app->getMainWindow()->removeMouseListener (&wheel);
}

#include "support/EngineTest.h"
#include "support/TestGlove.h"
#include "ui/devices/DeviceComponent.h"

#include <gtest/gtest.h>

namespace
{
class GloveTileTest : public ProjectEngineTest
{
protected:
    void SetUp() override
    {
        ProjectEngineTest::SetUp();
        TestGlove::registerKinds();
        glove = std::dynamic_pointer_cast<TestGlove> (manager().addNewDevice (TestGlove::type2025.toString(), 0));
        ASSERT_NE (glove, nullptr);
        glove->takeCalls();
    }

    void TearDown() override
    {
        glove = nullptr;
        ProjectEngineTest::TearDown();
    }

    std::shared_ptr<TestGlove> glove;
};
} // namespace

TEST_F (GloveTileTest, TheConnectButtonConnectsADisconnectedGloveAndDisconnectsOtherwise)
{
    DeviceComponent tile (glove);
    tile.setSize (158, 180);

    tile.connectButtonClicked ({});
    EXPECT_EQ (glove->countCalls ("connect"), 1) << "a plain click connects, opening the window when no glove is known";
    EXPECT_EQ (glove->countCalls ("connectQuietly"), 0);

    for (const auto state : { Glove::connecting, Glove::connectedWireless, Glove::connectedUsb })
    {
        glove->setConnectionState (state);
        settle();
        ASSERT_NE (tile.getConnectionText(), "Disconnected");
        tile.connectButtonClicked ({});
    }

    EXPECT_EQ (glove->countCalls ("disconnect"), 3);
    EXPECT_EQ (glove->countCalls ("connect"), 1);

    ASSERT_EQ (tile.getNumChildComponents(), 1);
    auto* button = tile.getChildComponent (0);
    EXPECT_EQ (button->getTitle(), "Connect Button");
    EXPECT_TRUE (button->isVisible());
    EXPECT_TRUE (tile.getLocalBounds().contains (button->getBounds()));
}

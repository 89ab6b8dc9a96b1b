/*
 * Moves a clock by hand past a connection watcher and checks when silence counts as a lost
 * connection. The fixture ties the watcher to a test glove's connection state: a time-out
 * disconnects the glove, while a request to reconnect is merely counted. The watcher acts at ticks
 * three seconds apart, so what matters is how old the last message is when a tick comes.
 */
#include "support/GloveTest.h"

#include "devices/ConnectionWatcher.h"

/** A glove kind's use of its watcher: time-outs disconnect, reconnections connect again. */
class ConnectionWatcherTest : public GloveTest
{
protected:
    void SetUp() override
    {
        GloveTest::SetUp();
        glove = addGlove();
        watcher = std::make_unique<ConnectionWatcher> (glove->getConnectionStateValue(), manager());
        watcher->onTimeout = [this]
        {
            ++timeouts;
            glove->disconnect();
        };
        watcher->onReconnect = [this] { ++reconnections; };
    }

    void TearDown() override
    {
        // The callbacks use the glove and the watcher was built with the manager, so it goes
        // before the base class clears up.
        watcher = nullptr;
        GloveTest::TearDown();
    }

    /** Connects the glove with its last message now. */
    void connect (int state)
    {
        glove->setConnectionState (state);
        watcher->clearConnectionLost();
        // Without this stamp the next tick would time out again: after the reconnection in the
        // first test, the last message would be 18 s old.
        watcher->messageReceived();
    }

    std::shared_ptr<TestGlove> glove;
    std::unique_ptr<ConnectionWatcher> watcher;
    int timeouts = 0, reconnections = 0;
};

TEST_F (ConnectionWatcherTest, SilentWirelessGloveTimesOutAndIsAskedToReconnectAtEachTick)
{
    connect (Glove::connectedWireless);
    advance (3000);
    EXPECT_EQ (timeouts, 0); // 3 s of silence

    advance (3000); // 6 s
    EXPECT_EQ (timeouts, 1);
    EXPECT_TRUE (watcher->isWirelessConnectionLost());
    EXPECT_EQ (glove->getConnectionState(), Glove::disconnected);
    // The tick that finds the loss sends no request yet; the first comes one tick later, at 9 s.
    EXPECT_EQ (reconnections, 0);

    for (int tick = 1; tick <= 3; ++tick)
    {
        advance (3000);
        EXPECT_EQ (reconnections, tick);
    }

    connect (Glove::connectedWireless); // reconnected: messages flow again
    advance (3000);
    EXPECT_EQ (reconnections, 3);
    EXPECT_EQ (timeouts, 1);
    EXPECT_FALSE (watcher->isWirelessConnectionLost());
}

TEST_F (ConnectionWatcherTest, SilentUsbGloveTimesOutButIsNotReconnected)
{
    connect (Glove::connectedUsb);
    advance (6000);
    EXPECT_EQ (timeouts, 1);
    EXPECT_FALSE (watcher->isWirelessConnectionLost());

    advance (30000);
    EXPECT_EQ (reconnections, 0);
    EXPECT_EQ (timeouts, 1);
}

TEST_F (ConnectionWatcherTest, GloveThatKeepsTalkingNeverTimesOut)
{
    connect (Glove::connectedWireless);

    for (int second = 0; second < 30; ++second)
    {
        advance (1000);
        watcher->messageReceived();
    }

    EXPECT_EQ (timeouts, 0);
}

TEST_F (ConnectionWatcherTest, NoReconnectionWhileGloveSetUpIsOpen)
{
    connect (Glove::connectedWireless);
    advance (6000);
    ASSERT_EQ (timeouts, 1);

    // The ticks at 9, 12 and 15 s stay quiet, but the loss is remembered: the tick at 18 s asks
    // again.
    manager().setConnectionWatchingEnabled (false);
    EXPECT_FALSE (watcher->isConnectionWatchingEnabled());
    advance (9000);
    EXPECT_EQ (reconnections, 0);

    manager().setConnectionWatchingEnabled (true);
    advance (3000);
    EXPECT_EQ (reconnections, 1);
}

TEST_F (ConnectionWatcherTest, ConnectingNeverTimesOut)
{
    glove->setConnectionState (Glove::connecting);
    advance (30000);
    EXPECT_EQ (timeouts, 0);
    EXPECT_EQ (reconnections, 0);
}

TEST_F (ConnectionWatcherTest, GloveThatNeverSentAMessageTimesOutAtTheFirstTick)
{
    glove->setConnectionState (Glove::connectedWireless);
    advance (3000);
    EXPECT_EQ (timeouts, 1);
}

TEST_F (ConnectionWatcherTest, MessagesStampedOnAReceiveThreadCount)
{
    connect (Glove::connectedUsb);
    advance (2000);
    std::thread receiver ([this] { watcher->messageReceived(); });
    receiver.join();
    EXPECT_EQ (watcher->getLastMessageTime(), clock.currentTimeMillis());
    // The ticks at 3 s and 6 s see silences of 1 s and 4 s; counted from connect(), the second
    // would be 6 s and time out.
    advance (4000); // 4 s after that message: two ticks passed
    EXPECT_EQ (timeouts, 0);
}

/*
 * Drives a glove object against a simulated glove and checks the command lines it sends, what it
 * makes of the replies, and its firmware and signal strength rules. Most tests follow one path:
 * gloveOptions describes the simulated glove, connect links it to the fixture's glove, a call on
 * glove sends JSON lines, and waitForLine or linesSinceConnecting shows what arrived. The blocking
 * operations return an error text that is empty on success. An exchange can outlast the call that
 * began it and keeps the glove alive meanwhile, so some tests end with waitForExchanges.
 */
#include "support/OndoGloveCommandTest.h"

#include <algorithm>
#include <thread>

using testing_support::OndoGloveCommandTest;
constexpr auto serialNumber = OndoGloveCommandTest::serialNumber;

TEST_F (OndoGloveCommandTest, FeedbackGoesOutAsTheGlovesCommandLines)
{
    // A fatal failure inside a helper returns from that helper only; this macro makes the test
    // stop too, instead of going on without a connection.
    ASSERT_NO_FATAL_FAILURE (connect());

    struct Case
    {
        std::function<void()> send;
        std::string line;
    };

    // The alpha byte is not sent: 0x8000ff00 is half transparent, yet goes out as #00FF00.
    const Case cases[] = {
        { [&] { glove->updateLedColour (ArgbColour (0x8000ff00)); }, R"({"led":"#00FF00"})" },
        { [&] { glove->updateLedColour (ArgbColour (0xff000000)); }, R"({"led":"#000000"})" },
        { [&] { glove->triggerVibrationMotor (119); }, R"({"accessory":"119\n"})" },
        { [&] { glove->confirmWithVibration(); }, R"({"accessory":"14\n"})" },
        { [&] { glove->setForwards(); }, R"({"heading":0})" },
    };

    for (auto& c : cases)
    {
        c.send();
        EXPECT_TRUE (waitForLine (c.line)) << c.line;
    }

    // Black was the last colour sent, so it is the one that remains.
    EXPECT_EQ (simulator->getLedColour(), "#000000");
    const auto accessories = simulator->accessoryTexts();
    // Two vibrations make exactly two accessory texts. The raw strings above hold a backslash and
    // an n, which the simulator has decoded into a real line feed here.
    ASSERT_EQ (accessories.size(), 2u);
    EXPECT_EQ (accessories[0], "119\n") << "the glove's haptic driver gets one line";
}

TEST_F (OndoGloveCommandTest, WithoutAConnectionNothingIsSentAndTheBlockingOperationsSaySo)
{
    glove->getTree().setProperty (IDs::SerialNumber, serialNumber, nullptr);

    glove->updateLedColour (ArgbColour (0xffff0000));
    glove->triggerVibrationMotor (17);
    glove->setForwards();
    EXPECT_EQ (glove->putGloveToSleep(), "No connection available to write to the glove");
    EXPECT_EQ (glove->setStatusLedBehaviour (2), "No connection available to write to the glove");

    std::vector<std::string> selfTest;
    // The callback runs before performSelfTest returns, so the local vector can be read on the
    // next line without a lock or a wait.
    glove->performSelfTest ([&] (const std::vector<std::string>& replies) { selfTest = replies; });
    ASSERT_EQ (selfTest.size(), 1u) << "answered at once";
    EXPECT_EQ (selfTest[0], R"({ "test": { "error": "Glove was not connected "}})");
    EXPECT_EQ (selfTest[0].size(), 49u);

    // Even a synchronous refresh leaves the stored values alone without a connection: the firmware
    // version stays empty and does not become "Unknown", as it would if a connected glove gave no
    // answer.
    const auto& info = glove->getDeviceInfo (true);
    EXPECT_EQ (info.name, "Stage Left");
    EXPECT_EQ (info.serialNumber, serialNumber);
    EXPECT_EQ (info.hand, "Left");
    EXPECT_EQ (info.firmwareVersion, "") << "nothing asked, nothing changed";
}

TEST_F (OndoGloveCommandTest, SleepSucceedsOnlyWhenAReplyHoldsShippingModeEnabledTrue)
{
    struct Case
    {
        const char* name;
        bool agrees;
        std::set<std::string> unanswered;
        bool succeeds;
    };

    // Only the reply about the shipping mode decides the result. A glove that never answers
    // shutdown still counts as asleep, because it may already be off.
    const Case cases[] = {
        { "agrees", true, {}, true },
        { "agrees but is off before answering shutdown", true, { "shutdown" }, true },
        { "refuses", false, {}, false },
        { "does not answer the shipping mode", true, { "shipping_mode_enabled" }, false },
    };

    for (auto& c : cases)
    {
        auto options = gloveOptions();
        options.agreesToSleep = c.agrees;
        options.unansweredKeys = c.unanswered;
        ASSERT_NO_FATAL_FAILURE (connect (options));

        const auto error = glove->putGloveToSleep();

        EXPECT_EQ (error, c.succeeds ? "" : "An error occurred while trying to put the glove to sleep") << c.name;
        const auto lines = linesSinceConnecting();
        // Both commands are expected in every case, so shutdown goes out even after the glove has
        // refused the shipping mode or left it unanswered.
        ASSERT_GE (lines.size(), 2u) << c.name;
        EXPECT_EQ (lines[0], R"({"shipping_mode_enabled":true})") << c.name;
        EXPECT_EQ (lines[1], R"({"shutdown":null})") << c.name;

        // The simulator's state is checked only where it agrees and answers everything; the other
        // cases are judged by the returned text alone.
        if (c.agrees && c.unanswered.empty())
        {
            EXPECT_TRUE (simulator->isSwitchedOff());
        }
    }
}

TEST_F (OndoGloveCommandTest, StatusLedBehavioursSendTheOverrideAndBehaviourOneAsksForTheColour)
{
    struct Case
    {
        int behaviour;
        std::vector<std::string> lines;
        bool overridden;
    };

    // The order matters, as one connection serves all three cases: behaviour 2 switches the
    // override on, so behaviour 1 has something to switch off.
    const Case cases[] = {
        { 2, { R"({"override_leds_enabled":true})" }, true },
        { 1, { R"({"override_leds_enabled":false})", R"({"colour":null})" }, false },
        { 0, { R"({"override_leds_enabled":false})" }, false },
    };

    ASSERT_NO_FATAL_FAILURE (connect());

    for (auto& c : cases)
    {
        // Moving the start mark past the lines already received makes linesSinceConnecting return
        // this case's lines only.
        firstLine = simulator->receivedLines().size();
        EXPECT_EQ (glove->setStatusLedBehaviour (c.behaviour), "") << c.behaviour;
        const auto lines = linesSinceConnecting();
        // Only the leading lines are compared, so later traffic does no harm. The min keeps the
        // end iterator in range when too few lines came, and the shorter vector then fails the
        // comparison.
        EXPECT_EQ (std::vector<std::string> (lines.begin(),
                                             lines.begin() + (std::ptrdiff_t) std::min (lines.size(), c.lines.size())),
                   c.lines)
            << c.behaviour;
        EXPECT_EQ (simulator->areStatusLedsOverridden(), c.overridden) << c.behaviour;
    }

    auto options = gloveOptions();
    options.unansweredKeys = { "override_leds_enabled" };
    ASSERT_NO_FATAL_FAILURE (connect (options));
    EXPECT_EQ (glove->setStatusLedBehaviour (2), "An error occurred while trying to set the status LED behaviour");
}

TEST_F (OndoGloveCommandTest, TheSynchronousRefreshStoresWhatTheGloveStatesAndUnknownForTheRest)
{
    auto options = gloveOptions();
    options.firmwareVersion = "v1.2.0";
    options.wirelessFirmwareVersion = ""; // stated as null
    // Unanswered keys and a null reply are two separate ways of not stating a version, and both
    // must end as "Unknown".
    options.unansweredKeys = { "hardware_version", "bootloader_version" };
    ASSERT_NO_FATAL_FAILURE (connect (options));

    const auto& info = glove->getDeviceInfo (true);

    EXPECT_EQ (info.firmwareVersion, "v1.2.0");
    EXPECT_EQ (info.hardwareVersion, "Unknown");
    EXPECT_EQ (info.bootloaderVersion, "Unknown");
    EXPECT_EQ (info.wifiFirmwareVersion, "Unknown") << "null counts as not stated";
    // v1.2.0 is older than the carried v1.3.2, so the refresh alone is enough to make an update
    // available.
    EXPECT_TRUE (glove->isFirmwareUpdateAvailable());

    // All four keys must have been asked for, including the two that the glove leaves unanswered.
    for (auto* key : { "hardware_version", "firmware_version", "bootloader_version", "wireless_firmware_version" })
        EXPECT_TRUE (waitForLine ("{\"" + std::string (key) + "\":null}")) << key;
}

TEST_F (OndoGloveCommandTest, TheAsynchronousRequestFillsTheVersionsAndTheSelfTestAnswersOnALibraryThread)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&] { return glove->getDeviceInfo (false).wifiFirmwareVersion == "1610.2.8.1.0.20"; }, 30000));
    EXPECT_EQ (glove->getDeviceInfo (false).firmwareVersion, "v1.3.2");
    EXPECT_FALSE (glove->isFirmwareUpdateAvailable());

    // The self-test's callback runs on another thread, so the lock guards the three variables it
    // shares with the polling condition and the checks.
    std::mutex lock;
    std::vector<std::string> replies;
    // onMessageThread starts as true, so finding it false later proves that the callback itself
    // recorded its thread.
    bool answered = false, onMessageThread = true;

    glove->performSelfTest (
        [&] (const std::vector<std::string>& texts)
        {
            const std::lock_guard<std::mutex> guard (lock);
            replies = texts;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            answered = true;
        });

    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            const std::lock_guard<std::mutex> guard (lock);
            return answered;
        },
        30000));
    const std::lock_guard<std::mutex> guard (lock);
    ASSERT_EQ (replies.size(), 1u);
    EXPECT_NE (replies[0].find (R"("test":{)"), std::string::npos) << replies[0];
    EXPECT_FALSE (onMessageThread);
}

TEST_F (OndoGloveCommandTest, AGloveThatDoesNotAnswerKeepsTheCallerWaitingNoLongerThanTheLimit)
{
    auto options = gloveOptions();
    options.answerCommands = false;
    ASSERT_NO_FATAL_FAILURE (connect (options));
    // Set after connecting, this limits how long the caller waits, not how long the exchange
    // itself lasts.
    glove->setExchangeLimit (std::chrono::milliseconds (1));

    const auto error = glove->putGloveToSleep();

    EXPECT_EQ (error, "An error occurred while trying to put the glove to sleep");
    // The exchange holds a reference to the glove, so a count above the base shows that it
    // outlived the call. Only after waitForExchanges may the count be compared for equality.
    EXPECT_GT (glove.use_count(), baseUseCount)
        << "the exchange was still waiting for the glove when the call returned";
    waitForExchanges();
    EXPECT_EQ (glove.use_count(), baseUseCount) << "and let go of the glove once the library gave up";
}

TEST (OndoGloveFirmware, AnUpdateIsRequiredOnlyForAValidVersionOlderThanTheCarriedOne)
{
    // The leading v is optional and the first differing number decides: v0.9.9 is older than
    // v1.3.2 despite its larger later numbers. Text without three numbers is not a valid version
    // and requires no update.
    const std::pair<const char*, bool> cases[] = {
        { "v1.3.1", true },  { "1.2.0", true }, { "v0.9.9", true }, { "v1.3.2", false }, { "v1.4.0", false },
        { "v2.0.0", false }, { "", false },     { "v1.3", false },  { "beta", false },
    };

    for (auto& [version, required] : cases)
        EXPECT_EQ (OndoGlove::isFirmwareUpdateRequired (version), required) << version;

    // The tables of versions here and in the next test turn on this value, so a new carried
    // version means new expectations in both.
    EXPECT_STREQ (OndoGlove::carriedFirmwareVersion, "v1.3.2");
}

TEST_F (OndoGloveCommandTest, AnUpdateIsOfferedForOlderFirmwareOrNoneNamedAndStillOfferedOnceDisconnected)
{
    const struct
    {
        const char* firmware; // nullptr: the glove does not answer for its firmware
        // Offering is wider than requiring: "beta" and a missing answer are offered an update
        // here, although isFirmwareUpdateRequired is false for "beta".
        bool offered;
    } cases[] = {
        { "v1.3.1", true }, { "v1.3.2", false }, { "v1.4.0", false }, { "beta", true }, { nullptr, true },
    };

    for (const auto& c : cases)
    {
        // A null pointer must not be used as the trace text, so the case without an answer gets a
        // name of its own.
        SCOPED_TRACE (c.firmware != nullptr ? c.firmware : "no answer");
        auto options = gloveOptions();

        if (c.firmware != nullptr)
            options.firmwareVersion = c.firmware;
        else
            options.unansweredKeys = { "firmware_version" };

        ASSERT_NO_FATAL_FAILURE (connect (options));

        // All the versions come back together: once the wireless one is there, the glove has answered.
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return glove->getDeviceInfo (false).wifiFirmwareVersion == "1610.2.8.1.0.20"; }, 30000));
        EXPECT_EQ (glove->shouldOfferFirmwareUpdate(), c.offered);

        // A cut-off update leaves the glove in its boot loader, unreachable: the offer stays.
        glove->disconnect();
        EXPECT_EQ (glove->shouldOfferFirmwareUpdate(), c.offered);
        // Exchanges of this connection must end before the next case connects, so that none of
        // them runs on into it.
        waitForExchanges();
    }

    // Without a version to name (the last glove gave none), the updater says so.
    glove->openFirmwareUpdater();
    // The text depends on the case without an answer being last in the table. A count of one also
    // shows that offering an update does not open the updater by itself.
    ASSERT_EQ (ui.firmwareUpdaters.size(), 1u);
    EXPECT_EQ (ui.firmwareUpdaters[0].second, "an unknown version");
}

TEST (OndoGloveLinkStrength, TheAnnouncedSignalInDecibelMilliwattsIsAPercentage)
{
    // The values follow 2 x (dBm + 100), held between 0 and 100: -70 gives 60, -99 gives 2, and
    // -30 would give 140 but stays at 100.
    const std::pair<int, float> cases[] = { { -30, 100.0f }, { -50, 100.0f }, { -70, 60.0f },
                                            { -99, 2.0f },   { -100, 0.0f },  { -120, 0.0f } };

    for (auto [dBm, percent] : cases)
        EXPECT_EQ (OndoGlove::percentOfSignalStrength (dBm), std::optional<float> (percent)) << dBm;

    // By that sum -1 would count as full strength, so it has to be singled out before the
    // conversion.
    EXPECT_FALSE (OndoGlove::percentOfSignalStrength (-1).has_value()) << "the announcement's sign for none";
}

TEST_F (OndoGloveCommandTest, TheGloveOpensTheUpdaterForItselfAndStatesWhatItExpects)
{
    auto options = gloveOptions();
    options.firmwareVersion = "v1.3.1";
    ASSERT_NO_FATAL_FAILURE (connect (options));
    // The updater is handed the version the glove has stated, so the test waits until that version
    // has arrived and been found older.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return glove->isFirmwareUpdateAvailable(); }, 30000));

    glove->openFirmwareUpdater();

    ASSERT_EQ (ui.firmwareUpdaters.size(), 1u);
    EXPECT_EQ (ui.firmwareUpdaters[0].first, serialNumber);
    EXPECT_EQ (ui.firmwareUpdaters[0].second, "v1.3.1");
    EXPECT_TRUE (glove->supportsFirmwareUpdate());
    EXPECT_TRUE (glove->supportsSelfTest());

    // These are the versions the program expects of an up-to-date glove, not those the connected
    // one reported: its firmware is v1.3.1, the expected one v1.3.2.
    const auto expected = glove->getLatestFirmwareVersions();
    EXPECT_EQ (expected.hardwareVersion, "v1.5.1");
    EXPECT_EQ (expected.firmwareVersion, "v1.3.2");
    EXPECT_EQ (expected.bootloaderVersion, "v1.0.3");
    EXPECT_EQ (expected.wifiFirmwareVersion, "1610.2.8.1.0.20");
}

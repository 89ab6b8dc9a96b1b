#include "outputs/OscControlRequests.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Kind = OscControlCommand::Kind;
using Change = OscControlRequests::Flag::Change;
using Step = OscControlRequests::Step;

OscControlCommand request (Kind kind, int index = 0, int value = 0) { return { kind, index, value }; }

std::vector<Step> takeAll (OscControlRequests& requests)
{
    std::vector<Step> taken;
    requests.take ([&] (const Step& step) { taken.push_back (step); });
    return taken;
}

std::string describe (const OscControlRequests::Switch& s)
{
    std::string text = s.index.has_value() ? std::to_string (*s.index) : "";

    if (s.steps != 0)
        text += (s.steps > 0 ? "+" : "") + std::to_string (s.steps);

    return text;
}

std::string describe (const OscControlRequests::Flag& flag)
{
    return flag.change == Change::none ? "-" : flag.change == Change::cleared ? "cleared" : std::to_string (flag.value);
}

/** A step as words, its parts in the order they are carried out; indexes from 0. */
std::string describe (const Step& step)
{
    std::vector<std::string> parts;

    for (int i = 0; i < step.numFlags; ++i)
    {
        const auto& flags = step.flags[(size_t) i];
        parts.push_back ("flags of " + std::to_string (flags.scene) + " " + describe (flags.global) + " " +
                         describe (flags.exclusive));
    }

    if (step.mute.has_value())
        parts.push_back ("mute " + std::to_string (*step.mute));

    if (step.sendInitialisers)
        parts.push_back ("initialisers");

    if (step.sendExitMessages)
        parts.push_back ("exit messages");

    if (step.scene.isAsked())
        parts.push_back ("scene " + describe (step.scene));

    if (step.arrangement.isAsked())
        parts.push_back ("arrangement " + describe (step.arrangement));

    if (step.sceneAfterArrangement.isAsked())
        parts.push_back ("then scene " + describe (step.sceneAfterArrangement));

    std::string text;

    for (const auto& part : parts)
        text += (text.empty() ? "" : ", ") + part;

    return text;
}

std::vector<std::string> describeAll (const std::vector<Step>& steps)
{
    std::vector<std::string> texts;

    for (const auto& step : steps)
        texts.push_back (describe (step));

    return texts;
}
} // namespace

// What a desk sends back to back, taken at once: each request acts after the one before it, a run of one kind is one
// step, and what is taken is gone.
TEST (OscControlRequests, RequestsAreTakenInTheOrderTheyCameEachRunOfOneKindAsOneStep)
{
    struct Case
    {
        const char* what;
        std::vector<OscControlCommand> sent;
        std::vector<std::string> steps;
    };

    const Case cases[] = {
        { "a switch while muted",
          { request (Kind::globalMute, 0, 1), request (Kind::scene, 2), request (Kind::globalMute, 0, 0) },
          { "mute 1", "scene 2", "mute 0" } },
        { "the initialisers of the scene switched to",
          { request (Kind::scene, 1), request (Kind::sendInitialisers) },
          { "scene 1", "initialisers" } },
        { "the exit messages of the scene left",
          { request (Kind::sendExitMessages), request (Kind::scene, 1) },
          { "exit messages", "scene 1" } },
        { "exit messages, initialisers, exit messages",
          { request (Kind::sendExitMessages), request (Kind::sendInitialisers), request (Kind::sendExitMessages) },
          { "exit messages", "initialisers", "exit messages" } },
        { "the mute, again and again", // the last counts
          { request (Kind::globalMute, 0, 1), request (Kind::globalMute, 0, 0), request (Kind::globalMute, 0, 5) },
          { "mute 5" } },
        { "switches, one after the other",
          { request (Kind::scene, 1), request (Kind::sceneNext), request (Kind::arrangement, 1),
            request (Kind::scenePrevious) },
          { "scene 1+1, arrangement 1, then scene -1" } },
        { "the flags of one scene, then of another",
          { request (Kind::sceneExclusive, 1, 1), request (Kind::sceneAlwaysActive, 1, 1),
            request (Kind::sceneAlwaysActive, 3, 0) },
          { "flags of 1 1 cleared, flags of 3 0 -" } },
        { "flags of the scene n of the arrangement switched to",
          { request (Kind::arrangement, 1), request (Kind::sceneAlwaysActive, 0, 1), request (Kind::arrangement, 0) },
          { "arrangement 1", "flags of 0 1 cleared", "arrangement 0" } },
        { "numbers below the first name nothing",
          { request (Kind::scene, -1), request (Kind::sceneExclusive, -1, 1), request (Kind::arrangement, -1) },
          {} },
    };

    OscControlRequests requests;

    for (const auto& c : cases)
    {
        for (const auto& r : c.sent)
            requests.add (r);

        EXPECT_EQ (describeAll (takeAll (requests)), c.steps) << c.what;
        EXPECT_TRUE (takeAll (requests).empty()) << c.what;
    }

    EXPECT_EQ (requests.getNumDropped(), 0);
}

// Sequences as a desk sends them, and the scene they end on among four, from the second.
TEST (OscControlRequests, StepsCountFromTheLatestSceneNamedAndGoRound)
{
    const std::vector<std::tuple<std::vector<OscControlCommand>, std::optional<int>>> cases {
        { { request (Kind::scene, 3) }, 3 },
        { { request (Kind::scene, 3), request (Kind::sceneNext) }, 0 },
        { { request (Kind::sceneNext), request (Kind::scene, 0), request (Kind::sceneNext) }, 1 },
        { { request (Kind::sceneNext), request (Kind::sceneNext), request (Kind::sceneNext) }, 0 },
        { { request (Kind::scene, 0), request (Kind::scenePrevious) }, 3 },
        { { request (Kind::scenePrevious), request (Kind::scenePrevious), request (Kind::scenePrevious) }, 2 },
        { { request (Kind::sceneNext), request (Kind::scenePrevious) }, std::nullopt }, // back where it was
        { { request (Kind::scene, 9) }, std::nullopt },                                 // no such scene
        { { request (Kind::scene, 9), request (Kind::sceneNext) }, 2 },                 // from the current one
        { { request (Kind::scene, 2), request (Kind::scene, -1) }, 2 },                 // below the first: nothing
    };

    for (const auto& [sent, expected] : cases)
    {
        OscControlRequests requests;

        for (const auto& r : sent)
            requests.add (r);

        const auto taken = takeAll (requests);
        ASSERT_EQ (taken.size(), 1u);
        EXPECT_EQ (OscControlRequests::destination (taken[0].scene, 1, 4), expected)
            << ::testing::PrintToString (sent.size()) << " requests";
    }

    // A million nexts go round as many times, however far they are kept; no scenes: nowhere.
    OscControlRequests requests;

    for (int i = 0; i < 1000001; ++i)
        requests.add (request (Kind::sceneNext));

    const auto taken = takeAll (requests);
    ASSERT_EQ (taken.size(), 1u);
    EXPECT_EQ (OscControlRequests::destination (taken[0].scene, 0, 4), 1000001 % 4);
    EXPECT_EQ (OscControlRequests::destination (taken[0].scene, 0, 0), std::nullopt);
}

// A scene asked for after an arrangement is switched in that arrangement, one asked for before it in the one
// current before: the order of the requests, as each kept switch of scene and arrangement stands.
TEST (OscControlRequests, ScenesAndArrangementsAreSwitchedInTheOrderAsked)
{
    using Switch = OscControlRequests::Switch;
    const Switch none;
    const auto to = [] (int index) { return Switch { index, 0 }; };
    const auto by = [] (int steps) { return Switch { std::nullopt, steps }; };

    struct Case
    {
        const char* what;
        std::vector<OscControlCommand> sent;
        Switch scene, arrangement, sceneAfterArrangement;
    };

    const Case cases[] = {
        { "song, then part", { request (Kind::arrangement, 1), request (Kind::scene, 2) }, none, to (1), to (2) },
        { "part, then song", { request (Kind::scene, 2), request (Kind::arrangement, 1) }, to (2), to (1), none },
        { "part, song, part",
          { request (Kind::scene, 0), request (Kind::arrangement, 1), request (Kind::scene, 2) },
          to (0),
          to (1),
          to (2) },
        { "a part of a song then left",
          { request (Kind::arrangement, 1), request (Kind::scene, 2), request (Kind::arrangement, 0) },
          none,
          to (0),
          none },
        { "the same song asked again",
          { request (Kind::arrangement, 1), request (Kind::scene, 2), request (Kind::arrangement, 1) },
          none,
          to (1),
          to (2) },
        { "steps",
          { request (Kind::scenePrevious), request (Kind::arrangementNext), request (Kind::arrangementNext),
            request (Kind::sceneNext), request (Kind::sceneNext) },
          by (-1),
          by (2),
          by (2) },
        { "an arrangement below the first changes nothing",
          { request (Kind::arrangement, 1), request (Kind::scene, 2), request (Kind::arrangement, -1) },
          none,
          to (1),
          to (2) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OscControlRequests requests;

        for (const auto& r : c.sent)
            requests.add (r);

        const auto taken = takeAll (requests);
        ASSERT_EQ (taken.size(), 1u);
        EXPECT_EQ (taken[0].scene, c.scene);
        EXPECT_EQ (taken[0].arrangement, c.arrangement);
        EXPECT_EQ (taken[0].sceneAfterArrangement, c.sceneAfterArrangement);

        // What comes next starts again from the arrangement then current.
        requests.add (request (Kind::scene, 3));
        const auto next = takeAll (requests);
        ASSERT_EQ (next.size(), 1u);
        EXPECT_EQ (describe (next[0]), "scene 3");
    }
}

// Requests of every kind while the message thread takes nothing: the first steps wait as they came, the rest join the
// last whatever their kind, which ends on the latest of each; a flag of a scene beyond those the step holds is
// dropped then, and counted. The receiving thread allocates nothing.
TEST (OscControlRequests, AFloodWhileNothingIsTakenKeepsItsFirstStepsAndEndsOnItsLatestRequests)
{
    constexpr int rounds = 100000;
    OscControlRequests requests;
    std::size_t allocations = 0;

    std::thread receiving (
        [&]
        {
            const testing_support::ScopedAllocationCounter counter;

            for (int i = 0; i < rounds; ++i)
            {
                requests.add (request (Kind::scene, i % 7));
                requests.add (request (Kind::arrangement, i % 5));
                requests.add (request (Kind::globalMute, 0, i));
                requests.add (request (Kind::sceneAlwaysActive, 1, i % 2));
                requests.add (request (Kind::sendInitialisers));
            }

            allocations = counter.getNumAllocations();
        });
    receiving.join();
    EXPECT_EQ (allocations, 0u);

    const auto steps = describeAll (takeAll (requests));
    ASSERT_EQ (steps.size(), OscControlRequests::numSteps);

    for (size_t i = 0; i + 1 < steps.size(); ++i)
    {
        const auto round = (int) (i / 4);
        const std::string expected[] = {
            "scene " + std::to_string (round % 7) + ", arrangement " + std::to_string (round % 5),
            "mute " + std::to_string (round),
            "flags of 1 " + std::to_string (round % 2) + (round % 2 != 0 ? " cleared" : " -"),
            "initialisers",
        };
        ASSERT_EQ (steps[i], expected[i % 4]) << "step " << i;
    }

    // The last: the flags of scene 1 as the last request left them, the latest mute, the part asked of the song
    // current when the step filled, and the last song (the part asked last was of a song left after it).
    const auto firstJoined = (int) OscControlRequests::numSteps / 4;
    EXPECT_EQ (steps.back(), "flags of 1 " + std::to_string ((rounds - 1) % 2) + " cleared, mute " +
                                 std::to_string (rounds - 1) + ", initialisers, scene " +
                                 std::to_string (firstJoined % 7) + ", arrangement " +
                                 std::to_string ((rounds - 1) % 5));
    EXPECT_EQ (requests.getNumDropped(), 0);

    // Now the flags of more scenes than a step holds while every step waits: the last has nowhere to go.
    for (std::uint32_t i = 0; i < OscControlRequests::numSteps; ++i)
        requests.add (request (i % 2 == 0 ? Kind::globalMute : Kind::sendInitialisers, 0, (int) i));

    for (int scene = 0; scene <= OscControlRequests::maxScenesOfAStep; ++scene)
        requests.add (request (Kind::sceneExclusive, scene, 1));

    EXPECT_EQ (requests.getNumDropped(), 1);
    const auto last = takeAll (requests).back();
    ASSERT_EQ (last.numFlags, OscControlRequests::maxScenesOfAStep);
    EXPECT_EQ (last.flags.back().scene, OscControlRequests::maxScenesOfAStep - 1);
}

// "Part, then song" and "song, then part" as fast as the receiving thread adds them, taken as fast as the message
// thread can: each scene names the arrangement it was asked of, and is switched only there.
TEST (OscControlRequests, AddedAndTakenAtOnceAScenesSwitchLandsInTheArrangementItWasAskedOf)
{
    constexpr int numArrangements = 5, numRequests = 300000;
    OscControlRequests requests;
    std::atomic<bool> added { false };

    std::thread receiving (
        [&]
        {
            std::mt19937 random (139);
            int asked = 0; // the arrangement asked last, where the scenes asked now belong

            for (int i = 0; i < numRequests; ++i)
            {
                if (random() % 2 == 0)
                {
                    asked = (int) (random() % numArrangements);
                    requests.add (request (Kind::arrangement, asked));
                }
                else
                {
                    requests.add (request (Kind::scene, asked));
                }
            }

            requests.add (request (Kind::arrangement, 3));
            requests.add (request (Kind::scene, 3));
            added = true;
        });

    // The message thread's side: arrangements with their current scenes, switched as the remote control does.
    int arrangement = 0, misplaced = 0, switches = 0;
    std::array<int, numArrangements> sceneOf {};

    const auto carryOut = [&] (const Step& step)
    {
        const auto switchScene = [&] (const OscControlRequests::Switch& scene)
        {
            if (const auto index =
                    OscControlRequests::destination (scene, sceneOf[(size_t) arrangement], numArrangements))
            {
                misplaced += *index != arrangement ? 1 : 0;
                sceneOf[(size_t) arrangement] = *index;
                ++switches;
            }
        };

        switchScene (step.scene);

        if (const auto index = OscControlRequests::destination (step.arrangement, arrangement, numArrangements))
            arrangement = *index;

        switchScene (step.sceneAfterArrangement);
    };

    while (! added.load())
        requests.take (carryOut);

    receiving.join();
    requests.take (carryOut);

    EXPECT_EQ (misplaced, 0) << "of " << switches << " switches of scene";
    EXPECT_EQ (arrangement, 3);
    EXPECT_EQ (sceneOf[3], 3) << "the last scene asked for";
}

// The mute and a switch, one after the other, as fast as the receiving thread adds them while the message thread
// takes them: however the two threads meet, each switch is carried out under the mute sent before it, and none of
// them later than one sent after it.
TEST (OscControlRequests, AddedAndTakenAtOnceEachRequestActsAfterThoseBeforeIt)
{
    constexpr int numRequests = 200000;
    OscControlRequests requests;
    std::atomic<bool> added { false };

    std::thread receiving (
        [&]
        {
            for (int i = 1; i <= numRequests; ++i)
            {
                requests.add (request (Kind::globalMute, 0, i));
                requests.add (request (Kind::scene, i)); // scene i, sent under mute i
            }

            added = true;
        });

    int mute = 0, scene = 0, early = 0, late = 0;

    const auto carryOut = [&] (const Step& step)
    {
        if (step.mute.has_value())
        {
            late += *step.mute < mute ? 1 : 0;
            mute = *step.mute;
        }

        if (const auto index = OscControlRequests::destination (step.scene, scene, numRequests + 1))
        {
            early += *index > mute ? 1 : 0;
            late += *index < scene ? 1 : 0;
            scene = *index;
        }
    };

    while (! added.load())
        requests.take (carryOut);

    receiving.join();
    requests.take (carryOut);

    EXPECT_EQ (early, 0) << "switches carried out before the mute sent before them";
    EXPECT_EQ (late, 0) << "requests carried out after one sent after them";
    EXPECT_EQ (mute, numRequests);
    EXPECT_EQ (scene, numRequests);
}

// Flags added to a few scenes in short bursts while the message thread takes them, round after round: however the
// two threads meet, no scene is ever both always active and exclusive, and each ends as its requests in turn leave
// it, none of them lost.
TEST (OscControlRequests, FlagsAddedAndTakenAtOnceAreNeverBothOnAndNoneIsLost)
{
    constexpr int rounds = 20000, requestsPerRound = 8;
    constexpr std::array<int, 4> scenes { 0, 1, 63, 64 };
    constexpr std::array<int, 4> values { 0, 1, 2, -1 };

    struct SceneFlags
    {
        int global = 0, exclusive = 0;
        bool operator== (const SceneFlags&) const = default;
    };

    const auto apply = [] (int& into, OscControlRequests::Flag flag)
    {
        if (flag.change != Change::none)
            into = flag.change == Change::set ? flag.value : 0;
    };

    std::vector<std::array<OscControlCommand, requestsPerRound>> sent (rounds);
    std::vector<std::array<SceneFlags, scenes.size()>> expected (rounds);

    for (int round = 0; round < rounds; ++round)
    {
        std::mt19937 random ((unsigned) round);

        for (auto& r : sent[(size_t) round])
        {
            const auto slot = random() % scenes.size();
            const bool global = random() % 2 == 0;
            const auto value = values[random() % values.size()];
            r = request (global ? Kind::sceneAlwaysActive : Kind::sceneExclusive, scenes[slot], value);

            // In turn: a flag set to a number but 0 clears the other.
            auto& flags = expected[(size_t) round][slot];
            (global ? flags.global : flags.exclusive) = value;

            if (value != 0)
                (global ? flags.exclusive : flags.global) = 0;
        }
    }

    // The receiving thread adds a round's requests once the round starts; the rounds go by counts, not by time.
    OscControlRequests requests;
    std::atomic<int> started { -1 }, added { -1 };
    std::thread receiving (
        [&]
        {
            for (int round = 0; round < rounds; ++round)
            {
                while (started.load() < round)
                    std::this_thread::yield();

                for (const auto& r : sent[(size_t) round])
                    requests.add (r);

                added = round;
            }
        });

    int bothOn = 0, lostRounds = 0;

    for (int round = 0; round < rounds; ++round)
    {
        std::array<SceneFlags, scenes.size()> taken {};
        const auto takeAllFlags = [&]
        {
            requests.take (
                [&] (const Step& step)
                {
                    for (int i = 0; i < step.numFlags; ++i)
                    {
                        const auto& flags = step.flags[(size_t) i];
                        const auto slot =
                            (size_t) (std::find (scenes.begin(), scenes.end(), flags.scene) - scenes.begin());
                        ASSERT_LT (slot, scenes.size()) << "a scene never asked for: " << flags.scene;
                        apply (taken[slot].global, flags.global);
                        apply (taken[slot].exclusive, flags.exclusive);
                        bothOn += taken[slot].global != 0 && taken[slot].exclusive != 0 ? 1 : 0;
                    }
                });
        };

        started = round;

        while (added.load() < round)
            takeAllFlags();

        takeAllFlags();
        lostRounds += taken == expected[(size_t) round] ? 0 : 1;
    }

    receiving.join();
    EXPECT_EQ (bothOn, 0) << "times a scene was handed over both always active and exclusive";
    EXPECT_EQ (lostRounds, 0) << "rounds of " << rounds << " that lost a flag's last value";
}

#include "outputs/OscControlRequests.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using Kind = OscControlCommand::Kind;
using Change = OscControlRequests::Flag::Change;

OscControlCommand request (Kind kind, int index = 0, int value = 0) { return { kind, index, value }; }

struct FlagsTaken
{
    int scene;
    OscControlRequests::Flag global, exclusive;
};

std::vector<FlagsTaken> takeFlags (OscControlRequests& requests)
{
    std::vector<FlagsTaken> taken;
    requests.takeSceneFlags (
        [&] (int scene, auto global, auto exclusive) {
            taken.push_back ({ scene, global, exclusive });
        });
    return taken;
}
} // namespace

// A flood from the receiving thread, taken once on another: of each kind what was asked last, and nothing allocated.
TEST (OscControlRequests, ManyRequestsOfEachKindLeaveOneTheLatestAndAllocateNothing)
{
    OscControlRequests requests;
    std::size_t allocations = 0;
    int refused = 0;

    std::thread receiving (
        [&]
        {
            const testing_support::ScopedAllocationCounter counter;

            for (int i = 0; i < 100000; ++i)
            {
                refused += requests.add (request (Kind::scene, i % 7)) ? 0 : 1;
                refused += requests.add (request (Kind::arrangement, i % 5)) ? 0 : 1;
                refused += requests.add (request (Kind::globalMute, 0, i)) ? 0 : 1;
                refused += requests.add (request (Kind::sceneAlwaysActive, i % 3, i % 2)) ? 0 : 1;
                refused += requests.add (request (Kind::sendInitialisers)) ? 0 : 1;
            }

            allocations = counter.getNumAllocations();
        });
    receiving.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (refused, 0);

    // The first scene was asked of the arrangement current before; each later one of an arrangement the flood
    // then left, which they leave with it.
    const auto taken = requests.take();
    EXPECT_EQ (taken.scene.index, std::optional<int> (0));
    EXPECT_EQ (taken.scene.steps, 0);
    EXPECT_EQ (taken.arrangement.index, std::optional<int> (99999 % 5));
    EXPECT_FALSE (taken.sceneAfterArrangement.isAsked());
    EXPECT_EQ (taken.mute, std::optional<int> (99999));
    EXPECT_TRUE (taken.sendInitialisers);
    EXPECT_FALSE (taken.sendExitMessages);

    // Scenes 1, 2 and 3 (0 to 2), each with the flag it was sent last; each was sent a 1 too, which cleared the other.
    const auto flags = takeFlags (requests);
    ASSERT_EQ (flags.size(), 3u);

    for (const auto& f : flags)
    {
        const auto last = (99999 - (99999 - f.scene) % 3) % 2; // the flag of the last request for this scene
        EXPECT_EQ (f.global.change, Change::set) << f.scene;
        EXPECT_EQ (f.global.value, last) << f.scene;
        EXPECT_EQ (f.exclusive.change, Change::cleared) << f.scene;
    }

    // Taken is gone.
    const auto again = requests.take();
    EXPECT_FALSE (again.scene.isAsked());
    EXPECT_FALSE (again.arrangement.isAsked());
    EXPECT_FALSE (again.sceneAfterArrangement.isAsked());
    EXPECT_FALSE (again.mute.has_value());
    EXPECT_FALSE (again.sendInitialisers);
    EXPECT_TRUE (takeFlags (requests).empty());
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

        const auto taken = requests.take();
        EXPECT_EQ (OscControlRequests::destination (taken.scene, 1, 4), expected)
            << ::testing::PrintToString (sent.size()) << " requests";
    }

    // A million nexts go round as many times, however far they are kept; no scenes: nowhere.
    OscControlRequests requests;

    for (int i = 0; i < 1000001; ++i)
        requests.add (request (Kind::sceneNext));

    const auto taken = requests.take();
    EXPECT_EQ (OscControlRequests::destination (taken.scene, 0, 4), 1000001 % 4);
    EXPECT_EQ (OscControlRequests::destination (taken.scene, 0, 0), std::nullopt);
}

// Each flag's last value, whichever address set it: the same end as each request carried out in turn.
TEST (OscControlRequests, TheFlagsOfASceneEndAsTheRequestsInTurnWouldLeaveThem)
{
    OscControlRequests requests;
    requests.add (request (Kind::sceneExclusive, 1, 1));    // exclusive, and no longer always active
    requests.add (request (Kind::sceneAlwaysActive, 1, 1)); // always active, and no longer exclusive
    requests.add (request (Kind::sceneAlwaysActive, 1, 0)); // not always active; exclusive stays cleared
    requests.add (request (Kind::sceneExclusive, 5, 0));
    EXPECT_FALSE (requests.add (request (Kind::sceneExclusive, OscControlRequests::numSceneFlagSlots, 1)));

    const auto flags = takeFlags (requests);
    ASSERT_EQ (flags.size(), 2u);
    EXPECT_EQ (flags[0].scene, 1);
    EXPECT_EQ (flags[0].global.change, Change::set);
    EXPECT_EQ (flags[0].global.value, 0);
    EXPECT_EQ (flags[0].exclusive.change, Change::cleared);
    EXPECT_EQ (flags[1].scene, 5);
    EXPECT_EQ (flags[1].global.change, Change::none);
    EXPECT_EQ (flags[1].exclusive.change, Change::set);
    EXPECT_EQ (flags[1].exclusive.value, 0);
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

        const auto taken = requests.take();
        EXPECT_EQ (taken.scene, c.scene);
        EXPECT_EQ (taken.arrangement, c.arrangement);
        EXPECT_EQ (taken.sceneAfterArrangement, c.sceneAfterArrangement);

        // Taken is gone, and what comes next starts again from the arrangement then current.
        requests.add (request (Kind::scene, 3));
        const auto next = requests.take();
        EXPECT_EQ (next.scene, to (3));
        EXPECT_FALSE (next.arrangement.isAsked());
        EXPECT_FALSE (next.sceneAfterArrangement.isAsked());
    }
}

// A desk's "part, then song" and "song, then part" as fast as the receiving thread adds them, taken as fast as the
// message thread can: each scene names the arrangement it was asked of, and is switched only there.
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

    const auto carryOut = [&]
    {
        const auto taken = requests.take();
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

        switchScene (taken.scene);

        if (const auto index = OscControlRequests::destination (taken.arrangement, arrangement, numArrangements))
            arrangement = *index;

        switchScene (taken.sceneAfterArrangement);
    };

    while (! added.load())
        carryOut();

    receiving.join();
    carryOut();

    EXPECT_EQ (misplaced, 0) << "of " << switches << " switches of scene";
    EXPECT_EQ (arrangement, 3);
    EXPECT_EQ (sceneOf[3], 3) << "the last scene asked for";
}

// Flags added to a few scenes in short bursts while the message thread takes them, round after round: however the
// two threads meet, no scene is ever both always active and exclusive, and each ends as its requests in turn leave
// it, none of them lost.
TEST (OscControlRequests, FlagsAddedAndTakenAtOnceAreNeverBothOnAndNoneIsLost)
{
    constexpr int rounds = 20000, requestsPerRound = 8;
    constexpr std::array<int, 4> scenes { 0, 1, 63, 64 }; // marks in two words, at their ends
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
        const auto takeAll = [&]
        {
            requests.takeSceneFlags (
                [&] (int scene, auto global, auto exclusive)
                {
                    const auto slot = (size_t) (std::find (scenes.begin(), scenes.end(), scene) - scenes.begin());
                    ASSERT_LT (slot, scenes.size()) << "a scene never asked for: " << scene;
                    apply (taken[slot].global, global);
                    apply (taken[slot].exclusive, exclusive);
                    bothOn += taken[slot].global != 0 && taken[slot].exclusive != 0 ? 1 : 0;
                });
        };

        started = round;

        while (added.load() < round)
            takeAll();

        takeAll();
        lostRounds += taken == expected[(size_t) round] ? 0 : 1;
    }

    receiving.join();
    EXPECT_EQ (bothOn, 0) << "times a scene was handed over both always active and exclusive";
    EXPECT_EQ (lostRounds, 0) << "rounds of " << rounds << " that lost a flag's last value";
}

#pragma once

#include "outputs/OscControlCommand.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

/**
    The remote control's requests on their way from the receiving thread to
    the message thread, in the order they came: a short queue of steps, each
    what a run of requests of one kind adds up to. A request joins the newest
    step the message thread has not yet taken when it is of the same kind (a
    switch of scene or arrangement, the mute, the initialisers, the exit
    messages, or the flags of a few scenes), and makes a new step
    otherwise; the message thread carries out the steps in their order, each
    on what the steps before it left. So "/global/mute 1", "/scene 3",
    "/global/mute 0" stay three steps in that order, while switches that
    come one after the other between two takes leave one step: the latest scene (with the steps of
    "/scene/next" and "/scene/previous" sent after it), the latest
    arrangement likewise, and a scene of the arrangement that makes current,
    so that it never switches a scene in an arrangement other than the one
    it was asked of.

    When every step of the queue waits (the message thread has taken nothing
    for as many changes of kind), a request joins the newest step whatever
    its kind, which then carries out its parts in a fixed order (the flags,
    the mute, the initialisers, the exit messages, the switches); a flag of a
    scene beyond those a step holds is dropped then, and counted.

    One thread adds (the receiving thread), without locking, waiting or
    allocating; one thread takes (the message thread). A take that meets the
    newest step being added to stops there: the owner asks for another take
    after each add.
*/
class OscControlRequests
{
public:
    /**
        Steps that wait at most: a burst changes kind this many times before
        what comes next joins the last, and a flood carries out no more than
        this many steps at each take.
    */
    static constexpr std::uint32_t numSteps = 16;

    /** Steps of next or previous that are kept at most, either way; more count as this many. */
    static constexpr int maxSteps = 1 << 20;

    /** A switch asked for: to an index (from 0) when one was named, then so many steps forward (negative: back). */
    struct Switch
    {
        std::optional<int> index;
        int steps = 0;

        bool isAsked() const noexcept { return index.has_value() || steps != 0; }
        bool operator== (const Switch&) const noexcept = default;
    };

    /** A flag asked for: left as it is, cleared (set to false), or set to a number. */
    struct Flag
    {
        enum class Change
        {
            none,
            cleared,
            set
        };

        Change change = Change::none;
        int value = 0;

        bool operator== (const Flag&) const noexcept = default;
    };

    /** The flags asked of one scene (from 0), both as the last request left them. */
    struct SceneFlags
    {
        int scene = 0;
        Flag global, exclusive;
    };

    /** Scenes whose flags one step sets at most. */
    static constexpr int maxScenesOfAStep = 8;

    /** What one step asks, carried out in the order of its members. */
    struct Step
    {
        std::array<SceneFlags, maxScenesOfAStep> flags {};
        int numFlags = 0;

        std::optional<int> mute;
        bool sendInitialisers = false, sendExitMessages = false;

        /** A scene of the arrangement current now, then an arrangement, then a scene of the arrangement made current.
         */
        Switch scene, arrangement, sceneAfterArrangement;
    };

    /** Keeps a request. Receiving thread. */
    void add (const OscControlCommand& command) noexcept;

    /** Calls back with each step waiting now, oldest first, each taken before it is carried out. Message thread. */
    template <typename Callback>
    void take (Callback&& carryOut)
    {
        const auto end = written.load (std::memory_order_acquire);

        for (auto next = taken.load (std::memory_order_relaxed); next != end; ++next)
        {
            auto& state = states[next % numSteps];
            auto expected = ready;

            // The newest step, being added to: the add asks for another take.
            if (! state.compare_exchange_strong (expected, taking, std::memory_order_acquire))
                return;

            const auto step = steps[next % numSteps].step;
            state.store (free, std::memory_order_relaxed);
            taken.store (next + 1, std::memory_order_release);
            carryOut (step);
        }
    }

    /** Flags of scenes beyond those a step holds, dropped while every step waited. */
    int getNumDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

    /** The index a switch ends on, among count entries, from current; nothing when it goes nowhere. */
    static std::optional<int> destination (const Switch& request, int current, int count) noexcept;

private:
    enum class Kind : std::uint8_t
    {
        switches,
        mute,
        initialisers,
        exitMessages,
        flags,
        mixed // only when every step waited
    };

    struct KeptStep
    {
        Kind kind = Kind::switches;
        Step step;
    };

    static constexpr std::uint8_t free = 0, ready = 1, adding = 2, taking = 3;
    static_assert ((numSteps & (numSteps - 1)) == 0, "the counts go round the queue when they wrap");

    static Kind kindOf (OscControlCommand::Kind kind) noexcept;
    static bool join (KeptStep& into, const OscControlCommand& command, bool whateverItsKind) noexcept;

    // Written and read by the two threads in turn, each step handed over by its state.
    std::array<KeptStep, numSteps> steps {};
    std::array<std::atomic<std::uint8_t>, numSteps> states {};

    // Steps made and steps taken since the start; each counts on, round the queue.
    std::atomic<std::uint32_t> written { 0 }, taken { 0 };
    std::atomic<int> dropped { 0 };
};

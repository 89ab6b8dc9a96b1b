#pragma once

#include "outputs/OscControlCommand.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>

/**
    The remote control's requests on their way from the receiving thread to
    the message thread, each kind kept as what its requests add up to rather
    than one by one: the latest scene (with the steps of "/scene/next" and
    "/scene/previous" sent after it), the latest arrangement likewise, the
    latest value of each flag of each scene, the latest mute, and whether the
    current scene is to send its initialisers or its exit messages. However
    many requests come before the message thread takes them, it then finds
    at most one switch of scene and one of arrangement to make, so a flood
    leaves nothing behind but the last of what it asked.

    One thread adds (the receiving thread), without locking, waiting or
    allocating; one thread takes (the message thread), everything at once.
*/
class OscControlRequests
{
public:
    /** Scenes whose flags are kept here, counted from the first; flags of scenes beyond are refused by add(). */
    static constexpr int numSceneFlagSlots = 1024;

    /** Steps of next or previous that are kept at most, either way; more count as this many. */
    static constexpr int maxSteps = 1 << 20;

    /** Keeps a request. False for one that is not kept here: the flags of a scene beyond the slots. */
    bool add (const OscControlCommand& command) noexcept;

    /** A switch asked for: to an index (from 0) when one was named, then so many steps forward (negative: back). */
    struct Switch
    {
        std::optional<int> index;
        int steps = 0;

        bool isAsked() const noexcept { return index.has_value() || steps != 0; }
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
    };

    /** What was asked since the last take. */
    struct Taken
    {
        std::optional<int> mute;
        bool sendInitialisers = false, sendExitMessages = false;
        Switch arrangement, scene;
    };

    /** Takes everything kept but the scene flags, leaving nothing. */
    Taken take() noexcept;

    /** Takes the scene flags asked for, calling back with the scene index (from 0), IsGlobal's and IgnoreGlobalScenes'.
     */
    template <typename Callback>
    void takeSceneFlags (Callback&& callback) noexcept
    {
        for (size_t word = 0; word < changedScenes.size(); ++word)
        {
            for (auto bits = changedScenes[word].exchange (0); bits != 0; bits &= bits - 1)
            {
                const auto scene = (int) (word * 64) + std::countr_zero (bits);
                const auto global = unpackFlag (sceneFlags[(size_t) scene].global.exchange (0));
                const auto exclusive = unpackFlag (sceneFlags[(size_t) scene].exclusive.exchange (0));

                if (global.change != Flag::Change::none || exclusive.change != Flag::Change::none)
                    callback (scene, global, exclusive);
            }
        }
    }

    /** The index a switch ends on, among count entries, from current; nothing when it goes nowhere. */
    static std::optional<int> destination (const Switch& request, int current, int count) noexcept;

private:
    static std::uint64_t packFlag (Flag::Change change, int value) noexcept;
    static Flag unpackFlag (std::uint64_t packed) noexcept;

    static void addSwitch (std::atomic<std::uint64_t>& into, std::optional<int> index, int steps) noexcept;
    static Switch takeSwitch (std::atomic<std::uint64_t>& from) noexcept;

    // A switch: the index plus one in the high half (0: none named), the steps in the low half.
    std::atomic<std::uint64_t> sceneSwitch { 0 }, arrangementSwitch { 0 };

    // The mute: bit 32 says one was asked, the low half is the int sent.
    std::atomic<std::uint64_t> mute { 0 };
    std::atomic<bool> sendInitialisers { false }, sendExitMessages { false };

    // Each of a scene's flags: the change in bits 32 and 33, the number in the low half. Each is
    // written whole, so what the message thread takes is always one that was asked for last.
    struct SceneFlagSlot
    {
        std::atomic<std::uint64_t> global { 0 }, exclusive { 0 };
    };

    std::array<SceneFlagSlot, (size_t) numSceneFlagSlots> sceneFlags;
    std::array<std::atomic<std::uint64_t>, (size_t) numSceneFlagSlots / 64> changedScenes {};
};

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
    at most one switch of scene in the arrangement current, one of
    arrangement, and one of scene in the arrangement that makes current, so
    a flood leaves nothing behind but the last of what it asked, and a scene
    is never switched in an arrangement other than the one it was asked of.

    One thread adds (the receiving thread), without locking, waiting or
    allocating; one thread takes (the message thread), everything at once.
    A take that meets an add of a switch half done leaves the switches to
    the next take, which the owner asks for after each add.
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
    };

    /** What was asked since the last take; the switches in the order they are to be made. */
    struct Taken
    {
        std::optional<int> mute;
        bool sendInitialisers = false, sendExitMessages = false;

        /** A scene of the arrangement current now, then an arrangement, then a scene of the arrangement made current.
         */
        Switch scene, arrangement, sceneAfterArrangement;
    };

    /** Takes everything kept but the scene flags, leaving nothing. */
    Taken take() noexcept;

    /**
        Takes the scene flags asked for, calling back with the scene index
        (from 0), IsGlobal's and IgnoreGlobalScenes': both as one request left
        them, never one of them older than the other.
    */
    template <typename Callback>
    void takeSceneFlags (Callback&& callback) noexcept
    {
        for (size_t word = 0; word < changedScenes.size(); ++word)
        {
            for (auto bits = changedScenes[word].exchange (0); bits != 0; bits &= bits - 1)
            {
                const auto scene = (int) (word * 64) + std::countr_zero (bits);

                // Taken again after an add that came between its mark and its flags: nothing is left then.
                if (const auto flags = sceneFlags[(size_t) scene].exchange (0); (flags >> globalShift) != 0)
                    callback (scene, unpackFlag (flags, globalShift), unpackFlag (flags, exclusiveShift));
            }
        }
    }

    /** The index a switch ends on, among count entries, from current; nothing when it goes nowhere. */
    static std::optional<int> destination (const Switch& request, int current, int count) noexcept;

private:
    struct Switches
    {
        Switch scene, arrangement, sceneAfterArrangement;
    };

    static constexpr int globalShift = 32, exclusiveShift = 34;

    static std::uint64_t withFlag (std::uint64_t flags, bool global, int value) noexcept;
    static Flag unpackFlag (std::uint64_t flags, int shift) noexcept;

    static std::uint64_t packSwitch (const Switch& request) noexcept;
    static Switch unpackSwitch (std::uint64_t packed) noexcept;

    void addSwitch (bool arrangement, std::optional<int> index, int steps) noexcept;

    // The receiving thread's own: what its switches add up to since the message thread last took them.
    Switches asked;

    // What the receiving thread published of them, each packed: the index plus one in the high half (0: none
    // named), the steps in the low half. Taken whole, by the count of publications in switchesState: twice that
    // count, plus one once the message thread has taken the last; an odd count while one is being written.
    std::array<std::atomic<std::uint64_t>, 3> publishedSwitches {};
    std::atomic<std::uint64_t> switchesState { 1 };

    // The mute: bit 32 says one was asked, the low half is the int sent.
    std::atomic<std::uint64_t> mute { 0 };
    std::atomic<bool> sendInitialisers { false }, sendExitMessages { false };

    // A scene's two flags in one word, so that they are always taken as one request left them: the change of
    // IsGlobal at globalShift and of IgnoreGlobalScenes at exclusiveShift, two bits each (none, cleared, set to
    // 0, set to the number), and the number in the low half (only one of them can be set to a number but 0).
    std::array<std::atomic<std::uint64_t>, (size_t) numSceneFlagSlots> sceneFlags {};
    std::array<std::atomic<std::uint64_t>, (size_t) numSceneFlagSlots / 64> changedScenes {};
};

#include "outputs/OscControlRequests.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr std::uint64_t lowHalf = 0xffffffffu;

// A flag's change, as kept in its two bits.
enum FlagCode : std::uint64_t
{
    unchanged = 0,
    cleared = 1,
    setToZero = 2,
    setToNumber = 3
};

// The state of the switches: taken by the message thread in bit 0, the publications counted above it.
constexpr std::uint64_t takenBit = 1, onePublication = 2;

bool isBeingWritten (std::uint64_t state) noexcept { return ((state / onePublication) & 1) != 0; }

void addTo (OscControlRequests::Switch& into, std::optional<int> index, int steps) noexcept
{
    if (index.has_value())
        into = { index, 0 };

    into.steps = std::clamp (into.steps + steps, -OscControlRequests::maxSteps, OscControlRequests::maxSteps);
}
} // namespace

std::uint64_t OscControlRequests::withFlag (std::uint64_t flags, bool global, int value) noexcept
{
    const auto shift = global ? globalShift : exclusiveShift;
    const auto otherShift = global ? exclusiveShift : globalShift;
    flags &= ~(std::uint64_t (3) << shift);

    if (value == 0)
        return flags | ((std::uint64_t) setToZero << shift);

    // A flag set to a number but 0 clears the other.
    flags &= ~((std::uint64_t (3) << otherShift) | lowHalf);
    return flags | ((std::uint64_t) setToNumber << shift) | ((std::uint64_t) cleared << otherShift) |
           (std::uint32_t) value;
}

OscControlRequests::Flag OscControlRequests::unpackFlag (std::uint64_t flags, int shift) noexcept
{
    switch ((flags >> shift) & 3)
    {
        case cleared: return { Flag::Change::cleared, 0 };
        case setToZero: return { Flag::Change::set, 0 };
        case setToNumber: return { Flag::Change::set, (int) (std::uint32_t) (flags & lowHalf) };
        default: return {};
    }
}

std::uint64_t OscControlRequests::packSwitch (const Switch& request) noexcept
{
    const auto indexPlusOne = request.index.has_value() ? (std::uint32_t) *request.index + 1 : 0u;
    return ((std::uint64_t) indexPlusOne << 32) | (std::uint32_t) request.steps;
}

OscControlRequests::Switch OscControlRequests::unpackSwitch (std::uint64_t packed) noexcept
{
    Switch unpacked;

    if (const auto indexPlusOne = (std::uint32_t) (packed >> 32); indexPlusOne > 0)
        unpacked.index = (int) (indexPlusOne - 1);

    unpacked.steps = (int) (std::uint32_t) (packed & lowHalf);
    return unpacked;
}

void OscControlRequests::addSwitch (bool arrangement, std::optional<int> index, int steps) noexcept
{
    auto state = switchesState.load();
    std::uint64_t writing = 0;

    // Only the message thread's take races this, and only by marking the last publication taken: the loop ends
    // at the second turn at most. What was taken is gone from what this thread keeps.
    for (;;)
    {
        writing = (state & ~takenBit) + onePublication;

        if (switchesState.compare_exchange_weak (state, writing))
            break;
    }

    if ((state & takenBit) != 0)
        asked = {};

    if (arrangement)
    {
        const auto before = asked.arrangement;
        addTo (asked.arrangement, index, steps);

        // A scene asked for after an arrangement is one of that arrangement: when another is asked for, it goes.
        if (asked.arrangement != before)
            asked.sceneAfterArrangement = {};
    }
    else
    {
        addTo (asked.arrangement.isAsked() ? asked.sceneAfterArrangement : asked.scene, index, steps);
    }

    publishedSwitches[0].store (packSwitch (asked.scene));
    publishedSwitches[1].store (packSwitch (asked.arrangement));
    publishedSwitches[2].store (packSwitch (asked.sceneAfterArrangement));
    switchesState.store (writing + onePublication);
}

bool OscControlRequests::add (const OscControlCommand& command) noexcept
{
    using Kind = OscControlCommand::Kind;

    // An index below the first names nothing: it changes nothing, not even the steps asked before it.
    const auto named = [&]() -> std::optional<int>
    { return command.index >= 0 ? std::optional<int> (command.index) : std::nullopt; };

    const auto setFlags = [&] (bool global)
    {
        if (! juce::isPositiveAndBelow (command.index, numSceneFlagSlots))
            return command.index < 0; // a scene below the first is no scene: taken, and it changes nothing

        auto& slot = sceneFlags[(size_t) command.index];
        auto flags = slot.load();

        // Only the message thread's take races this, and only by emptying it: the loop ends at the second turn.
        while (! slot.compare_exchange_weak (flags, withFlag (flags, global, command.value))) {}

        // Marked once the flags are in: a take between the two takes them, and the mark then finds nothing.
        changedScenes[(size_t) command.index / 64].fetch_or (std::uint64_t (1) << (command.index % 64));
        return true;
    };

    switch (command.kind)
    {
        case Kind::scene:
            if (const auto index = named())
                addSwitch (false, index, 0);
            return true;

        case Kind::arrangement:
            if (const auto index = named())
                addSwitch (true, index, 0);
            return true;

        case Kind::sceneNext: addSwitch (false, std::nullopt, 1); return true;
        case Kind::scenePrevious: addSwitch (false, std::nullopt, -1); return true;
        case Kind::arrangementNext: addSwitch (true, std::nullopt, 1); return true;
        case Kind::arrangementPrevious: addSwitch (true, std::nullopt, -1); return true;
        case Kind::sceneAlwaysActive: return setFlags (true);
        case Kind::sceneExclusive: return setFlags (false);
        case Kind::sendInitialisers: sendInitialisers.store (true); return true;
        case Kind::sendExitMessages: sendExitMessages.store (true); return true;

        case Kind::globalMute: mute.store ((std::uint64_t (1) << 32) | (std::uint32_t) command.value); return true;
    }

    return false;
}

OscControlRequests::Taken OscControlRequests::take() noexcept
{
    Taken taken;

    if (const auto packed = mute.exchange (0); packed != 0)
        taken.mute = (int) (std::uint32_t) (packed & lowHalf);

    taken.sendInitialisers = sendInitialisers.exchange (false);
    taken.sendExitMessages = sendExitMessages.exchange (false);

    // The switches are taken as one publication left them, or not at all: an add that changes them meanwhile
    // makes the mark fail, and asks for another take once it is done.
    auto state = switchesState.load();

    if ((state & takenBit) != 0 || isBeingWritten (state))
        return taken;

    const auto scene = unpackSwitch (publishedSwitches[0].load());
    const auto arrangement = unpackSwitch (publishedSwitches[1].load());
    const auto sceneAfterArrangement = unpackSwitch (publishedSwitches[2].load());

    if (switchesState.compare_exchange_strong (state, state | takenBit))
    {
        taken.scene = scene;
        taken.arrangement = arrangement;
        taken.sceneAfterArrangement = sceneAfterArrangement;
    }

    return taken;
}

std::optional<int> OscControlRequests::destination (const Switch& request, int current, int count) noexcept
{
    // A named entry beyond the last switches nowhere; the steps after it go from the current one.
    const auto named = request.index.has_value() && *request.index < count;

    if (count <= 0 || request.steps == 0)
        return named ? request.index : std::nullopt;

    auto index = named ? *request.index : current;

    // One step as the first one goes (from the first, back is the last), then the rest round the count.
    const bool forward = request.steps > 0;
    index = forward ? (int) (((juce::int64) index + 1) % count) : (index < 1 ? count : index) - 1;
    const auto rest = (int) ((std::abs ((juce::int64) request.steps) - 1) % count);
    return (int) ((((juce::int64) index + (forward ? rest : -rest)) % count + count) % count);
}

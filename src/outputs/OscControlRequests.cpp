#include "outputs/OscControlRequests.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr std::uint64_t lowHalf = 0xffffffffu;
} // namespace

std::uint64_t OscControlRequests::packFlag (Flag::Change change, int value) noexcept
{
    return ((std::uint64_t) change << 32) | ((std::uint64_t) (std::uint32_t) value);
}

OscControlRequests::Flag OscControlRequests::unpackFlag (std::uint64_t packed) noexcept
{
    return { (Flag::Change) (packed >> 32), (int) (std::uint32_t) (packed & lowHalf) };
}

void OscControlRequests::addSwitch (std::atomic<std::uint64_t>& into, std::optional<int> index, int steps) noexcept
{
    auto now = into.load();

    // Only the message thread's take races this, and only by emptying it: the loop ends at the second turn at most.
    for (;;)
    {
        auto indexPlusOne = (std::uint32_t) (now >> 32);
        auto sum = (int) (std::uint32_t) (now & lowHalf);

        if (index.has_value())
        {
            indexPlusOne = (std::uint32_t) *index + 1;
            sum = 0;
        }

        sum = std::clamp (sum + steps, -maxSteps, maxSteps);
        const auto next = ((std::uint64_t) indexPlusOne << 32) | (std::uint32_t) sum;

        if (into.compare_exchange_weak (now, next))
            return;
    }
}

OscControlRequests::Switch OscControlRequests::takeSwitch (std::atomic<std::uint64_t>& from) noexcept
{
    const auto packed = from.exchange (0);
    Switch taken;

    if (const auto indexPlusOne = (std::uint32_t) (packed >> 32); indexPlusOne > 0)
        taken.index = (int) (indexPlusOne - 1);

    taken.steps = (int) (std::uint32_t) (packed & lowHalf);
    return taken;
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
        auto& flag = global ? slot.global : slot.exclusive;
        auto& other = global ? slot.exclusive : slot.global;

        flag.store (packFlag (Flag::Change::set, command.value));

        if (command.value != 0)
            other.store (packFlag (Flag::Change::cleared, 0));

        changedScenes[(size_t) command.index / 64].fetch_or (std::uint64_t (1) << (command.index % 64));
        return true;
    };

    switch (command.kind)
    {
        case Kind::scene:
            if (const auto index = named())
                addSwitch (sceneSwitch, index, 0);
            return true;

        case Kind::arrangement:
            if (const auto index = named())
                addSwitch (arrangementSwitch, index, 0);
            return true;

        case Kind::sceneNext: addSwitch (sceneSwitch, std::nullopt, 1); return true;
        case Kind::scenePrevious: addSwitch (sceneSwitch, std::nullopt, -1); return true;
        case Kind::arrangementNext: addSwitch (arrangementSwitch, std::nullopt, 1); return true;
        case Kind::arrangementPrevious: addSwitch (arrangementSwitch, std::nullopt, -1); return true;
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
    taken.arrangement = takeSwitch (arrangementSwitch);
    taken.scene = takeSwitch (sceneSwitch);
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

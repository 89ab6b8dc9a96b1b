#include "outputs/OscControlRequests.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>

namespace
{
void addTo (OscControlRequests::Switch& into, std::optional<int> index, int steps) noexcept
{
    if (index.has_value())
        into = { index, 0 };

    into.steps = std::clamp (into.steps + steps, -OscControlRequests::maxSteps, OscControlRequests::maxSteps);
}

/** A switch of scene or arrangement, joined to those of the step as the requests in turn would leave them. */
void addSwitch (OscControlRequests::Step& step, bool arrangement, std::optional<int> index, int steps) noexcept
{
    if (arrangement)
    {
        const auto before = step.arrangement;
        addTo (step.arrangement, index, steps);

        // A scene asked for after an arrangement is one of that arrangement: when another is asked for, it goes.
        if (step.arrangement != before)
            step.sceneAfterArrangement = {};
    }
    else
    {
        addTo (step.arrangement.isAsked() ? step.sceneAfterArrangement : step.scene, index, steps);
    }
}

/** A flag set to a number but 0 clears the other. */
void setFlag (OscControlRequests::SceneFlags& flags, bool global, int value) noexcept
{
    using Flag = OscControlRequests::Flag;
    (global ? flags.global : flags.exclusive) = { Flag::Change::set, value };

    if (value != 0)
        (global ? flags.exclusive : flags.global) = { Flag::Change::cleared, 0 };
}

/** The step's flags of the scene, made when it has none and there is room; nothing when there is none. */
OscControlRequests::SceneFlags* flagsOf (OscControlRequests::Step& step, int scene) noexcept
{
    const auto end = step.flags.begin() + step.numFlags;

    if (const auto found = std::find_if (step.flags.begin(), end, [scene] (auto& f) { return f.scene == scene; });
        found != end)
        return &*found;

    if (step.numFlags == OscControlRequests::maxScenesOfAStep)
        return nullptr;

    step.flags[(size_t) step.numFlags] = { scene, {}, {} };
    return &step.flags[(size_t) step.numFlags++];
}
} // namespace

OscControlRequests::Kind OscControlRequests::kindOf (OscControlCommand::Kind kind) noexcept
{
    using Command = OscControlCommand::Kind;

    switch (kind)
    {
        case Command::sceneAlwaysActive:
        case Command::sceneExclusive: return Kind::flags;
        case Command::sendInitialisers: return Kind::initialisers;
        case Command::sendExitMessages: return Kind::exitMessages;
        case Command::globalMute: return Kind::mute;
        case Command::scene:
        case Command::sceneNext:
        case Command::scenePrevious:
        case Command::arrangement:
        case Command::arrangementNext:
        case Command::arrangementPrevious: break;
    }

    return Kind::switches;
}

bool OscControlRequests::join (KeptStep& into, const OscControlCommand& command, bool whateverItsKind) noexcept
{
    using Command = OscControlCommand::Kind;
    const auto kind = kindOf (command.kind);
    auto& step = into.step;

    if (kind != into.kind && ! whateverItsKind)
        return false;

    auto* flags = kind == Kind::flags ? flagsOf (step, command.index) : nullptr;

    if (kind == Kind::flags && flags == nullptr)
        return false;

    if (kind != into.kind)
        into.kind = Kind::mixed;

    switch (command.kind)
    {
        case Command::scene: addSwitch (step, false, command.index, 0); break;
        case Command::arrangement: addSwitch (step, true, command.index, 0); break;
        case Command::sceneNext: addSwitch (step, false, std::nullopt, 1); break;
        case Command::scenePrevious: addSwitch (step, false, std::nullopt, -1); break;
        case Command::arrangementNext: addSwitch (step, true, std::nullopt, 1); break;
        case Command::arrangementPrevious: addSwitch (step, true, std::nullopt, -1); break;
        case Command::globalMute: step.mute = command.value; break;
        case Command::sendInitialisers: step.sendInitialisers = true; break;
        case Command::sendExitMessages: step.sendExitMessages = true; break;

        case Command::sceneAlwaysActive:
        case Command::sceneExclusive:
            setFlag (*flags, command.kind == Command::sceneAlwaysActive, command.value);
            break;
    }

    return true;
}

void OscControlRequests::add (const OscControlCommand& command) noexcept
{
    using Command = OscControlCommand::Kind;

    // A scene or arrangement below the first names nothing: it changes nothing, not even the steps asked before it.
    if (command.index < 0 && (command.kind == Command::scene || command.kind == Command::arrangement ||
                              command.kind == Command::sceneAlwaysActive || command.kind == Command::sceneExclusive))
        return;

    const auto next = written.load (std::memory_order_relaxed);
    const auto waiting = [&] { return next - taken.load (std::memory_order_acquire); };

    if (waiting() > 0)
    {
        auto& state = states[(next - 1) % numSteps];
        auto expected = ready;

        // Unless the message thread is taking it now, the newest step is this thread's to add to.
        if (state.compare_exchange_strong (expected, adding, std::memory_order_acquire))
        {
            const auto joined = join (steps[(next - 1) % numSteps], command, waiting() >= numSteps);
            state.store (ready, std::memory_order_release);

            if (joined)
                return;
        }
    }

    if (waiting() >= numSteps)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    auto& kept = steps[next % numSteps];
    kept = { kindOf (command.kind), {} };
    join (kept, command, false);
    states[next % numSteps].store (ready, std::memory_order_release);
    written.store (next + 1, std::memory_order_release);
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

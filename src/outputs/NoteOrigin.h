#pragma once

#include <juce_core/juce_core.h>

/**
    What starts notes through the outputs, such as a mapping input. A note an
    output device starts while a value of an origin is on its way is tagged
    with that origin, so that the origin can later end its own notes and no
    other: a mapping input whose device was lost ends what it started, on the
    ports and channels it started it, and leaves the notes other inputs hold.
*/
class NoteOrigin
{
public:
    /** While it lives, the notes started on this thread are the origin's; scopes nest. No allocation. */
    class Scope
    {
    public:
        explicit Scope (const NoteOrigin& origin) noexcept;
        ~Scope();

    private:
        const NoteOrigin* const previous;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    /** Whose notes the calling thread starts now; nullptr outside every scope (a scene's initialiser, say). */
    static const NoteOrigin* current() noexcept;

protected:
    NoteOrigin() = default;
    ~NoteOrigin() = default;
};

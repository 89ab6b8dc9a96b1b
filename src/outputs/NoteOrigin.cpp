/*
 * Keeps a per-thread pointer to the current origin; each scope saves the previous pointer and
 * restores it on destruction.
 */
#include "outputs/NoteOrigin.h"

namespace
{
thread_local const NoteOrigin* currentOrigin = nullptr;
} // namespace

NoteOrigin::Scope::Scope (const NoteOrigin& origin) noexcept : previous (currentOrigin) { currentOrigin = &origin; }

NoteOrigin::Scope::~Scope() { currentOrigin = previous; }

const NoteOrigin* NoteOrigin::current() noexcept { return currentOrigin; }

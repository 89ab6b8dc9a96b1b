#pragma once

#include "platform/MidiSequencer.h"

#include <cerrno>

/** A sequencer in whatever state a test gives it, installed while it lives: "no sequencer" unless told otherwise. */
class FakeMidiSequencer final : public MidiSequencer
{
public:
    explicit FakeMidiSequencer (Status given = { State::notLoaded, ENOENT }) : status (given) { install (this); }
    ~FakeMidiSequencer() override { install (nullptr); }

    Status getStatus() override { return status; }

    Status status;
};

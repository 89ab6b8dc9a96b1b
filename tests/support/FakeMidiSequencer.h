#pragma once

#include "platform/MidiSequencer.h"

#include <cerrno>

/** A sequencer in whatever state a test gives it: "no sequencer" unless told otherwise. */
class FakeMidiSequencer final : public MidiSequencer
{
public:
    explicit FakeMidiSequencer (Status given = { State::notLoaded, ENOENT }) : status (given) {}

    Status getStatus() override { return status; }

    Status status;
};

#pragma once

#include "platform/MidiSequencer.h"
#include "support/HandedToEngine.h"

#include <cerrno>

/** A sequencer in whatever state a test gives it, installed while it lives: "no sequencer" unless told otherwise. */
class FakeMidiSequencer final : public MidiSequencer
{
public:
    explicit FakeMidiSequencer (Status given = { State::notLoaded, ENOENT }) : status (given)
    {
        testing_support::handToEngine<MidiSequencer> (this);
    }
    ~FakeMidiSequencer() override { testing_support::takeFromEngines<MidiSequencer> (this); }

    Status getStatus() override { return status; }

    Status status;
};

#pragma once

/**
    Makes scenes build the music tools of this layer from their INSTRUMENT
    nodes (the chord machine for Type "CHORDMACHINE", the note matrix for
    "NOTEMATRIX", the legacy grid for "NOTEMATRIXLEGACY"). The application
    calls it once at start-up; engine tests call it for their own scenes.
    Message thread.
*/
void registerInstrumentKinds();

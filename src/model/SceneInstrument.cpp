/*
 * Sets up the shared base of music tools for INSTRUMENT nodes.
 */
#include "model/SceneInstrument.h"

#include "core/ModelIDs.h"

SceneInstrument::SceneInstrument() : PropertyOwner (IDs::INSTRUMENT) {}

SceneInstrument::~SceneInstrument() = default;

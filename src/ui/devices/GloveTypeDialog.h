#pragma once

#include "devices/GloveTypeChooser.h"

class Engine;

/**
    Asks for the glove type in the "Ondo Glove Selector" tool window. The
    program provides one to its engine.
*/
class GloveTypeDialog final : public GloveTypeChooser
{
public:
    explicit GloveTypeDialog (Engine& engineToUse) : engine (engineToUse) {}

    void chooseGloveType (std::function<void (juce::String)> onChosen) override;

private:
    Engine& engine;

    JUCE_DECLARE_NON_COPYABLE (GloveTypeDialog)
};

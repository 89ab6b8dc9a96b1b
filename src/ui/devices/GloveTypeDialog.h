#pragma once

#include "devices/GloveTypeChooser.h"

/**
    Asks for the glove type in the "Ondo Glove Selector" tool window. The
    program hands one to its engine's behaviour.
*/
class GloveTypeDialog final : public GloveTypeChooser
{
public:
    GloveTypeDialog() = default;

    void chooseGloveType (std::function<void (juce::String)> onChosen) override;

private:
    JUCE_DECLARE_NON_COPYABLE (GloveTypeDialog)
};

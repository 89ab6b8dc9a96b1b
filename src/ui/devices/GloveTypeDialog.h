#pragma once

#include "devices/GloveTypeChooser.h"

/** Asks for the glove type in the "Ondo Glove Selector" tool window; installed while it exists. */
class GloveTypeDialog final : public GloveTypeChooser
{
public:
    GloveTypeDialog();
    ~GloveTypeDialog() override;

    void chooseGloveType (std::function<void (juce::String)> onChosen) override;

private:
    JUCE_DECLARE_NON_COPYABLE (GloveTypeDialog)
};

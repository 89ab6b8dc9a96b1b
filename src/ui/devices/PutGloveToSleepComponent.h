#pragma once

#include "ui/devices/GloveCommandDialog.h"
#include "ui/look/TextBox.h"

class OndoGlove;

/**
    Puts a 2025 glove into its sleep (shipping) mode once the user has typed
    the confirmation phrase; the glove must outlive the dialog. The exchange
    with the glove blocks the window for at most the glove's exchange limit.
*/
class PutGloveToSleepComponent final : public GloveCommandDialog
{
public:
    static constexpr const char* confirmationPhrase = "i understand";

    explicit PutGloveToSleepComponent (OndoGlove& gloveToPutToSleep);

    TextBox& getConfirmationBox() noexcept { return confirmationBox; }
    juce::Label& getErrorLine() noexcept { return errorLine; }

    void lookAndFeelChanged() override;

private:
    void layOutRows (juce::Rectangle<int>& area) override;
    void cancel();
    void proceed();

    OndoGlove& glove;
    TextBox confirmationBox { StyleNames::textBoxPrimary };
    juce::Label errorLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PutGloveToSleepComponent)
};

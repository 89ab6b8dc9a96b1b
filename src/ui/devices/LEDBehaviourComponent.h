#pragma once

#include "ui/devices/GloveCommandDialog.h"

class OndoGlove;

/**
    Chooses who drives a 2025 glove's status LEDs: the glove itself (its own
    status colours) or the program alone. The glove must outlive the dialog.
*/
class LEDBehaviourComponent final : public GloveCommandDialog
{
public:
    explicit LEDBehaviourComponent (OndoGlove& gloveToSet);

private:
    void layOutRows (juce::Rectangle<int>& area) override;
    void setBehaviour (int behaviour);

    OndoGlove& glove;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDBehaviourComponent)
};

/*
 * Offers the two status LED modes of a glove as the two buttons of a command dialog, sends the
 * chosen one to the glove and shows the outcome in the same dialog.
 */
#include "ui/devices/LEDBehaviourComponent.h"

#include "devices/gloves/OndoGlove.h"

namespace
{
constexpr int ledFormTextHeight = 120, gap = 20;

const char* const description =
    "Choose what the glove's status LEDs show.\n\nGlove Status: the glove shows its own state (connection, battery) "
    "in its own colours.\nKorvel Colours: the LEDs show only the colours that Korvel sends to the glove.";
} // namespace

LEDBehaviourComponent::LEDBehaviourComponent (OndoGlove& gloveToSet)
    : GloveCommandDialog ("Set Status LED Behaviour", "backlight_low_24px", description, ledFormTextHeight, "Glove Status",
                          "Korvel Colours"),
      glove (gloveToSet)
{
    getFirstButton().onClick = [this] { setBehaviour (1); };
    getSecondButton().onClick = [this] { setBehaviour (2); };
    setSize (450, heightFor (ledFormTextHeight, gap));
}

// Adds no rows of its own, only the gap that the constructor also counts in heightFor.
void LEDBehaviourComponent::layOutRows (juce::Rectangle<int>& area) { area.removeFromTop (gap); }

void LEDBehaviourComponent::setBehaviour (int behaviour)
{
    // An empty string means success; other text is shown as the error.
    const auto error = glove.setStatusLedBehaviour (behaviour);
    showOutcome (error.isNotEmpty() ? error : "The glove was updated successfully");
}

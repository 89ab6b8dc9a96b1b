#pragma once

#include "ui/UserInterfaceSlots.h"
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

/**
    The help texts shown when the pointer rests on a control, in one fixed
    table keyed by a small tooltip id.
*/
class Tooltips
{
public:
    Tooltips() = default;
    ~Tooltips() = default;

    KORVEL_DECLARE_SERVICE (Tooltips)

    /** The text of a tooltip id, or an empty text for an id without one. */
    static juce::String getTooltip (int id);

    static constexpr int numTooltips = 135;

private:
    JUCE_DECLARE_NON_COPYABLE (Tooltips)
};

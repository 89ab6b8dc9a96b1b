#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class InspectorComponent;
class InspectorContainerComponent;

/**
    Something the user can pick to see its settings in the inspector area:
    device tiles, mapping input and output tiles, music-tool tiles. It makes
    its own page; a deleted inspectable takes its page off the screen.
*/
class Inspectable
{
public:
    virtual ~Inspectable();

    /** A new page for this object, or null for one that has none; the caller owns it. */
    virtual std::unique_ptr<InspectorComponent> createInspectorComponent() = 0;

private:
    friend class InspectorContainerComponent;

    // The area that showed this object's page last, which this clears when it goes.
    juce::Component::SafePointer<InspectorContainerComponent> shownIn;
};

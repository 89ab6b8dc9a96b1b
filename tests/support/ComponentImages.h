#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** Paints the component and its children into an image of its size. */
juce::Image renderComponent (juce::Component& component);

/** Keeps a rendered image for a person to look at: a PNG under the build tree's "ui-images" folder. */
juce::File saveTestImage (const juce::Image& image, const juce::String& name);

/** Writes "<name>.svg": a square filling its 24 × 24 view box in the colour, opaque black unless given. */
juce::File writeSquareIcon (const juce::File& folder, const juce::String& name,
                            juce::Colour colour = juce::Colours::black);

/** A mouse event on the component at that point (pressed there, now), as the framework delivers it. */
juce::MouseEvent mouseEventOn (juce::Component& on, juce::Point<float> at = {}, juce::ModifierKeys mods = {},
                               int numClicks = 1);

/** The call-out boxes open on the desktop, such as a text box's error message. */
juce::Array<juce::CallOutBox*> findOpenCallOutBoxes();

/**
    The framework's file chooser, modal now, once it has come: the program's
    choosers open once the place they start in has been looked at off the
    message thread. nullptr when none came within the time-out.
*/
juce::FileChooserDialogBox* waitForFileChooser (int timeoutMs = 5000);

/** The first child (at any depth) of that class whose button text or name equals text. */
template <typename ComponentClass>
ComponentClass* findChild (juce::Component& parent, const juce::String& text = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<ComponentClass*> (child))
        {
            if (text.isEmpty() || c->getName() == text)
                return c;

            if constexpr (std::is_base_of_v<juce::Button, ComponentClass>)
                if (c->getButtonText() == text)
                    return c;
        }

        if (auto* found = findChild<ComponentClass> (*child, text))
            return found;
    }

    return nullptr;
}

/** How many pixels of the area have exactly that colour. */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour);

/** One row of a list as its model paints it, unselected, at that width and the list's row height. */
juce::Image paintListRow (juce::ListBox& list, int row, int width);

/** Whether the two images have the same pixels in the area. */
bool sameInArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

/** Whether the row's text is whole in its list: painted as with all the room it could want, short of the margin. */
bool rowTextFits (juce::ListBox& list, int row, int rightMargin);
} // namespace testing_support

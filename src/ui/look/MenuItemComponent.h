#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A popup menu row with an icon beside its text, triggered by a click like
    an ordinary item. The icon path belongs to the look-and-feel's icon tables,
    which outlive every menu; it may be null.
*/
class MenuItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    MenuItemComponent (const juce::Path* icon, const juce::String& text);

    static constexpr int idealWidth = 200, idealHeight = 20;

    void getIdealSize (int& width, int& height) override;
    void paint (juce::Graphics&) override;

    /** The squares the icon and the text take in a row of that size. */
    static juce::Rectangle<int> getIconArea (int width, int height);
    static juce::Rectangle<int> getTextArea (int width, int height);

private:
    const juce::Path* icon;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuItemComponent)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*
    The read-only captions of every panel: framework labels with a fixed font
    that fetch their text colour from the theme whenever the look-and-feel
    changes. None of them can be edited, and none squeezes its text to fit.
*/

namespace LabelProperties
{
/** Set to true on a label that sits on a light tile: its text stays opaque black in both themes. */
inline const juce::Identifier alwaysBlackText { "always_black_text" };
} // namespace LabelProperties

/** Body text: 12 points, plain, black in the light theme and white in the dark one. */
class RegularLabel : public juce::Label
{
public:
    RegularLabel();

    void lookAndFeelChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularLabel)
};

/** As RegularLabel, in bold. */
class BoldLabel : public juce::Label
{
public:
    BoldLabel();

    void lookAndFeelChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoldLabel)
};

/** Headings inside panels and the captions beside entry fields: 12 points, bold, in the panel's title grey. */
class PanelLabel : public juce::Label
{
public:
    PanelLabel();

    void lookAndFeelChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelLabel)
};

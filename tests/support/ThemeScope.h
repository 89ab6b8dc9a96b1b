#pragma once

#include "ui/look/ThemeColours.h"

namespace testing_support
{
/** Switches the theme for one test and back to the dark theme after it. */
struct ThemeScope
{
    explicit ThemeScope (int index) { setThemeIndex (index); }
    ~ThemeScope() { setThemeIndex (0); }
};

inline juce::uint32 argb (juce::Colour colour) { return colour.getARGB(); }
} // namespace testing_support

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    The head shared by the report pages the program saves (battery, health
    check): the icon font, Materialize and Chart.js from their public hosts,
    the page's styles, and the page's heading. Each pinned script and style is
    checked by the browser against its digest before it runs, so a changed
    copy on the host cannot run in a report. Lines go out through the writer,
    with the number of spaces they are indented by.
*/
namespace ReportPageHead
{
using LineWriter = std::function<void (int spaces, const juce::String& text)>;

/** From "<!doctype html>" to the page's "<h1>" heading; the title is "Ondo | " and the heading. */
void write (const LineWriter& line, const juce::String& heading);

/** A text from outside (the tester, the glove) as text in the page, never as markup the browser would run. */
juce::String escapeText (const juce::String& text);
} // namespace ReportPageHead

/*
 * Writes the opening of an HTML report page line by line through the caller's writer, from the
 * doctype to the first heading. The body and its container div stay open, so the caller adds the
 * content and the closing tags. write inserts the heading as given, so text from outside has to go
 * through escapeText before it is passed in.
 */
#include "devices/ReportPageHead.h"

#include <utility>

namespace
{
constexpr auto materialIconsHref = "https://fonts.googleapis.com/icon?family=Material+Icons";
constexpr auto materializeCssHref = "https://cdnjs.cloudflare.com/ajax/libs/materialize/1.0.0/css/materialize.min.css";
// A digest belongs to the exact file its address names: change one without the other and the
// browser refuses the file.
constexpr auto materializeCssIntegrity = "sha384-5KZdSYqynSzIjQGS2M1O3HW6HVDBjfNx0v5Y2eQuE3vvQ9NTiiPK9/GWc0yYCrgw";
constexpr auto materializeJsSrc = "https://cdnjs.cloudflare.com/ajax/libs/materialize/1.0.0/js/materialize.min.js";
constexpr auto materializeJsIntegrity = "sha384-ZOED+d9HxogEQwD+jFvux96iGQR9TxfJO+mPF2ZS0TuKH6eWrmvPsDpO6I0OWdiX";
constexpr auto chartJsSrc = "https://cdnjs.cloudflare.com/ajax/libs/Chart.js/2.8.0/Chart.min.js";
constexpr auto chartJsIntegrity = "sha384-QzN1ywg2QLsf72ZkgRHgjkB/cfI4Dqjg6RJYQUqH6Wm8qp/MvmEYn+2NBsLnhLkr";

// Begins by closing the quote of the address and stops before the tag's end, which the caller
// adds. The browser needs crossorigin to check the digest of a file from another host.
juce::String checked (const char* integrity) { return juce::String ("\" integrity=\"") + integrity + "\" crossorigin=\"anonymous\""; }
} // namespace

void ReportPageHead::write (const LineWriter& line, const juce::String& heading)
{
    line (0, "<!doctype html>");
    line (0, "<html>");
    line (0, "<head>");
    line (0, "<title>Ondo | " + heading + "</title>");
    line (0, juce::String ("<link href=\"") + materialIconsHref + "\" rel=\"stylesheet\">");
    line (0, juce::String ("<link rel=\"stylesheet\" href=\"") + materializeCssHref + checked (materializeCssIntegrity) + ">");
    line (0, juce::String ("<script src=\"") + materializeJsSrc + checked (materializeJsIntegrity) + "></script>");

    const std::pair<int, const char*> style[] = {
        { 0, "<style>" },
        { 4, "canvas {" },
        { 8, "margin-bottom: 50px;" },
        { 4, "}" },
        { 4, "p {" },
        { 8, "font-family: monospace;" },
        { 4, "}" },
        { 4, ".circle {" },
        { 8, "width: 50px;" },
        { 8, "height: 50px;" },
        { 4, "}" },
        { 4, ".led-container {" },
        { 8, "padding: 10px;" },
        { 8, "background-color: #aaaaaa;" },
        { 4, "}" },
        { 0, "</style>" },
        { 0, "</head>" },
        { 0, "<body>" },
    };

    for (const auto& [spaces, text] : style)
        line (spaces, text);

    line (0, juce::String ("<script src=\"") + chartJsSrc + checked (chartJsIntegrity) + "></script>");
    line (0, "<div class=\"container\">");
    line (0, "<h1>" + heading + "</h1>");
}

juce::String ReportPageHead::escapeText (const juce::String& text)
{
    // The ampersand goes first; otherwise a "<" already turned into "&lt;" would become "&amp;lt;"
    // and show as "&lt;".
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

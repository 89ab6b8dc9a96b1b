#include "core/OutsideJson.h"

juce::var parseOutsideJson (const juce::String& text)
{
    juce::juce_wchar quote = 0; // the reader takes strings in either kind of quotes
    bool escaped = false, inExponent = false;
    int digits = 0;
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;

            previous = c;
            continue;
        }

        quote = (c == '"' || c == '\'') ? c : 0;
        const auto isDigit = c >= '0' && c <= '9';

        if ((c == 'e' || c == 'E') && ((previous >= '0' && previous <= '9') || previous == '.'))
        {
            inExponent = true;
            digits = 0;
        }
        else if (isDigit)
        {
            if (++digits > (inExponent ? 9 : 18))
                return {};
        }
        else if (! (inExponent && (c == '+' || c == '-') && (previous == 'e' || previous == 'E')))
        {
            inExponent = false;
            digits = 0;
        }

        previous = c;
    }

    return juce::JSON::parse (text);
}

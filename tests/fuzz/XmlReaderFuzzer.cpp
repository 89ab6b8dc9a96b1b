// Every tree file the program opens (projects, presets, settings, the values
// kept in the settings) goes through its one reader of XML from outside: any
// bytes must give a document or a refusal, never a crash, and what it reads
// must write back as text that reads as the same document.

#include "core/OutsideXml.h"

#include <cstdint>
#include <vector>

namespace
{
/**
    The children as a writer leaves them for a reader: neighbouring texts
    joined, texts of blanks alone left out (a reader drops them), and each
    line end as one LF (a reader takes CR LF and CR so, and the writer
    writes a text's CR as it is).
*/
std::vector<const juce::XmlElement*> elementChildren (const juce::XmlElement& element, juce::StringArray& texts)
{
    std::vector<const juce::XmlElement*> children;
    juce::String text;

    const auto endText = [&]
    {
        texts.add (text.containsNonWhitespaceChars() ? text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n')
                                                     : juce::String());
        text.clear();
    };

    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            text << child->getText();
            continue;
        }

        endText();
        children.push_back (child);
    }

    endText();
    return children;
}

/** Whether two documents hold the same elements, attributes and texts, as a reader of their text would see them. */
bool readAlike (const juce::XmlElement& a, const juce::XmlElement& b)
{
    std::vector<std::pair<const juce::XmlElement*, const juce::XmlElement*>> toCompare { { &a, &b } };

    while (! toCompare.empty())
    {
        const auto [x, y] = toCompare.back();
        toCompare.pop_back();

        if (x->getTagName() != y->getTagName() || x->getNumAttributes() != y->getNumAttributes())
            return false;

        for (int i = 0; i < x->getNumAttributes(); ++i)
            if (x->getAttributeName (i) != y->getAttributeName (i) ||
                x->getAttributeValue (i) != y->getAttributeValue (i))
                return false;

        juce::StringArray xTexts, yTexts;
        const auto xChildren = elementChildren (*x, xTexts);
        const auto yChildren = elementChildren (*y, yTexts);

        if (xChildren.size() != yChildren.size() || xTexts != yTexts)
            return false;

        for (size_t i = 0; i < xChildren.size(); ++i)
            toCompare.emplace_back (xChildren[i], yChildren[i]);
    }

    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String why;
    auto xml = parseXmlBytes (data, size, &why);

    // A refusal says why; a document read says nothing.
    if ((xml == nullptr) == why.isEmpty())
        __builtin_trap();

    // Read child by child (as the settings are), a document read whole is read alike; any other costs something.
    if (const auto byChild = parseXmlBytesChildByChild (data, size);
        byChild.problem.isEmpty() != (xml != nullptr) ||
        (xml != nullptr && ! xml->isEquivalentTo (byChild.document.get(), false)))
        __builtin_trap();

    if (xml == nullptr)
        return 0;

    // Written back on one line (as a settings value) or as a file is written, it reads as the same document.
    for (const auto& text : { xmlAsOneLine (*xml), xml->toString() })
        if (const auto reread = parseXmlText (text); reread == nullptr || ! readAlike (*xml, *reread))
            __builtin_trap();

    // A value of the settings, read from its file, written and read once more, reads as the same text from then on.
    if (const auto* first = xml->getFirstChildElement(); first != nullptr && ! first->isTextElement())
    {
        const auto written = parseXmlText (xmlAsOneLine (*first));
        const auto text = written != nullptr ? xmlAsOneLine (*written) : juce::String();

        if (const auto again = parseXmlText (text); again == nullptr || xmlAsOneLine (*again) != text)
            __builtin_trap();
    }

    valueTreeFromXml (std::move (xml));
    return 0;
}

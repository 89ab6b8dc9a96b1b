#include "core/TextValidation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

bool isValidIPv4Address (const juce::String& text)
{
    if (! text.containsOnly ("0123456789."))
        return false;

    juce::StringArray pieces;
    pieces.addTokens (text, ".", {});

    if (pieces.size() != 4)
        return false;

    for (auto& piece : pieces)
    {
        if (piece.isEmpty())
            return false;

        // Leading zeros are allowed at any length; what remains must fit in a byte.
        const auto digits = piece.trimCharactersAtStart ("0");

        if (digits.length() > 3 || digits.getIntValue() > 255)
            return false;
    }

    return true;
}

bool isIntegerString (const juce::String& text)
{
    if (text.containsOnly ("0123456789"))
        return true;

    return text.startsWithChar ('-') && text.length() > 1 && text.substring (1).containsOnly ("0123456789");
}

bool isDecimalString (const juce::String& text)
{
    if (! text.containsOnly ("0123456789.-"))
        return false;

    const auto dots = text.length() - text.removeCharacters (".").length();
    const auto minuses = text.length() - text.removeCharacters ("-").length();

    return dots == 1 && (minuses == 0 || (minuses == 1 && text.startsWithChar ('-')));
}

std::optional<juce::int64> readStrictInteger (const juce::var& stored)
{
    if (stored.isInt() || stored.isInt64())
        return (juce::int64) stored;

    if (! stored.isString())
        return std::nullopt;

    const auto text = stored.toString();
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    // Nineteen digits always fit; a number of more would not.
    if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    return text.getLargeIntValue();
}

namespace
{
bool isXmlSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/** What XML allows to begin a name, in ASCII: a letter, "_" or ":". */
bool isXmlNameStart (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isXmlNameCharacter (char c) noexcept
{
    return isXmlNameStart (c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool startsWithIgnoringCase (const char* text, const char* prefix) noexcept
{
    for (; *prefix != 0; ++text, ++prefix)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) *text) != *prefix)
            return false;

    return true;
}

/**
    Reads an XML document into elements without recursing and without
    growing a text once for each character it adds, as the framework's
    reader does: that one recurses once per level and grows a value's text
    one reference at a time. What it takes is XML as the program writes it:
    ASCII names, values in quotes, the entities XML itself defines and
    character references, matched end tags, comments, instructions, character
    blocks and a document type, which is skipped. Text between elements
    becomes text elements, as the framework makes them.
*/
class OutsideXmlReader
{
public:
    explicit OutsideXmlReader (const char* text) : p (text) {}

    std::unique_ptr<juce::XmlElement> read (juce::String& problem)
    {
        if (problem = skipProlog(); problem.isNotEmpty())
            return nullptr;

        if (*p != '<' || ! isXmlNameStart (p[1]))
        {
            problem = "it holds no element";
            return nullptr;
        }

        for (;;)
        {
            if (problem = readStartTag(); problem.isNotEmpty())
                return nullptr;

            if (problem = readUntilNextStartTag(); problem.isNotEmpty())
                return nullptr;

            if (root != nullptr)
                return std::move (root);
        }
    }

    // Far more than the program writes in one element or one file.
    static constexpr size_t maxAttributesPerElement = 1024, maxNames = 4096;

private:
    struct Open
    {
        std::string_view name;
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    bool startsWith (const char* prefix) const noexcept { return std::strncmp (p, prefix, std::strlen (prefix)) == 0; }

    /** From an opener at p, to just past the closer that follows it; false when none does. */
    bool skipPast (size_t openerLength, const char* closer) noexcept
    {
        const auto* end = std::strstr (p + openerLength, closer);

        if (end == nullptr)
            return false;

        p = end + std::strlen (closer);
        return true;
    }

    void skipSpace() noexcept
    {
        while (isXmlSpace (*p))
            ++p;
    }

    /** A comment or an instruction at p, skipped; skipped tells whether there was one. */
    juce::String skipCommentOrInstruction (bool& skipped)
    {
        skipped = true;

        if (startsWith ("<!--"))
            return skipPast (4, "-->") ? juce::String() : "a comment is not closed";

        if (startsWith ("<?"))
            return skipPast (2, "?>") ? juce::String() : "an instruction is not closed";

        skipped = false;
        return {};
    }

    juce::String skipProlog()
    {
        bool seenDocumentType = false;

        for (;;)
        {
            skipSpace();
            bool skipped = false;

            if (auto problem = skipCommentOrInstruction (skipped); problem.isNotEmpty())
                return problem;

            if (skipped)
                continue;

            if (! seenDocumentType && startsWith ("<!DOCTYPE"))
            {
                // Nothing in it is used: the only entities read are those XML defines.
                seenDocumentType = true;
                p += 9;

                for (int level = 1; level > 0; ++p)
                {
                    if (*p == 0)
                        return "its document type is not closed";

                    level += *p == '<' ? 1 : (*p == '>' ? -1 : 0);
                }

                continue;
            }

            return {};
        }
    }

    /** An entity XML defines or a character reference, from the "&" at p, added to text; false for any other. */
    bool readReference (juce::MemoryOutputStream& text)
    {
        ++p;

        static constexpr std::pair<const char*, char> entities[] = {
            { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' }
        };

        for (auto [name, character] : entities)
        {
            if (startsWithIgnoringCase (p, name))
            {
                p += std::strlen (name);
                text.writeByte (character);
                return true;
            }
        }

        if (*p++ != '#')
            return false;

        const bool hex = *p == 'x' || *p == 'X';
        p += hex ? 1 : 0;
        juce::uint64 value = 0;
        int digits = 0;

        for (; *p != ';'; ++p, ++digits)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                   : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

            if (digit < 0 || digits >= (hex ? 8 : 12))
                return false;

            value = value * (hex ? 16u : 10u) + (juce::uint64) digit;
        }

        ++p;

        if (digits == 0 || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;

        text.appendUTF8Char ((juce::juce_wchar) value);
        return true;
    }

    /**
        A value tree reads an attribute named "base64:..." as a count, a "."
        and 6 bits a character, and sizes its block to the count first: a
        count its characters cannot hold would ask for any amount of memory.
    */
    static bool isPlausibleBinaryValue (std::string_view value) noexcept
    {
        const auto dot = value.find ('.');

        // Without a dot the value stays text.
        if (dot == std::string_view::npos)
            return true;

        if (dot == 0 || dot > 10 || value.find_first_not_of ("0123456789") < dot)
            return false;

        juce::int64 count = 0;

        for (size_t i = 0; i < dot; ++i)
            count = count * 10 + (value[i] - '0');

        return count <= std::numeric_limits<int>::max() && count * 8 <= (juce::int64) (value.size() - dot - 1) * 6;
    }

    /** A name at p, counted among the document's names; empty when there is none or too many. */
    std::string_view readName()
    {
        const auto* start = p;

        if (! isXmlNameStart (*p))
            return {};

        while (isXmlNameCharacter (*p))
            ++p;

        const std::string_view name (start, (size_t) (p - start));

        // Each name is kept for good in the framework's pool of names.
        if (names.insert (name).second && names.size() > maxNames)
            return {};

        return name;
    }

    static juce::String textOf (std::string_view name) { return juce::String (name.data(), name.size()); }

    /** The problem with a name that could not be read: too many of them, or else the one given. */
    juce::String namesProblem (const juce::String& otherwise) const
    {
        return names.size() > maxNames ? "it uses more than " + juce::String (maxNames) + " names" : otherwise;
    }

    juce::String readStartTag()
    {
        ++p;
        const auto tagName = readName();

        if (tagName.empty())
            return namesProblem ("a tag is damaged");

        auto element = std::make_unique<juce::XmlElement> (textOf (tagName));
        std::vector<std::string_view> attributes;

        for (;;)
        {
            skipSpace();

            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                return add (std::move (element));
            }

            if (*p == '>')
            {
                ++p;

                if ((int) open.size() >= maxOutsideNestingDepth)
                    return "its elements are nested more than " + juce::String (maxOutsideNestingDepth) + " deep";

                open.push_back ({ tagName, std::move (element), {} });
                return {};
            }

            const auto name = readName();
            skipSpace();

            if (name.empty() || *p != '=')
                return namesProblem ("the tag <" + textOf (tagName) + "> is damaged");

            ++p;
            skipSpace();
            const auto quote = *p;

            if (quote != '"' && quote != '\'')
                return "a value of <" + textOf (tagName) + "> is not in quotes";

            juce::MemoryOutputStream value;

            for (++p; *p != quote;)
            {
                const auto* run = p;

                while (*p != quote && *p != '&' && *p != 0)
                    ++p;

                value.write (run, (size_t) (p - run));

                if (*p == 0)
                    return "a value of <" + textOf (tagName) + "> is not closed";

                if (*p == '&' && ! readReference (value))
                    return "it uses an entity that XML does not define";
            }

            ++p;
            const std::string_view text (static_cast<const char*> (value.getData()), value.getDataSize());

            if (name.substr (0, 7) == "base64:" && ! isPlausibleBinaryValue (text))
                return "its binary value " + quotedName (name) + " is damaged";

            if (std::find (attributes.begin(), attributes.end(), name) != attributes.end())
                return "the tag <" + textOf (tagName) + "> gives " + quotedName (name) + " twice";

            if (attributes.size() >= maxAttributesPerElement)
                return "the tag <" + textOf (tagName) + "> has more than " + juce::String (maxAttributesPerElement) +
                       " attributes";

            attributes.push_back (name);
            element->setAttribute (juce::Identifier (textOf (name)),
                                   juce::String::fromUTF8 (text.data(), (int) text.size()));
        }
    }

    static juce::String quotedName (std::string_view name) { return "\"" + textOf (name) + "\""; }

    /** A finished element into its parent, or as the document's. */
    juce::String add (std::unique_ptr<juce::XmlElement> element)
    {
        if (open.empty())
            root = std::move (element);
        else
            open.back().children.push_back (std::move (element));

        return {};
    }

    /** Text as the framework makes it: line ends as line feeds, kept when it holds more than white space. */
    void addText (juce::MemoryOutputStream& text, bool keepAnyway)
    {
        if (auto content = text.toUTF8(); keepAnyway || content.containsNonWhitespaceChars())
            open.back().children.emplace_back (juce::XmlElement::createTextElement (content));

        text.reset();
    }

    /** Text, comments and end tags, up to the next start tag or the end of the document element. */
    juce::String readUntilNextStartTag()
    {
        juce::MemoryOutputStream text;

        while (! open.empty())
        {
            if (*p == 0)
                return "the element <" + textOf (open.back().name) + "> is not closed";

            if (*p == '&')
            {
                if (! readReference (text))
                    return "it uses an entity that XML does not define";

                continue;
            }

            if (*p != '<')
            {
                // A carriage return, with the line feed after it or alone, ends a line as one line feed.
                if (*p == '\r')
                {
                    text.writeByte ('\n');
                    p += p[1] == '\n' ? 2 : 1;
                }
                else
                {
                    text.writeByte (*p++);
                }

                continue;
            }

            // A comment goes on with the text around it; anything else ends it.
            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return "a comment is not closed";

                continue;
            }

            addText (text, false);
            bool skipped = false;

            if (auto problem = skipCommentOrInstruction (skipped); problem.isNotEmpty())
                return problem;

            if (skipped)
                continue;

            if (startsWith ("<![CDATA["))
            {
                const auto* start = p + 9;

                if (! skipPast (9, "]]>"))
                    return "a character block is not closed";

                text.write (start, (size_t) (p - 3 - start));
                addText (text, true);
                continue;
            }

            if (p[1] != '/')
                return isXmlNameStart (p[1]) ? juce::String() : "a tag is damaged";

            p += 2;
            const auto* name = p;

            while (isXmlNameCharacter (*p))
                ++p;

            const std::string_view closed (name, (size_t) (p - name));
            skipSpace();

            if (*p != '>' || closed != open.back().name)
                return "the element <" + textOf (open.back().name) + "> is not closed";

            ++p;
            auto finished = std::move (open.back());
            open.pop_back();

            // Added from the last, each at the front: the framework's appending walks all the children before.
            for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
                finished.element->prependChildElement (child->release());

            add (std::move (finished.element));
        }

        return {};
    }

    const char* p;
    std::vector<Open> open;
    std::unique_ptr<juce::XmlElement> root;
    std::unordered_set<std::string_view> names;
};
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* why)
{
    juce::String problem;
    auto xml = text.isEmpty() ? nullptr : OutsideXmlReader (text.toRawUTF8()).read (problem);

    if (xml == nullptr && why != nullptr)
        *why = text.isEmpty() ? "it is empty" : problem;

    return xml;
}

std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t numBytes, juce::String* why)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
    {
        if (why != nullptr)
            *why = numBytes == 0 ? "it is empty" : "it is too large";

        return nullptr;
    }

    return parseXmlText (juce::String::createStringFromData (data, (int) numBytes), why);
}

juce::ValueTree valueTreeFromXml (std::unique_ptr<juce::XmlElement> document)
{
    if (document == nullptr || document->isTextElement())
        return {};

    // Every element is taken out of its parent before it is read, so that none is deleted by recursing either.
    std::vector<std::unique_ptr<juce::XmlElement>> elements;
    std::vector<std::pair<size_t, juce::ValueTree>> toRead; // an element's index, and the node it is added to
    elements.push_back (std::move (document));
    toRead.emplace_back (0, juce::ValueTree());
    juce::ValueTree root;

    while (! toRead.empty())
    {
        auto [index, parent] = toRead.back();
        toRead.pop_back();
        auto& element = *elements[index];
        const auto firstChild = elements.size();

        while (auto* child = element.getFirstChildElement())
        {
            element.removeChildElement (child, false);

            if (child->isTextElement())
                delete child;
            else
                elements.emplace_back (child);
        }

        // Without its children, the framework reads just the element's own attributes.
        auto node = juce::ValueTree::fromXml (element);

        if (parent.isValid())
            parent.appendChild (node, nullptr);
        else
            root = node;

        // Last first, so that the children are read, and added, in their order.
        for (auto child = elements.size(); child-- > firstChild;)
            toRead.emplace_back (child, node);
    }

    return root;
}

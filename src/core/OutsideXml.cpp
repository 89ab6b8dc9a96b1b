#include "core/OutsideXml.h"

#include "core/TextValidation.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
/** A number of bytes as a person reads it: in MB when it is a whole number of them. */
juce::String describeSize (size_t bytes)
{
    constexpr size_t megabyte = 1024 * 1024;
    return bytes % megabyte == 0 ? juce::String (bytes / megabyte) + " MB" : juce::String (bytes) + " bytes";
}

bool isXmlSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/** What XML 1.0 (fifth edition) allows to begin a name (NameStartChar). */
bool isXmlNameStartCharacter (juce::juce_wchar c) noexcept
{
    return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xd6) ||
           (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff) || (c >= 0x370 && c <= 0x37d) ||
           (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d) || (c >= 0x2070 && c <= 0x218f) ||
           (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff) || (c >= 0xf900 && c <= 0xfdcf) ||
           (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
}

/** What XML 1.0 (fifth edition) allows further on in a name (NameChar). */
bool isXmlNameCharacter (juce::juce_wchar c) noexcept
{
    return isXmlNameStartCharacter (c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xb7 ||
           (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
}

/**
    The length in bytes of the UTF-8 character at text when a name may hold
    it there (first: as its first character), or 0: for any other character,
    and for bytes that are not UTF-8 (overlong forms included).
*/
size_t nameCharacterLength (const char* text, bool first) noexcept
{
    const auto lead = (unsigned char) text[0];
    const size_t length = lead < 0x80                      ? 1
                          : (lead >= 0xc2 && lead <= 0xdf) ? 2
                          : (lead >= 0xe0 && lead <= 0xef) ? 3
                          : (lead >= 0xf0 && lead <= 0xf4) ? 4
                                                           : 0;

    if (length == 0)
        return 0;

    auto c = (juce::juce_wchar) (length == 1 ? lead : lead & (0x7f >> length));

    // The text ends in a zero, which is no continuation byte: nothing is read past it.
    for (size_t i = 1; i < length; ++i)
    {
        const auto next = (unsigned char) text[i];

        if ((next & 0xc0) != 0x80)
            return 0;

        c = (c << 6) | (next & 0x3f);
    }

    static constexpr juce::juce_wchar smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };

    if (c < smallest[length])
        return 0;

    return (first ? isXmlNameStartCharacter (c) : isXmlNameCharacter (c)) ? length : 0;
}

/** Whether a name begins at text. */
bool startsWithXmlName (const char* text) noexcept { return nameCharacterLength (text, true) > 0; }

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
    one reference at a time. What it takes is XML as the program and others
    write it: the names XML allows, values in quotes, the entities XML itself
    defines and character references, matched end tags, comments,
    instructions, character blocks and a document type, which is skipped.
    Text between elements becomes text elements, as the framework makes them.
*/
class OutsideXmlReader
{
public:
    explicit OutsideXmlReader (const char* text) : p (text) {}

    std::unique_ptr<juce::XmlElement> read (juce::String& problem)
    {
        if (problem = readUpToDocumentElement(); problem.isNotEmpty())
            return nullptr;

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

    /**
        As read, but a child of the document element that cannot be read, or
        that takes more than maxChildBytes, is left out, its start tag alone
        added to refused (nullptr when even that was damaged), and the
        reading goes on after its end. What cannot be read outside the
        children (a cut, say) ends the document there, with what came
        before. problem is the first thing that could not be read.
    */
    std::unique_ptr<juce::XmlElement> readChildByChild (juce::String& problem,
                                                        std::vector<std::unique_ptr<juce::XmlElement>>& refused,
                                                        size_t maxChildBytes)
    {
        if (problem = readUpToDocumentElement(); problem.isNotEmpty())
            return nullptr;

        if (problem = readStartTag(); problem.isNotEmpty() || root != nullptr)
            return std::move (root);

        for (;;)
        {
            // Text, comments and the end of the document element, up to its next child.
            if (auto outside = readUntilNextStartTag(); outside.isNotEmpty())
            {
                problem = problem.isEmpty() ? outside : problem;
                return closeDocumentElement();
            }

            if (root != nullptr)
                return std::move (root);

            const auto* child = p;

            // Measured by its tags before it is read: one too large is not read at all. Where it ends is kept, so
            // that one refused is passed over without walking it again.
            const bool whole = skipElement();
            const auto* end = p;
            const bool tooLarge = whole && (size_t) (end - child) > maxChildBytes;
            p = child;

            // Of one too large, what its first bytes tell (its name, as written first): its values are not copied.
            const auto firstBytes = [child] { return std::string (child, ::strnlen (child, 4096)); };

            if (auto inside = tooLarge ? juce::String() : readElement(); tooLarge || inside.isNotEmpty())
            {
                open.resize (1);
                refused.push_back (tooLarge ? readDamagedStartTag (firstBytes().c_str()) : readStartTagAlone (child));

                if (tooLarge)
                    inside = (refused.back() != nullptr ? "<" + refused.back()->getTagName() + ">" : "an element") +
                             " holds more than " + describeSize (maxChildBytes);

                problem = problem.isEmpty() ? inside : problem;

                // A child cut short: nothing follows it.
                if (! whole)
                    return closeDocumentElement();

                p = end;
            }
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

    /** The prolog, up to the document element's start tag at p. */
    juce::String readUpToDocumentElement()
    {
        if (auto problem = skipProlog(); problem.isNotEmpty())
            return problem;

        return *p == '<' && startsWithXmlName (p + 1) ? juce::String() : "it holds no element";
    }

    /** The element whose start tag is at p, to just past its end, into the element open around it. */
    juce::String readElement()
    {
        const auto depth = open.size();
        auto problem = readStartTag();

        while (problem.isEmpty() && open.size() > depth)
        {
            problem = readUntilNextStartTag (depth);

            if (problem.isEmpty() && open.size() > depth)
                problem = readStartTag();
        }

        return problem;
    }

    /** The start tag at p as an element without children, or nullptr when it is damaged. */
    std::unique_ptr<juce::XmlElement> readStartTagAlone (const char* start)
    {
        p = start;
        const auto depth = open.size();

        if (readStartTag().isNotEmpty())
        {
            open.resize (depth);
            return readDamagedStartTag (start);
        }

        if (open.size() > depth)
        {
            auto element = std::move (open.back().element);
            open.pop_back();
            return element;
        }

        // An empty element went to its parent's children.
        auto element = std::move (open.back().children.back());
        open.back().children.pop_back();
        return element;
    }

    /**
        What can still be told of a start tag that cannot be read whole (cut
        short, say): its name and the attributes whole before the damage, so
        that what was lost can be named. nullptr when not even its name can.
    */
    static std::unique_ptr<juce::XmlElement> readDamagedStartTag (const char* q)
    {
        const auto isNameEnd = [] (char c)
        { return c == 0 || isXmlSpace (c) || c == '>' || c == '/' || c == '=' || c == '"' || c == '\'' || c == '<'; };

        const auto readName = [&]
        {
            const auto* first = q;

            while (! isNameEnd (*q))
                ++q;

            return juce::String::fromUTF8 (first, (int) (q - first));
        };

        if (*q++ != '<')
            return nullptr;

        const auto tag = readName();

        if (! juce::XmlElement::isValidXmlName (tag))
            return nullptr;

        auto element = std::make_unique<juce::XmlElement> (tag);

        for (;;)
        {
            while (isXmlSpace (*q))
                ++q;

            const auto name = readName();

            if (! juce::XmlElement::isValidXmlName (name) || *q++ != '=' || (*q != '"' && *q != '\''))
                break;

            const auto quote = *q++;
            const auto* value = q;

            while (*q != 0 && *q != quote && *q != '<' && *q != '&')
                ++q;

            // Cut short, or a value that would need its entities read: the attributes before it are what is known.
            if (*q != quote || element->hasAttribute (name))
                break;

            element->setAttribute (name, juce::String::fromUTF8 (value, (int) (q++ - value)));
        }

        return element;
    }

    /**
        From the start tag at p to just past the end of its element, by its
        tags alone, without reading them; false when the text ends first.
    */
    bool skipElement() noexcept
    {
        for (size_t depth = 0;;)
        {
            if (*p == 0)
                return false;

            if (*p != '<')
            {
                ++p;
                continue;
            }

            // Comments, instructions and character blocks hold no tags.
            static constexpr std::pair<const char*, const char*> skipped[] = { { "<!--", "-->" },
                                                                               { "<?", "?>" },
                                                                               { "<![CDATA[", "]]>" } };

            if (const auto* kind = std::find_if (std::begin (skipped), std::end (skipped),
                                                 [this] (const auto& k) { return startsWith (k.first); });
                kind != std::end (skipped))
            {
                if (! skipPast (std::strlen (kind->first), kind->second))
                    return false;

                continue;
            }

            const bool endTag = p[1] == '/', nests = ! endTag && p[1] != '!';

            for (++p; *p != '>'; ++p)
            {
                if (*p == '"' || *p == '\'')
                    p = std::strchr (p + 1, *p);

                if (p == nullptr || *p == 0)
                    return false;
            }

            const bool empty = p[-1] == '/';
            ++p;

            if (endTag)
            {
                if (depth <= 1)
                    return true;

                --depth;
            }
            else if (nests && ! empty)
            {
                ++depth;
            }

            if (depth == 0)
                return true;
        }
    }

    /** An element whose children have all been read, with them added in their order. */
    static std::unique_ptr<juce::XmlElement> finish (Open finished)
    {
        // Added from the last, each at the front: the framework's appending walks all the children before.
        for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
            finished.element->prependChildElement (child->release());

        return std::move (finished.element);
    }

    /** The document element, closed with the children read so far; no other element is open. */
    std::unique_ptr<juce::XmlElement> closeDocumentElement()
    {
        open.resize (1);
        auto document = std::move (open.back());
        open.clear();
        return finish (std::move (document));
    }

    /**
        An entity XML defines or a character reference, from the "&" at p,
        added to text; for anything else, why it cannot be read.
    */
    juce::String readReference (juce::MemoryOutputStream& text)
    {
        const auto* reference = p++;

        static constexpr std::pair<const char*, char> entities[] = {
            { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' }
        };

        for (auto [name, character] : entities)
        {
            if (startsWithIgnoringCase (p, name))
            {
                p += std::strlen (name);
                text.writeByte (character);
                return {};
            }
        }

        if (*p++ != '#')
            return "it uses an entity that XML does not define";

        const bool hex = *p == 'x' || *p == 'X';
        p += hex ? 1 : 0;
        juce::uint64 value = 0;
        int digits = 0;

        for (; *p != ';'; ++p, ++digits)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                   : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

            if (digit < 0 || digits >= (hex ? 8 : 12))
                return "a character reference is damaged";

            value = value * (hex ? 16u : 10u) + (juce::uint64) digit;
        }

        ++p;

        if (digits == 0)
            return "a character reference is damaged";

        // Quoted as written; its digits are few, and ASCII.
        const auto written = "\"" + juce::String (reference, (size_t) (p - reference)) + "\"";

        if (value >= 0xd800 && value <= 0xdfff)
            return "the character reference " + written +
                   " names half of a UTF-16 surrogate pair, which is no character on its own";

        if (value == 0 || value > 0x10ffff)
            return "the character reference " + written + " names no character that XML can hold";

        text.appendUTF8Char ((juce::juce_wchar) value);
        return {};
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
        auto length = nameCharacterLength (p, true);

        if (length == 0)
            return {};

        do
            p += length;
        while ((length = nameCharacterLength (p, false)) > 0);

        const std::string_view name (start, (size_t) (p - start));

        // Each name is kept for good in the framework's pool of names.
        if (names.insert (name).second && names.size() > maxNames)
            return {};

        return name;
    }

    static juce::String textOf (std::string_view name)
    {
        return juce::String::fromUTF8 (name.data(), (int) name.size());
    }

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

                if (*p == '&')
                    if (auto problem = readReference (value); problem.isNotEmpty())
                        return problem;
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

    /**
        Text, comments and end tags, up to the next start tag, or until no
        more than depth elements are open (the document element has ended at 0).
    */
    juce::String readUntilNextStartTag (size_t depth = 0)
    {
        juce::MemoryOutputStream text;

        while (open.size() > depth)
        {
            if (*p == 0)
                return "the element <" + textOf (open.back().name) + "> is not closed";

            if (*p == '&')
            {
                if (auto problem = readReference (text); problem.isNotEmpty())
                    return problem;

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
                return startsWithXmlName (p + 1) ? juce::String() : "a tag is damaged";

            p += 2;
            const auto* name = p;

            while (const auto length = nameCharacterLength (p, false))
                p += length;

            const std::string_view closed (name, (size_t) (p - name));
            skipSpace();

            if (*p != '>' || closed != open.back().name)
                return "the element <" + textOf (open.back().name) + "> is not closed";

            ++p;
            auto finished = std::move (open.back());
            open.pop_back();
            add (finish (std::move (finished)));
        }

        return {};
    }

    const char* p;
    std::vector<Open> open;
    std::unique_ptr<juce::XmlElement> root;
    std::unordered_set<std::string_view> names;
};

/** Reads a document from a text that is UTF-8 through and through. */
std::unique_ptr<juce::XmlElement> parseHeldText (const juce::String& held, juce::String* why)
{
    juce::String problem;
    auto xml = held.isEmpty() ? nullptr : OutsideXmlReader (held.toRawUTF8()).read (problem);

    if (xml == nullptr && why != nullptr)
        *why = held.isEmpty() ? "it is empty" : problem;

    return xml;
}

/** The text of a file's bytes, as the program reads its tree files; nothing, with why, when there is none. */
std::optional<DecodedText> decodeXmlBytes (const void* data, size_t numBytes, juce::String& why)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
    {
        why = numBytes == 0 ? "it is empty" : "it is too large";
        return std::nullopt;
    }

    auto decoded = decodeTextBytes (data, numBytes);

    if (decoded.text.isEmpty())
    {
        why = "it is empty";
        return std::nullopt;
    }

    return decoded;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* why)
{
    // A text in memory may hold bytes that are not UTF-8 too (a file's name): they are read as a file's are.
    return parseHeldText (withCharactersXmlCanHold (text), why);
}

XmlReadChildByChild parseXmlBytesChildByChild (const void* data, size_t numBytes, size_t maxChildBytes)
{
    XmlReadChildByChild read;

    if (const auto decoded = decodeXmlBytes (data, numBytes, read.problem))
    {
        read.replacedBytes = decoded->replacedBytes;
        read.document =
            OutsideXmlReader (decoded->text.toRawUTF8()).readChildByChild (read.problem, read.refused, maxChildBytes);
    }

    return read;
}

std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t numBytes, juce::String* why,
                                                 size_t* replacedBytes)
{
    juce::String problem;
    const auto decoded = decodeXmlBytes (data, numBytes, problem);

    if (replacedBytes != nullptr)
        *replacedBytes = decoded ? decoded->replacedBytes : 0;

    // Decoded, the text is UTF-8 through and through already.
    if (decoded)
        return parseHeldText (decoded->text, why);

    if (why != nullptr)
        *why = problem;

    return nullptr;
}

juce::String xmlAsOneLine (const juce::XmlElement& element)
{
    // Without any line end the framework hands the writer of an element after text a null one to write; an empty one
    // leaves only blanks between elements, which a reader drops.
    juce::XmlElement::TextFormat format;
    format.addDefaultHeader = false;
    format.newLineChars = "";
    format.lineWrapLength = std::numeric_limits<int>::max();
    return element.toString (format);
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

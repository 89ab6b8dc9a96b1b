#include "core/OutsideXml.h"
#include "core/TextValidation.h"
#include "support/NestedXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

TEST (TextValidation, XmlWithAProcessingInstructionBeforeTextInsideAnElementIsReadWithoutHanging)
{
    const char* const documents[] = {
        "<A><?v?>x</A>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PRESET Name=\"p\"><?php echo 1; ?>text<TAG "
        "tagName=\"a\"/></PRESET>",
        "<A><k a=F<?v?>x",
    };

    for (auto* document : documents)
    {
        // Read on a thread of its own, so that a reader that loops for ever fails the test instead of stopping the run.
        auto done = std::make_shared<std::promise<void>>();
        auto reading = done->get_future();
        std::thread (
            [done, document]
            {
                parseXmlBytes (document, std::strlen (document));
                done->set_value();
            })
            .detach();
        ASSERT_EQ (reading.wait_for (std::chrono::seconds (30)), std::future_status::ready) << document;
    }

    // What the instructions stood between is read as before, the declaration included.
    auto xml = parseXmlBytes (documents[1], std::strlen (documents[1]));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PRESET");
    EXPECT_EQ (xml->getChildByName ("TAG")->getStringAttribute ("tagName"), "a");
}

namespace
{
std::string nested (int levels, bool closed = true)
{
    return testing_support::nestedXml ("KORVEL", "version=\"2.0.5\"", levels, closed);
}

std::unique_ptr<juce::XmlElement> parse (const std::string& text, juce::String* why = nullptr)
{
    return parseXmlBytes (text.data(), text.size(), why);
}
} // namespace

TEST (TextValidation, XmlNestedDeeperThanTheLimitIsRefusedBeforeAnyReaderRecurses)
{
    // A hundred thousand levels: far more than a reader that recurses once a level survives.
    for (const bool closed : { true, false })
    {
        juce::String why;
        EXPECT_EQ (parse (nested (100000, closed), &why), nullptr);
        EXPECT_EQ (why, "its elements are nested more than 512 deep");
    }

    ASSERT_NE (parse (nested (512)), nullptr);
    EXPECT_EQ (parse (nested (513)), nullptr);

    // What only looks like elements, in values, comments and character blocks, nests nothing.
    std::string looksDeep;

    for (int i = 0; i < 100000; ++i)
        looksDeep += "<B>";

    for (const auto& document :
         { "<A v=\"" + looksDeep + "\"/>", "<A><!--" + looksDeep + "--></A>", "<A><![CDATA[" + looksDeep + "]]></A>" })
        EXPECT_NE (parse (document), nullptr) << document.substr (0, 20);
}

TEST (TextValidation, XmlIsReadAsTheProgramWritesItAndAnythingElseIsRefusedWithItsReason)
{
    const struct
    {
        const char* document;
        const char* refusedBecause; // nullptr: read
    } cases[] = {
        { "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE KORVEL><KORVEL a='1' b=\"&amp;&lt;&#60;&#x3C;\">text"
          "<![CDATA[<x>]]><?pi ?><C/></KORVEL> trailing <junk",
          nullptr },
        { "<A base64:data=\"3.ABCD\"/>", nullptr },
        // An entity the document defines for itself is expanded by the framework into more elements, or into itself.
        { "<!DOCTYPE A [<!ENTITY e \"<B><B><B>\">]><A>&e;</A>", "it uses an entity that XML does not define" },
        { "<!DOCTYPE A [<!ENTITY a \"&xa;\">]><A>&a;</A>", "it uses an entity that XML does not define" },
        { "<A v=\"&e;\"/>", "it uses an entity that XML does not define" },
        // A reference by number to what is no character says so, and which.
        { "<A>&#0;</A>", "the character reference \"&#0;\" names no character that XML can hold" },
        { "<A>&#x110000;</A>", "the character reference \"&#x110000;\" names no character that XML can hold" },
        { "<A>&#xD800;</A>",
          "the character reference \"&#xD800;\" names half of a UTF-16 surrogate pair, which is no character on its "
          "own" },
        { "<A v=\"&#57343;\"/>",
          "the character reference \"&#57343;\" names half of a UTF-16 surrogate pair, which is no character on its "
          "own" },
        { "<A>&#x1F600</A>", "a character reference is damaged" },
        { "<A>&#;</A>", "a character reference is damaged" },
        // A count its characters cannot hold would be allocated whole by the framework.
        { "<A base64:data=\"2000000000.AB\"/>", "its binary value \"base64:data\" is damaged" },
        { "<A base64:data=\"-1.AB\"/>", "its binary value \"base64:data\" is damaged" },
        // What is not XML as the program writes it.
        { "<A v=1/>", "a value of <A> is not in quotes" },
        { "<A v/>", "the tag <A> is damaged" },
        { "<A v=\"1\" v=\"2\"/>", "the tag <A> gives \"v\" twice" },
        { "<A\xc3\xa9 v=\"<B><B>\"/>", nullptr }, // a name outside ASCII, and what only looks like tags in a value
        { "< A/>", "it holds no element" },
        { "<1A/>", "it holds no element" },
        { "<A><B></A></B>", "the element <B> is not closed" },
        { "<A><!-- never closed</A>", "a comment is not closed" },
        { "<A>", "the element <A> is not closed" },
        { "", "it is empty" },
    };

    for (const auto& c : cases)
    {
        juce::String why;
        const auto xml = parse (c.document, &why);
        EXPECT_EQ (xml == nullptr, c.refusedBecause != nullptr) << c.document;

        if (c.refusedBecause != nullptr)
        {
            EXPECT_EQ (why, c.refusedBecause) << c.document;
        }
    }

    // What the program writes reads back as it was: binary values, escapes, line ends and all.
    juce::ValueTree tree ("KORVEL");
    tree.setProperty ("Name", "A & B <\"quoted\">\r\n\ttabbed \xc3\xa9", nullptr);
    tree.setProperty ("Data", juce::var (juce::MemoryBlock ("\x00\xff\x10", 3)), nullptr);
    tree.appendChild (juce::ValueTree ("SCENE", { { "Title", "one" } }), nullptr);
    tree.getChild (0).appendChild (juce::ValueTree ("NODE"), nullptr);
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    const auto written = tree.createXml()->toString (format).toStdString();

    const auto read = valueTreeFromXml (parse (written));
    EXPECT_TRUE (read.isEquivalentTo (tree)) << written;
}

TEST (TextValidation, TheReaderMakesTheElementsTheFrameworksReaderMakes)
{
    for (const auto* document : {
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R a=\"x &amp; &#x263A; &#9731;\" b='\"&apos;'>\r\n"
             "  <C t=\"line&#13;&#10;next\"/>\r\n  text &lt;one&gt;\r\n second line <!-- gone --> same text\r\n"
             "  <![CDATA[ <kept> & raw ]]><![CDATA[]]>\r\n  <D><E/></D>\r\n</R>",
             "<!DOCTYPE R><!-- before --><R>   <X/>   </R> trailing",
             "<R>\xc3\xa9l\xc3\xa8ve &#xe9;</R>",
         })
    {
        const auto expected = juce::parseXML (juce::String::fromUTF8 (document));
        ASSERT_NE (expected, nullptr) << document;
        const auto read = parse (document);
        ASSERT_NE (read, nullptr) << document;
        EXPECT_TRUE (read->isEquivalentTo (expected.get(), false)) << read->toString() << "\n" << expected->toString();
    }

    // A value of a million references reads whole; the framework's reader grows such a text a character at a time.
    std::string references = "<R v=\"";

    for (int i = 0; i < 1000000; ++i)
        references += "&lt;";

    const auto read = parse (references + "\"/>");
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("v"), juce::String::repeatedString ("<", 1000000));
}

TEST (TextValidation, ATreeIsBuiltFromTheTopDownAsTheFrameworkWouldBuildIt)
{
    // Text, which a tree cannot hold, is left out.
    const auto expected = juce::ValueTree::fromXml (
        *juce::parseXML (juce::String ("<R a=\"1\"><X b=\"2\"><Y/><Z c=\"3\"/></X><W/></R>")));
    const auto built = valueTreeFromXml (parse ("<R a=\"1\">text<X b=\"2\"><Y/>more<Z c=\"3\"/></X><W/></R>"));
    EXPECT_TRUE (built.isEquivalentTo (expected));
    EXPECT_EQ (built.getChild (0).getChild (1).getType().toString(), "Z");

    // As deep as a file may be: every node tells its listeners of a parent once, not once for every level below it.
    const auto deep = valueTreeFromXml (parse (nested (512)));
    int depth = 0;

    for (auto node = deep; node.isValid(); node = node.getChild (0))
        ++depth;

    EXPECT_EQ (depth, 512);
    EXPECT_FALSE (valueTreeFromXml (nullptr).isValid());
}

TEST (TextValidation, AFieldReadAsANumberIsAWholeNumberOrNothing)
{
    EXPECT_EQ (readStrictInteger (juce::var (2)), 2);
    EXPECT_EQ (readStrictInteger (juce::var ((juce::int64) 1 << 40)), (juce::int64) 1 << 40);

    for (auto [text, value] : { std::pair<const char*, juce::int64> { "2", 2 }, { "-15", -15 }, { "007", 7 } })
        EXPECT_EQ (readStrictInteger (juce::var (text)), value) << text;

    for (auto text : { "2x", "", "-", " 2", "2 ", "1.5", "+1", "99999999999999999999" })
        EXPECT_FALSE (readStrictInteger (juce::var (text)).has_value()) << text;

    EXPECT_FALSE (readStrictInteger (juce::var (1.5)).has_value());
    EXPECT_FALSE (readStrictInteger (juce::var()).has_value());
}

TEST (TextValidation, XmlNamesAreReadAsXmlAllowsThemInAnyScript)
{
    const struct
    {
        const char* document;
        const char* tag;            // the element's name when read
        const char* attribute;      // the name of its one attribute, when it has one
        const char* refusedBecause; // nullptr: read
    } cases[] = {
        // What other programs write: a synthesizer's preferences, a settings file edited by hand.
        { "<R\xc3\xa9glage valeur=\"1\"/>", "R\xc3\xa9glage", "valeur", nullptr },
        { "<R\xc3\xa9glage>1</R\xc3\xa9glage>", "R\xc3\xa9glage", nullptr, nullptr },
        { "<A \xc3\xbc=\"1\"/>", "A", "\xc3\xbc", nullptr },
        { "<\xce\xa9 \xe4\xb8\xad\xe6\x96\x87=\"x\"/>", "\xce\xa9", "\xe4\xb8\xad\xe6\x96\x87",
          nullptr },                                                     // Greek, Chinese
        { "<\xf0\x90\x80\x80/>", "\xf0\x90\x80\x80", nullptr, nullptr }, // U+10000, four bytes
        { "<_:a-b.c9/>", "_:a-b.c9", nullptr, nullptr },
        { "<\xe2\x81\xb0/>", "\xe2\x81\xb0", nullptr, nullptr },   // U+2070 may begin a name
        { "<x\xe2\x80\x8c/>", "x\xe2\x80\x8c", nullptr, nullptr }, // U+200C within it
        // Only within a name: the middle dot, combining marks, the undertie.
        { "<A\xc2\xb7"
          "B/>",
          "A\xc2\xb7"
          "B",
          nullptr, nullptr },
        { "<e\xcc\x81/>", "e\xcc\x81", nullptr, nullptr },
        { "<A\xe2\x80\xbf"
          "B/>",
          "A\xe2\x80\xbf"
          "B",
          nullptr, nullptr },
        { "<\xc2\xb7"
          "A/>",
          nullptr, nullptr, "it holds no element" },
        { "<\xcc\x81"
          "A/>",
          nullptr, nullptr, "it holds no element" },
        { "<\xe2\x80\xbf"
          "A/>",
          nullptr, nullptr, "it holds no element" },
        { "<1A/>", nullptr, nullptr, "it holds no element" },
        { "<-A/>", nullptr, nullptr, "it holds no element" },
        // Letters' neighbours that XML leaves out, anywhere in a name: the whole name is in the reason.
        { "<R\xc3\xa9glage\xc3\x97=\"1\"/>", nullptr, nullptr, "the tag <R\xc3\xa9glage> is damaged" }, // U+00D7
        { "<A\xc3\xb7/>", nullptr, nullptr, "the tag <A> is damaged" },                                 // U+00F7
        { "<A\xcd\xbe/>", nullptr, nullptr, "the tag <A> is damaged" },                                 // U+037E
        { "<A\xe2\x80\x8b/>", nullptr, nullptr, "the tag <A> is damaged" },                             // U+200B
        { "<A\xe3\x80\x80/>", nullptr, nullptr, "the tag <A> is damaged" },                             // U+3000
        { "<A\xef\xbf\xbe/>", nullptr, nullptr, "the tag <A> is damaged" },                             // U+FFFE
        { "<R\xc3\xa9glage></Reglage>", nullptr, nullptr, "the element <R\xc3\xa9glage> is not closed" },
    };

    for (const auto& c : cases)
    {
        juce::String why;
        const auto xml = parseXmlText (juce::String::fromUTF8 (c.document), &why);

        if (c.refusedBecause != nullptr)
        {
            EXPECT_EQ (xml, nullptr) << c.document;
            EXPECT_EQ (why, juce::String::fromUTF8 (c.refusedBecause)) << c.document;
            continue;
        }

        ASSERT_NE (xml, nullptr) << c.document << ": " << why;
        EXPECT_EQ (xml->getTagName(), juce::String::fromUTF8 (c.tag)) << c.document;
        EXPECT_EQ (xml->getNumAttributes(), c.attribute != nullptr ? 1 : 0) << c.document;

        if (c.attribute != nullptr)
        {
            EXPECT_EQ (xml->getAttributeName (0), juce::String::fromUTF8 (c.attribute)) << c.document;
        }

        // As a tree, written and read again, it stays what it was.
        const auto tree = valueTreeFromXml (parseXmlText (juce::String::fromUTF8 (c.document)));
        EXPECT_TRUE (valueTreeFromXml (parseXmlText (tree.toXmlString())).isEquivalentTo (tree)) << c.document;
    }

    // A byte that is not UTF-8 (an editor's Latin-1) is U+FFFD, which a name may hold.
    const char windowsText[] = "<R\xe9glage valeur=\"1\"/>";
    size_t replaced = 0;
    const auto xml = parseXmlBytes (windowsText, sizeof (windowsText) - 1, nullptr, &replaced);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), juce::String::fromUTF8 ("R\xef\xbf\xbdglage"));
    EXPECT_EQ (replaced, 1u);
}

TEST (TextValidation, EachStretchOfBytesThatAreNotUtf8IsOneReplacementCharacterAndTheRestIsKept)
{
    // Unicode's recommended replacement: the bytes that begin a character and cannot go on make one U+FFFD, a byte
    // that can begin none is one alone.
    const std::string replacement = "\xef\xbf\xbd";
    const struct
    {
        std::string bytes, text;
        size_t replaced;
    } cases[] = {
        { "Sc\xc3\xa8ne \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80",
          "Sc\xc3\xa8ne \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80", 0 },
        { "a\xff"
          "b",
          "a" + replacement + "b", 1 },
        { "R\xe9glage", "R" + replacement + "glage", 1 },                                 // Latin-1
        { "\x80z", replacement + "z", 1 },                                                // a continuation byte alone
        { "\xc0\xaf", replacement + replacement, 2 },                                     // "/" overlong in two bytes
        { "\xe0\x80\xaf", replacement + replacement + replacement, 3 },                   // and in three
        { "\xed\xa0\x80", replacement + replacement + replacement, 3 },                   // an encoded surrogate
        { "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement, 4 }, // past U+10FFFF
        { "ab\xe4\xb8", "ab" + replacement, 2 },                                          // cut short at the end
        { "\xe4\xb8x\xe4\xb8\xad", replacement + "x\xe4\xb8\xad", 2 }, // cut short by the next character
        { "\xf0\x9f\x98\x80\xff\xf0\x9f\x98", "\xf0\x9f\x98\x80" + replacement + replacement, 4 },
        { "\xc3\xa9\xe0", "\xc3\xa9" + replacement, 1 },
        // Byte-order marks: UTF-8's is dropped; UTF-16 is read in either order, with its surrogate pairs.
        { "\xef\xbb\xbf\xc3\xa9", "\xc3\xa9", 0 },
        { "\xef\xbb\xbf\xff", replacement, 1 },
        { "\xef\xbb\xbf", "", 0 },
        { std::string ("\xff\xfe"
                       "A\0\x3d\xd8\x00\xde",
                       8),
          "A\xf0\x9f\x98\x80", 0 },
        { std::string ("\xfe\xff\0A\xd8\x3d\xde\x00", 8), "A\xf0\x9f\x98\x80", 0 },
        { std::string ("\xff\xfe\x00\xdc"
                       "A\0",
                       6),
          replacement + "A", 2 }, // half of a pair, alone
        { std::string ("\xfe\xff\0A\xd8\x3d", 6), "A" + replacement, 2 },
        { std::string ("\xff\xfe"
                       "A\0B",
                       5),
          "A" + replacement, 1 }, // an odd byte at the end
    };

    for (const auto& c : cases)
    {
        const auto decoded = decodeTextBytes (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (decoded.text, juce::String::fromUTF8 (c.text.data(), (int) c.text.size()))
            << testing::PrintToString (c.bytes);
        EXPECT_EQ (decoded.replacedBytes, c.replaced) << testing::PrintToString (c.bytes);
    }

    // In a document, only the byte that is not text changes: every other character of the value stays.
    const std::string document = "<SCENE Title=\"Sc\xc3\xa8ne \xe4\xb8\xad\xe6\x96\x87\" Description=\"a\xff"
                                 "b \xf0\x9f\x98\x80\"/>";
    size_t replaced = 0;
    const auto xml = parseXmlBytes (document.data(), document.size(), nullptr, &replaced);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("Title"), juce::String::fromUTF8 ("Sc\xc3\xa8ne \xe4\xb8\xad\xe6\x96\x87"));
    EXPECT_EQ (xml->getStringAttribute ("Description"), juce::String::fromUTF8 ("a\xef\xbf\xbd"
                                                                                "b \xf0\x9f\x98\x80"));
    EXPECT_EQ (replaced, 1u);
    EXPECT_EQ (parseXmlBytesChildByChild (document.data(), document.size()).replacedBytes, 1u);
}

namespace
{
/** A refused child as its start tag alone, or "damaged" where even that could not be read. */
juce::StringArray startTagsOf (const std::vector<std::unique_ptr<juce::XmlElement>>& refused)
{
    juce::StringArray tags;

    for (const auto& e : refused)
        tags.add (e != nullptr ? e->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : "damaged");

    return tags;
}
} // namespace

TEST (TextValidation, ADocumentReadChildByChildLosesOnlyTheChildrenThatCannotBeRead)
{
    const auto deep = nested (1000).substr (nested (1000).find ("<A>"));
    const auto deepChild = "<V n=\"b\">" + deep.substr (0, deep.size() - std::string ("</KORVEL>").size()) + "</V>";

    const struct
    {
        std::string document;
        const char* kept; // the document as read; nullptr: nothing
        juce::StringArray refused;
        const char* problem;
    } cases[] = {
        { "<?xml version=\"1.0\"?><P a=\"1\"><V n=\"a\"/> text <V n=\"b\"><X/></V></P> after",
          "<P a=\"1\"><V n=\"a\"/> text <V n=\"b\"><X/></V></P>",
          {},
          "" },
        { "<P/>", "<P/>", {}, "" },
        // Nested too deep, a value not in quotes, an end tag that does not match: the children after are read.
        { "<P><V n=\"a\"/>" + deepChild + "<V n=\"c\"/></P>",
          "<P><V n=\"a\"/><V n=\"c\"/></P>",
          { "<V n=\"b\"/>" },
          "its elements are nested more than 512 deep" },
        { "<P><V n=\"a\"/><V n=\"b\" x=1/><V n='c' t=\"/>\"/></P>",
          "<P><V n=\"a\"/><V n=\"c\" t=\"/&gt;\"/></P>",
          { "<V n=\"b\"/>" }, // a damaged start tag is known by what came before the damage
          "a value of <V> is not in quotes" },
        { "<P><V n=\"a\"><X></Y></V><V n=\"b\"><!-- </V> --><![CDATA[</V>]]><?i </V>?></V><V n=\"c\"/></P>",
          "<P><V n=\"b\"><![CDATA[</V>]]></V><V n=\"c\"/></P>",
          { "<V n=\"a\"/>" },
          "the element <X> is not closed" },
        { "<P><V n=\"a\" v=\"&e;\"/><V n=\"b\" v=\"&amp;\"/></P>",
          "<P><V n=\"b\" v=\"&amp;\"/></P>",
          { "<V n=\"a\"/>" },
          "it uses an entity that XML does not define" },
        // Cut short: what came before the cut is kept.
        { "<P><V n=\"a\"/><V n=\"b\"><X><X>",
          "<P><V n=\"a\"/></P>",
          { "<V n=\"b\"/>" },
          "the element <X> is not closed" },
        { "<P><V n=\"a\"/><V n=\"b\" v=\"cut",
          "<P><V n=\"a\"/></P>",
          { "<V n=\"b\"/>" },
          "a value of <V> is not closed" },
        { "<P><V n=\"a\"/><V n=\"b", "<P><V n=\"a\"/></P>", { "<V/>" }, "a value of <V> is not closed" },
        { "<P><V n=\"a\"/><V", "<P><V n=\"a\"/></P>", { "<V/>" }, "the tag <V> is damaged" },
        { "<P><V n=\"a\"/>  ", "<P><V n=\"a\"/></P>", {}, "the element <P> is not closed" },
        { "<P><V n=\"a\"/>< V/><V n=\"b\"/></P>", "<P><V n=\"a\"/></P>", {}, "a tag is damaged" },
        // No document element to keep anything in.
        { "not a document", nullptr, {}, "it holds no element" },
        { "<P a=1><V/></P>", nullptr, {}, "a value of <P> is not in quotes" },
        { "", nullptr, {}, "it is empty" },
    };

    for (const auto& c : cases)
    {
        const auto read = parseXmlBytesChildByChild (c.document.data(), c.document.size());
        EXPECT_EQ (read.problem, c.problem) << c.document;
        EXPECT_EQ (startTagsOf (read.refused), c.refused) << c.document;

        if (c.kept == nullptr)
        {
            EXPECT_EQ (read.document, nullptr) << c.document;
            continue;
        }

        ASSERT_NE (read.document, nullptr) << c.document;
        const auto expected = juce::parseXML (c.kept);
        ASSERT_NE (expected, nullptr) << c.kept;
        EXPECT_TRUE (read.document->isEquivalentTo (expected.get(), false)) << c.document << "\n"
                                                                            << read.document->toString();

        // A document read whole is read as parseXmlBytes reads it.
        if (read.problem.isEmpty())
        {
            const auto whole = parse (c.document);
            ASSERT_NE (whole, nullptr) << c.document;
            EXPECT_TRUE (whole->isEquivalentTo (read.document.get(), false)) << c.document;
        }
    }
}

TEST (TextValidation, ANameCutToABytesLimitEndsWhereACharacterEnds)
{
    // "Szene" in four scripts: one, two, three and four bytes a character.
    const struct
    {
        std::string text;
        size_t maxBytes;
        std::string cut;
    } cases[] = {
        { "Szene", 5, "Szene" },
        { "Szene", 3, "Sze" },
        { "Sz\xc3\xa8ne", 3, "Sz" },                       // the limit falls inside "è"
        { "Sz\xc3\xa8ne", 4, "Sz\xc3\xa8" },               // and just after it
        { "\xe5\x9c\xba\xe6\x99\xaf", 5, "\xe5\x9c\xba" }, // two three-byte characters, cut inside the second
        { "\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9", 7, "\xf0\x9f\x8e\xb9" },
        { "\xf0\x9f\x8e\xb9", 3, "" },
        { "", 0, "" },
    };

    for (const auto& c : cases)
    {
        const auto cut = cutToUtf8Bytes (juce::String::fromUTF8 (c.text.c_str()), c.maxBytes);
        EXPECT_EQ (std::string (cut.toRawUTF8()), c.cut) << c.text << " to " << c.maxBytes;
    }
}

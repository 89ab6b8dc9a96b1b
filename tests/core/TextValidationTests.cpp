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
        { "<A>&#0;</A>", "it uses an entity that XML does not define" },
        { "<A>&#x110000;</A>", "it uses an entity that XML does not define" },
        // A count its characters cannot hold would be allocated whole by the framework.
        { "<A base64:data=\"2000000000.AB\"/>", "its binary value \"base64:data\" is damaged" },
        { "<A base64:data=\"-1.AB\"/>", "its binary value \"base64:data\" is damaged" },
        // What is not XML as the program writes it.
        { "<A v=1/>", "a value of <A> is not in quotes" },
        { "<A v/>", "the tag <A> is damaged" },
        { "<A v=\"1\" v=\"2\"/>", "the tag <A> gives \"v\" twice" },
        { "<A\xc3\xa9 v=\"<B><B>\"/>", "the tag <A> is damaged" },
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

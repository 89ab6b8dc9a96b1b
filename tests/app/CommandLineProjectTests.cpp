#include "app/CommandLineProject.h"

#include <gtest/gtest.h>

// What a start hands on for what was typed in a folder, and the path the copy that opens it reads back.
TEST (CommandLineProject, APathTypedInAFolderReachesTheCopyThatOpensItWholeAndWithItsOwnBytes)
{
    struct Case
    {
        std::string typed, folder, handedOn, pathRead;
    };

    const Case cases[] = {
        // Relative to the folder it was typed in, as the README's own command gives it.
        { "examples/first-session.korvel", "/home/p/korvel", "/home/p/korvel/examples/first-session.korvel",
          "/home/p/korvel/examples/first-session.korvel" },
        { "../Set 1.korvel", "/home/p/", "\"/home/p/../Set 1.korvel\"", "/home/p/../Set 1.korvel" },
        { "/srv/Show.korvel", "/home/p", "/srv/Show.korvel", "/srv/Show.korvel" },
        { "/srv/Caf\xc3\xa9.korvel", "/home/p", "/srv/Caf\xc3\xa9.korvel", "/srv/Caf\xc3\xa9.korvel" },
        // A Latin-1 name (0xE9 alone) keeps its bytes, blanks and all.
        { "caf\xe9.korvel", "/home/p", "file:///home/p/caf%E9.korvel", "/home/p/caf\xe9.korvel" },
        { "Set 1 %\xe9.korvel", "/home/p", "file:///home/p/Set%201%20%25%E9.korvel", "/home/p/Set 1 %\xe9.korvel" },
        { "x.korvel", "/home/caf\xe9", "file:///home/caf%E9/x.korvel", "/home/caf\xe9/x.korvel" },
        // A file URI, as a desktop entry hands one on, stays; so does an option.
        { "file:///srv/caf%E9.korvel", "/home/p", "file:///srv/caf%E9.korvel", "/srv/caf\xe9.korvel" },
        { "file://localhost/srv/Show.korvel", "/home/p", "file://localhost/srv/Show.korvel", "/srv/Show.korvel" },
        { "--juce-gtkwebkitfork-child", "/home/p", "--juce-gtkwebkitfork-child", "" },
    };

    for (const auto& c : cases)
    {
        const auto handedOn =
            CommandLineProject::joinArguments (CommandLineProject::resolveArguments ({ c.typed }, c.folder));
        EXPECT_EQ (handedOn.toStdString(), c.handedOn) << c.typed;
        EXPECT_EQ (CommandLineProject::pathOf (handedOn).value_or (""), c.pathRead) << c.typed;
    }

    // Nothing is named by another computer's file, a broken escape or one that would cut the name short.
    for (const auto* commandLine :
         { "file://studio/srv/Show.korvel", "file:///srv/Show%2", "file:///srv/a%00b.korvel", "Show.korvel", "" })
        EXPECT_FALSE (CommandLineProject::pathOf (commandLine).has_value()) << commandLine;
}

TEST (CommandLineProject, ANameThatIsNotUtf8IsShownAsLatin1PartByPart)
{
    EXPECT_EQ (CommandLineProject::asText ("/home/p/caf\xe9.korvel"),
               juce::String (juce::CharPointer_UTF8 ("/home/p/caf\xc3\xa9.korvel")));
    EXPECT_EQ (CommandLineProject::asText ("/home/\xc3\xa9t\xc3\xa9/caf\xe9/Show.korvel"),
               juce::String (juce::CharPointer_UTF8 ("/home/\xc3\xa9t\xc3\xa9/caf\xc3\xa9/Show.korvel")));

    EXPECT_TRUE (CommandLineProject::isProjectFileName ("/srv/Old.KRV"));
    EXPECT_TRUE (CommandLineProject::isProjectFileName ("/srv/caf\xe9.Korvel"));
    EXPECT_FALSE (CommandLineProject::isProjectFileName ("/srv/Notes.txt"));
    EXPECT_FALSE (CommandLineProject::isProjectFileName ("/srv/korvel"));
}

#include "platform/LeapRuntime.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
/** What a folder holds under one of the runtime's names. */
enum class Content
{
    nothing,
    runtime,      // a copy of the simulated runtime
    text,         // a file that is no library
    otherLibrary, // a library without the runtime's calls
};

/** The file of the C library this program runs with: a library, but not the runtime. */
juce::File cLibrary()
{
    Dl_info info {};
    dladdr (reinterpret_cast<void*> (&dlopen), &info);
    return juce::File (info.dli_fname);
}

void place (const juce::File& file, Content content)
{
    switch (content)
    {
        case Content::nothing: break;
        // A copy rather than a link: a file of its own is a library of its own once loaded, so the path tells which.
        case Content::runtime: ASSERT_TRUE (juce::File (KORVEL_SIMULATED_LEAPC).copyFileTo (file)); break;
        case Content::text: ASSERT_TRUE (file.replaceWithText ("not a library")); break;
        case Content::otherLibrary: ASSERT_TRUE (cLibrary().createSymbolicLink (file, true)); break;
    }
}
} // namespace

TEST (LeapRuntime, TheVersionedLibraryIsTakenFirstAndOneThatDoesNotLoadIsPassedOverAndTold)
{
    if (LeapRuntime::find ({}) != nullptr)
        GTEST_SKIP() << "A hand-tracking runtime is on this system's search path";

    struct Case
    {
        const char* what;
        Content versioned, unversioned;
        const char* loaded; // the name of the file taken, or nullptr for none
    };

    const Case cases[] = {
        { "both", Content::runtime, Content::runtime, "libLeapC.so.5" },
        { "only the unversioned name", Content::nothing, Content::runtime, "libLeapC.so" },
        { "no library under the versioned name", Content::text, Content::runtime, "libLeapC.so" },
        { "another library under the versioned name", Content::otherLibrary, Content::runtime, "libLeapC.so" },
        { "nothing that loads", Content::text, Content::otherLibrary, nullptr },
        { "nothing at all", Content::nothing, Content::nothing, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testing_support::TemporaryFolder empty, vendor;
        place (vendor.getChildFile ("libLeapC.so.5"), c.versioned);
        place (vendor.getChildFile ("libLeapC.so"), c.unversioned);

        testing::internal::CaptureStderr();
        auto runtime = LeapRuntime::find ({ empty.get(), vendor.get() });
        const auto told = testing::internal::GetCapturedStderr();

        if (c.loaded == nullptr)
        {
            EXPECT_EQ (runtime, nullptr);
        }
        else
        {
            ASSERT_NE (runtime, nullptr);
            EXPECT_EQ (runtime->getLibraryPath(), vendor.getChildFile (c.loaded).getFullPathName());

            // It is the runtime: a connection can be made with it.
            leap::Connection connection = nullptr;
            EXPECT_EQ (runtime->createConnection (nullptr, &connection), leap::success);
            runtime->destroyConnection (connection);
        }

        // A file that is there but does not load is named; one that is missing is not worth a line.
        for (const auto& [name, content] :
             { std::pair { "libLeapC.so.5", c.versioned }, std::pair { "libLeapC.so", c.unversioned } })
        {
            const auto broken = content == Content::text || content == Content::otherLibrary;
            const auto path = vendor.getChildFile (name).getFullPathName().toStdString();
            EXPECT_EQ (told.find (path + ":") != std::string::npos || told.find (path + " has no") != std::string::npos,
                       broken)
                << name << " in: " << told;
        }
    }
}

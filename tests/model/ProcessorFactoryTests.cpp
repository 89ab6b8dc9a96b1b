#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "model/InvertProcessor.h"
#include "model/ProcessorFactory.h"
#include "support/FileWorkWaits.h"
#include "support/ScriptedAlerts.h"
#include "support/SwappedAfterTheLook.h"
#include "support/TemporaryUserFolders.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

namespace
{
class ProcessorFactoryTest : public ::testing::Test
{
protected:
    /** The factory of an engine made on first use: the engine loads the plug-ins the test has put in place by then. */
    ProcessorFactory& factory()
    {
        if (! engine.has_value())
            engine.emplace();

        return engine->processors();
    }

    /** What the factory tells of the plug-ins it refused, each told sentence. */
    std::vector<juce::String> toldRefusals()
    {
        ScriptedAlerts alerts;
        factory().tellRefusals (alerts);
        std::vector<juce::String> told;

        for (const auto& spec : alerts.shown)
        {
            EXPECT_EQ (spec.title, "Processor Plug-In Not Loaded");
            told.push_back (spec.message);
        }

        EXPECT_EQ (alerts.numTold, (int) told.size()) << "a refusal is told in a notice, which takes no keys";
        return told;
    }

    /** Loads the plug-ins as start-up does, waiting for the folder's worker at most this long. */
    void loadProcessors (int waitMs = ProcessorFactory::listWaitMs)
    {
        auto& processors = factory();
        processors.loadProcessors (engine->getUnsavedWork().getFileWork(), waitMs);
    }

    std::vector<juce::String> listedNames()
    {
        std::vector<juce::String> names;
        for (auto& info : factory().getProcessorInfos())
            names.push_back (info.name);
        return names;
    }

    TemporaryUserFolders folders;
    std::optional<KorvelEngine> engine; // after the folders: the plug-ins it loads go first
};

struct Output
{
    int index;
    float value;
    bool operator== (const Output& other) const { return index == other.index && value == other.value; }
};

/** The plug-in "neighbour" made and run: its gain, 3, comes from the library it ships beside it. */
void expectGainFromTheNeighbour (ProcessorFactory& factory)
{
    auto processor = factory.create ("neighbour");
    ASSERT_NE (processor, nullptr);
    processor->createParameters();
    std::vector<Output> outputs;
    processor->outputCallback = [&outputs] (int index, float value) { outputs.push_back ({ index, value }); };
    processor->process (0, 0.5f);
    EXPECT_EQ (outputs, (std::vector<Output> { { 0, 1.5f } })) << "the gain comes from the library beside it";
}

} // namespace

TEST_F (ProcessorFactoryTest, WithoutProcessorFolderOnlyInvertIsListed)
{
    ASSERT_FALSE (ProcessorFactory::getProcessorsFolder().exists());
    loadProcessors();

    ASSERT_EQ (factory().getProcessorInfos().size(), 1);
    const auto& info = factory().getProcessorInfos().getReference (0);
    EXPECT_EQ (info.name, "invert");
    EXPECT_EQ (info.description, "inverts a signal");
    EXPECT_EQ (info.version, "1.0.0");
    EXPECT_EQ (info.kind, ProcessorInfo::builtIn);

    EXPECT_FALSE (ProcessorFactory::getProcessorsFolder().exists()) << "a missing folder is not created";
    EXPECT_EQ (ProcessorFactory::getProcessorsFolder(),
               folders.getRoot().getChildFile ("Korvel").getChildFile ("Processors"));

    auto invert = factory().create ("invert");
    ASSERT_NE (invert, nullptr);
    EXPECT_NE (dynamic_cast<InvertProcessor*> (invert.get()), nullptr);
    EXPECT_NE (factory().create ("invert"), invert) << "every call makes a new instance";
    EXPECT_EQ (factory().create ("Invert"), nullptr);
    EXPECT_EQ (factory().create ("scaler"), nullptr);
    EXPECT_EQ (factory().create (""), nullptr);
}

TEST_F (ProcessorFactoryTest, PluginIsListedCreatedAndRuns)
{
    test_processors::install (test_processors::scaler, "Scaler.processor");
    loadProcessors();

    ASSERT_EQ (listedNames(), (std::vector<juce::String> { "invert", "scaler" }));
    const auto& info = factory().getProcessorInfos().getReference (1);
    EXPECT_EQ (info.description, "scales a signal");
    EXPECT_EQ (info.version, "1.0.0");
    EXPECT_EQ (info.kind, ProcessorInfo::plugIn);

    auto scaler = factory().create ("scaler");
    ASSERT_NE (scaler, nullptr);
    EXPECT_EQ (scaler->getNumInputs(), 1);
    EXPECT_EQ (scaler->getNumOutputs(), 2);

    // The host tells the plug-in's parameter kinds apart by run-time type, across the library boundary.
    scaler->createParameters();
    ASSERT_EQ (scaler->parameters.size(), 3u);
    auto* gain = dynamic_cast<FloatProcessorParameter*> (scaler->parameters.at ("gain").get());
    auto* output = dynamic_cast<IntProcessorParameter*> (scaler->parameters.at ("output").get());
    auto* enabled = dynamic_cast<BoolProcessorParameter*> (scaler->parameters.at ("enabled").get());
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (output, nullptr);
    ASSERT_NE (enabled, nullptr);
    EXPECT_EQ (gain->name, "Gain");
    EXPECT_EQ (gain->defaultValue, 2.0f);
    EXPECT_EQ (dynamic_cast<IntProcessorParameter*> (scaler->parameters.at ("gain").get()), nullptr);

    std::vector<Output> outputs;
    scaler->outputCallback = [&outputs] (int index, float value) { outputs.push_back ({ index, value }); };

    scaler->process (0, 0.25f);
    gain->value = 4.0f;
    output->value = 1;
    scaler->process (0, 0.25f);
    enabled->value = false;
    scaler->process (0, 0.25f);

    EXPECT_EQ (outputs, (std::vector<Output> { { 0, 0.5f }, { 1, 1.0f } }));
}

TEST_F (ProcessorFactoryTest, ListIsSortedByCharacterCodeAndBuiltInNamesWin)
{
    test_processors::install (test_processors::scaler, "scaler.processor");
    test_processors::install (test_processors::impostor, "impostor.processor");
    test_processors::install (test_processors::upperCase, "zoom.processor");
    loadProcessors();

    EXPECT_EQ (listedNames(), (std::vector<juce::String> { "Zoom", "invert", "invert", "scaler" }));

    const auto& impostor = factory().getProcessorInfos().getReference (2);
    EXPECT_EQ (impostor.description, "an impostor");
    EXPECT_EQ (impostor.kind, ProcessorInfo::plugIn);

    auto invert = factory().create ("invert");
    EXPECT_NE (dynamic_cast<InvertProcessor*> (invert.get()), nullptr) << "the built-in processor is found first";
    ASSERT_NE (factory().create ("Zoom"), nullptr);
    EXPECT_EQ (factory().create ("Zoom")->getDescription(), "zooms a signal");
}

TEST_F (ProcessorFactoryTest, FirstPluginOfANameInDirectoryOrderWins)
{
    test_processors::install (test_processors::scaler, "one.processor");
    test_processors::install (test_processors::secondScaler, "two.processor");

    juce::String firstFile;
    for (const auto& entry :
         juce::RangedDirectoryIterator (ProcessorFactory::getProcessorsFolder(), false, "*.processor"))
    {
        firstFile = entry.getFile().getFileName();
        break;
    }
    const juce::String expected = firstFile == "one.processor" ? "scales a signal" : "a second scaler";

    loadProcessors();

    ASSERT_EQ (listedNames(), (std::vector<juce::String> { "invert", "scaler" }));
    EXPECT_EQ (factory().getProcessorInfos().getReference (1).description, expected);
    EXPECT_EQ (juce::String (factory().create ("scaler")->getDescription()), expected);
}

TEST_F (ProcessorFactoryTest, UnusableFilesAreSkippedAndLoadedLibrariesStayLoaded)
{
    const auto none = test_processors::install (test_processors::none, "none.processor");
    const auto noExport = test_processors::install (test_processors::noExport, "no-export.processor");
    const auto folder = ProcessorFactory::getProcessorsFolder();
    ASSERT_TRUE (folder.getChildFile ("garbage.processor").replaceWithText ("not a library"));
    ASSERT_TRUE (folder.getChildFile ("nested").createDirectory());
    const auto nested = folder.getChildFile ("nested").getChildFile ("scaler.processor");
    ASSERT_TRUE (juce::File (test_processors::scaler).copyFileTo (nested));
    const auto otherExtension = folder.getChildFile ("scaler.so");
    ASSERT_TRUE (juce::File (test_processors::scaler).copyFileTo (otherExtension));

    // The loader's own open of a named pipe waited for a writer for good.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.processor").getFullPathName().toRawUTF8(), 0600), 0);

    loadProcessors();

    EXPECT_EQ (listedNames(), (std::vector<juce::String> { "invert" }));
    EXPECT_TRUE (test_processors::isLoaded (none));
    EXPECT_TRUE (test_processors::isLoaded (noExport));
    EXPECT_FALSE (test_processors::isLoaded (nested)) << "the folder is not searched recursively";
    EXPECT_FALSE (test_processors::isLoaded (otherExtension));

    // Each refused file is told once, with why, whatever order the folder lists them in; a library that offers no
    // processor is no refusal.
    auto told = toldRefusals();
    std::sort (told.begin(), told.end());
    const auto inFolder = "\" in " + folder.getFullPathName() + " was not loaded, so its processor is not offered: ";
    ASSERT_EQ (told.size(), 3u);
    EXPECT_TRUE (told[0].startsWith ("The plug-in \"garbage.processor" + inFolder)) << told[0];
    EXPECT_EQ (told[1], "The plug-in \"no-export.processor" + inFolder +
                            "it has no function \"createProcessor\", so it is no processor plug-in.");
    EXPECT_EQ (told[2], "The plug-in \"pipe.processor" + inFolder + "it is not a regular file (a named pipe).");
    EXPECT_TRUE (toldRefusals().empty()) << "told a second time";
}

// The processor folder is in the home, which may be a share whose disk stops answering: the start goes on without
// its plug-ins a while later, and says so.
TEST_F (ProcessorFactoryTest, AFolderWhoseDiskDoesNotAnswerLeavesItsPlugInsOutAndSaysSo)
{
    ASSERT_EQ (listedNames(), (std::vector<juce::String> { "invert" }));
    test_processors::install (test_processors::scaler, "scaler.processor");
    const auto folder = ProcessorFactory::getProcessorsFolder();

    {
        testing_support::HeldFolderWork held (folder, engine->getUnsavedWork().getFileWork());
        loadProcessors (200);
        EXPECT_EQ (listedNames(), (std::vector<juce::String> { "invert" }));
        EXPECT_EQ (toldRefusals(),
                   (std::vector<juce::String> { "The plug-ins in " + folder.getFullPathName() +
                                                " were not loaded, so their processors are not "
                                                "offered: the disk there did not answer within 0.2 s." }));
    }

    loadProcessors();
    EXPECT_EQ (listedNames(), (std::vector<juce::String> { "invert", "scaler" }));
}

// A plug-in linked to a library it ships beside it (run path $ORIGIN) failed with "cannot open shared object file":
// the loader was given the checked descriptor's name, whose folder is /proc/self/fd.
TEST_F (ProcessorFactoryTest, APluginFindsTheLibraryItShipsBesideItAndProcesses)
{
    const auto plugin = test_processors::install (test_processors::withNeighbour, "Neighbour.processor");
    const auto neighbourName = juce::File (test_processors::neighbourLibrary).getFileName();
    const auto neighbour = test_processors::install (test_processors::neighbourLibrary, neighbourName);

    // A repetition of the test in this process: the loader finds the neighbour an earlier one loaded by its name.
    auto* loadedBefore = dlopen (neighbourName.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    if (loadedBefore != nullptr)
        dlclose (loadedBefore);

    loadProcessors();

    EXPECT_TRUE (toldRefusals().empty());
    ASSERT_EQ (listedNames(), (std::vector<juce::String> { "invert", "neighbour" }));
    EXPECT_TRUE (test_processors::isLoaded (plugin));
    EXPECT_TRUE (loadedBefore != nullptr || test_processors::isLoaded (neighbour))
        << "a copy elsewhere was loaded in its place";

    expectGainFromTheNeighbour (factory());
}

// A plug-in that a link in the processor folder leads to, with the library it ships beside it in its own folder: the
// loader looked for that library beside the link ("cannot open shared object file").
TEST_F (ProcessorFactoryTest, APluginReachedThroughALinkFindsTheLibraryBesideItsTarget)
{
    const auto elsewhere = folders.getRoot().getChildFile ("Plug-Ins").getChildFile ("Neighbour");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto target = elsewhere.getChildFile ("neighbour.processor");
    const auto neighbour = elsewhere.getChildFile (juce::File (test_processors::linkedNeighbourLibrary).getFileName());
    ASSERT_TRUE (juce::File (test_processors::linkedWithNeighbour).copyFileTo (target));
    ASSERT_TRUE (juce::File (test_processors::linkedNeighbourLibrary).copyFileTo (neighbour));

    // Through a link to the folder that holds the link too.
    const auto linkedFolder = folders.getRoot().getChildFile ("Linked");
    ASSERT_TRUE (elsewhere.getParentDirectory().createSymbolicLink (linkedFolder, true));
    ASSERT_TRUE (ProcessorFactory::getProcessorsFolder().createDirectory());
    const auto link = ProcessorFactory::getProcessorsFolder().getChildFile ("Neighbour.processor");
    ASSERT_TRUE (linkedFolder.getChildFile ("Neighbour/neighbour.processor").createSymbolicLink (link, true));

    // The loader knows a library by its name once it loaded it: only the first run of this test in a process tells.
    if (auto* loadedBefore = dlopen (neighbour.getFileName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose (loadedBefore);
        GTEST_SKIP() << "its library was loaded by an earlier run of this test in this process";
    }

    loadProcessors();

    EXPECT_TRUE (toldRefusals().empty());
    ASSERT_EQ (listedNames(), (std::vector<juce::String> { "invert", "neighbour" }));
    EXPECT_TRUE (test_processors::isLoaded (target));
    EXPECT_TRUE (test_processors::isLoaded (neighbour)) << "a copy elsewhere was loaded in its place";

    expectGainFromTheNeighbour (factory());
}

// What is loaded is the file checked: a path that leads elsewhere once the file was opened and checked is refused,
// never handed to the loader (whose own open of a named pipe would wait for good), and never taken for the file.
TEST_F (ProcessorFactoryTest, APluginReplacedOnceItWasCheckedIsNotLoaded)
{
    using Swap = testing_support::SwappedAfterTheLook;
    const auto replaced = "it was replaced while it was being loaded.";

    const auto intoImpostor = [] (const std::string& at)
    {
        ::unlink (at.c_str());
        juce::File (test_processors::impostor).copyFileTo (juce::File (at));
    };

    factory(); // the engine's own load finds the folder empty

    const struct
    {
        const char* into;
        Swap::Change change;
    } cases[] = { { "Piped", &Swap::intoNamedPipe }, { "Replaced", intoImpostor } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.into);
        const auto plugin = test_processors::install (test_processors::scaler, juce::String (c.into) + ".processor");
        {
            const Swap swap (plugin.getFullPathName().toStdString(), c.change, Swap::Moment::afterTheOpen);
            factory().registerExternalProcessor (plugin);
        }

        EXPECT_EQ (listedNames(), (std::vector<juce::String> { "invert" })) << "registered";
        const auto told = toldRefusals();
        ASSERT_EQ (told.size(), 1u);
        EXPECT_TRUE (told[0].endsWith (replaced)) << told[0];
    }

    // The loader knows a path it loaded already by its name: the file put at that path since is not taken for it.
    const auto plugin = test_processors::install (test_processors::scaler, "Scaler.processor");
    factory().registerExternalProcessor (plugin);
    ASSERT_EQ (listedNames(), (std::vector<juce::String> { "invert", "scaler" }));
    ASSERT_TRUE (plugin.deleteFile());
    test_processors::install (test_processors::upperCase, "Scaler.processor");
    factory().registerExternalProcessor (plugin);
    EXPECT_EQ (listedNames(), (std::vector<juce::String> { "invert", "scaler" }))
        << "the other file's processor was listed";
    const auto told = toldRefusals();
    ASSERT_EQ (told.size(), 1u);
    EXPECT_TRUE (told[0].endsWith (replaced)) << told[0];
}

TEST_F (ProcessorFactoryTest, NothingOutsideTheProcessorFolderIsLoaded)
{
    loadProcessors();

    const auto elsewhere = folders.getRoot().getChildFile ("Downloads").getChildFile ("scaler.processor");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (test_processors::scaler).copyFileTo (elsewhere));
    const auto inside = test_processors::install (test_processors::scaler, "scaler.so");

    factory().registerExternalProcessor (elsewhere);
    factory().registerExternalProcessor (inside);

    EXPECT_EQ (listedNames(), (std::vector<juce::String> { "invert" }));
    EXPECT_FALSE (test_processors::isLoaded (elsewhere));
    EXPECT_FALSE (test_processors::isLoaded (inside));
    EXPECT_EQ (factory().create (elsewhere.getFullPathName()), nullptr);
    EXPECT_EQ (toldRefusals().size(), 2u);
}

//==============================================================================
TEST (InvertProcessor, DeclaresItsParameters)
{
    InvertProcessor invert;
    EXPECT_EQ (invert.getNumInputs(), 1);
    EXPECT_EQ (invert.getNumOutputs(), 1);
    EXPECT_TRUE (invert.parameters.empty()) << "parameters are made only when the host asks";

    invert.createParameters();
    ASSERT_EQ (invert.parameters.size(), 2u);

    auto* minValue = dynamic_cast<FloatProcessorParameter*> (invert.parameters.at ("minValue").get());
    ASSERT_NE (minValue, nullptr);
    EXPECT_EQ (minValue->id, "minValue");
    EXPECT_EQ (minValue->name, "Min Value");
    EXPECT_EQ (minValue->defaultValue, 0.0f);
    EXPECT_EQ (minValue->value.load(), 0.0f);

    auto* active = dynamic_cast<BoolProcessorParameter*> (invert.parameters.at ("active").get());
    ASSERT_NE (active, nullptr);
    EXPECT_EQ (active->name, "Active");
    EXPECT_TRUE (active->defaultValue);
    EXPECT_TRUE (active->value.load());
}

TEST (InvertProcessor, SendsTheInvertedValueOutOfItsOnlyOutput)
{
    struct Case
    {
        bool active;
        float minValue;
        float input;
        float expected;
    };

    const Case cases[] = {
        { true, 0.0f, 31.75f, 95.25f }, { true, 0.0f, 0.0f, 127.0f },  { true, 0.0f, 127.0f, 0.0f },
        { true, 0.0f, 150.0f, 0.0f }, // never below Min Value
        { true, 20.0f, 120.0f, 20.0f }, { true, 20.0f, 63.5f, 63.5f }, { false, 20.0f, 120.0f, 120.0f }, // bypassed
    };

    for (const auto& c : cases)
    {
        InvertProcessor invert;
        invert.createParameters();
        dynamic_cast<BoolProcessorParameter&> (*invert.parameters.at ("active")).value = c.active;
        dynamic_cast<FloatProcessorParameter&> (*invert.parameters.at ("minValue")).value = c.minValue;

        std::vector<Output> outputs;
        invert.outputCallback = [&outputs] (int index, float value) { outputs.push_back ({ index, value }); };
        invert.process (0, c.input);

        ASSERT_EQ (outputs.size(), 1u);
        EXPECT_EQ (outputs[0].index, 0);
        EXPECT_FLOAT_EQ (outputs[0].value, c.expected)
            << "active " << c.active << ", min " << c.minValue << ", in " << c.input;
    }

    InvertProcessor unconnected;
    unconnected.createParameters();
    unconnected.process (0, 0.5f); // no callback installed: nothing to call
}

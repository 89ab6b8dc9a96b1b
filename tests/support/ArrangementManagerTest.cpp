/*
 * Puts the fixture's project and manager into a known state for a test. The bind helpers shape
 * managerNode first and then hand it to the manager through setTree, while openProject loads a
 * file into the project, fetches managerNode anew and settles. Both reach the manager through
 * arrangements(), which registers the test kind once.
 */
#include "support/ArrangementManagerTest.h"

void ArrangementManagerTest::SetUp()
{
    SceneTest::SetUp();
    managerNode = project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER);
}

ArrangementManager& ArrangementManagerTest::arrangements()
{
    auto& manager = engine->arrangements();

    // The test kind is added on first use, as the tests expect: one that checks what exists before it must not find it.
    if (! testKindAdded)
    {
        TestInstrument::registerKind (manager.getInstrumentKinds(), journal);
        testKindAdded = true;
    }

    return manager;
}

void ArrangementManagerTest::TearDown()
{
    // Calls still waiting in the message loop run here, before the base class takes its part down.
    testing_support::pumpMessages();
    SceneTest::TearDown();
}

void ArrangementManagerTest::openProjectFile (const juce::String& name)
{
    openProject (juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects").getChildFile (name));
}

void ArrangementManagerTest::openProject (const juce::File& file)
{
    const auto xml = juce::parseXML (file);
    // A file that cannot be parsed ends only this function: the test fails, but its body runs on
    // with the project as it was.
    ASSERT_NE (xml, nullptr) << file.getFullPathName();

    project->loadProject (juce::ValueTree::fromXml (*xml));
    managerNode = project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER);
    arrangements().setTree (managerNode);
    settle();
}

void ArrangementManagerTest::bindProject (const std::function<void (juce::ValueTree&)>& fill)
{
    if (fill)
        fill (managerNode);

    arrangements().setTree (managerNode);
}

juce::ValueTree ArrangementManagerTest::makeArrangementNode (const juce::String& name,
                                                             const juce::StringArray& sceneTitles)
{
    juce::ValueTree node (IDs::ARRANGEMENT, { { IDs::Name, name } });

    for (auto& title : sceneTitles)
        node.appendChild (juce::ValueTree (IDs::SCENE, { { IDs::Title, title } }), nullptr);

    // Without scenes the property stays unset, which still reads as 0 when cast to int.
    if (! sceneTitles.isEmpty())
        node.setProperty (IDs::CurrentScene, 0, nullptr);

    return node;
}

void ArrangementManagerTest::bindArrangementsWithScenes (const std::vector<int>& sceneCounts)
{
    bindProject (
        [&] (juce::ValueTree& node)
        {
            for (int i = 0; i < (int) sceneCounts.size(); ++i)
            {
                // Counts of {2, 0} give A with scenes A1 and A2, then B with no scenes and no
                // CurrentScene.
                const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + i));
                juce::StringArray titles;

                for (int s = 1; s <= sceneCounts[(size_t) i]; ++s)
                    titles.add (name + juce::String (s));

                node.appendChild (makeArrangementNode (name, titles), nullptr);
            }
        });
}

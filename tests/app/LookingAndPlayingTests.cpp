// A project is opened, played and looked at without a single edit: it must
// still count as saved, its window title shows no star, and quitting asks
// nothing.

#include "ApplicationTest.h"
#include "devices/DeviceIDs.h"
#include "model/Arrangement.h"
#include "model/ArrangementManager.h"
#include "model/MusicIDs.h"
#include "model/ProjectFiles.h"
#include "music/ChordMachine.h"
#include "music/NoteMatrix.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "support/SceneMapping.h"
#include "support/ScriptedAlerts.h"
#include "support/TestDevice.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/music/InstrumentComponent.h"
#include "ui/music/MusicalElementSelectionButton.h"
#include "ui/scene/SelectableComponent.h"

#include "devices/gloves/DuverGloveDeviceManager.h"
#include "devices/other/PhoneDiscoverer.h"
#include "devices/other/XsensController.h"

#include <gtest/gtest.h>

namespace
{
/**
    Notes which changes of the project tree count as edits, "NODETYPE.Property"
    or "children of NODETYPE", from when the project has taken the tree on.
*/
class EditRecorder final : public Project::Listener,
                           private juce::ValueTree::Listener
{
public:
    explicit EditRecorder (juce::ValueTree t) : tree (std::move (t)) { tree.addListener (this); }
    ~EditRecorder() override { tree.removeListener (this); }

    void projectLoaded (juce::ValueTree&) override { edits.clear(); }

    juce::StringArray edits;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        if (Project::isEdit (node, property))
            edits.addIfNotAlreadyThere (node.getType().toString() + "." + property.toString());
    }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override { childrenOf (parent); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override { childrenOf (parent); }
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override { childrenOf (parent); }
    void childrenOf (const juce::ValueTree& parent) { edits.addIfNotAlreadyThere ("children of " + parent.getType()); }

    juce::ValueTree tree;
};

class LookingAndPlayingTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        // The show holds devices that look for their peers by broadcast: here they call out to loopback.
        constexpr std::uint32_t loopback = 0x7f000001;
        auto& options = engineOptions;
        options.duverGloves.address = loopback;
        options.phones.address = loopback;
        options.suitStreamer.address = loopback;

        makesTestDevices = true;
        // Playing runs long enough for the version check: it asks a port on this machine that nobody holds.
        storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined },
                         { IDs::VersionServiceAddress, "http://127.0.0.1:1" } });
        start();
        alerts.emplace (*app->getEngine());
    }

    void TearDown() override
    {
        alerts.reset();
        ApplicationTest::TearDown();
    }

    /**
        A show: a device of every kind there is, and two scenes. The first
        maps the test device's first event to a note, its second event to a
        switch to the second scene, and holds a chord machine, a note matrix
        and a legacy grid played by the same device; the second switches back.
    */
    juce::File writeShow()
    {
        auto& devices = engine().devices();

        for (const auto& type :
             { IDs::OndoGloveV2Device, IDs::OscInterfaceDevice, IDs::MidiInterfaceDevice, IDs::SondiDevice,
               IDs::DuverGloveDevice, IDs::MicrobitDevice, IDs::XsensSuitDevice, IDs::LeapMotionDevice,
               IDs::HaloRingDevice, IDs::SensorModuleDevice, IDs::IMUMocapDevice, IDs::OndoGloveDevice })
            if (engine().devices().isDeviceKindAvailable (type))
                devices.addNewDevice (type.toString(), 0);

        const auto test = devices.addNewDevice (TestDevice::type.toString(), 3);
        const auto id = test->getUniqueId();

        auto& arrangement = engine().arrangements().getArrangement();
        arrangement.addScene ("Chorus");
        auto verse = arrangement.getTree().getChild (0);
        auto chorus = arrangement.getTree().getChild (1);

        using testing_support::addMapping;
        EXPECT_TRUE (testing_support::addMidiMapping (verse, id, TestDevice::event1, DeviceInputType::Event,
                                                      MidiOutputDevice::noteOn, 48, 100));
        EXPECT_TRUE (addMapping (verse, id, TestDevice::event2, DeviceInputType::Event,
                                 juce::ValueTree (IDs::SCENESWITCHOUTPUT, { { IDs::SceneToSwitchTo, 2 } }), 1));
        EXPECT_TRUE (addMapping (chorus, id, TestDevice::event2, DeviceInputType::Event,
                                 juce::ValueTree (IDs::SCENESWITCHOUTPUT, { { IDs::SceneToSwitchTo, 1 } }), 1));

        Scene::createInstrument (verse, 0, nullptr);
        Scene::createInstrument (verse, 1, nullptr);
        auto tools = verse.getChildWithName (IDs::INSTRUMENTLIST);
        tools.appendChild (juce::ValueTree (IDs::INSTRUMENT, { { IDs::Type, "NOTEMATRIXLEGACY" } }), nullptr);
        testing_support::pumpMessages();

        const auto addInput =
            [this, id] (juce::ValueTree combination, const juce::Identifier& input, DeviceInputType type)
        { InputCombination::addInputToTree (engine().devices(), combination, id, {}, input.toString(), (int) type); };

        auto chord = tools.getChild (0).getChildWithName (IDs::CHORDLIST).getChild (0);

        for (int note : { 60, 64, 67 })
            ChordMachine::addNoteToChord (chord, note);

        addInput (chord.getChildWithName (IDs::INPUTCOMBINATION), TestDevice::qualifier1, DeviceInputType::Qualifier);

        auto melody = tools.getChild (1).getChildWithName (IDs::MELODYLIST).getChild (0);

        for (int note : { 72, 74, 76 })
            NoteMatrix::addNoteToMelody (app->getEngine()->getClock(), melody, note);

        addInput (melody.getChildWithName (IDs::INPUTCOMBINATION), TestDevice::movement1, DeviceInputType::Movement);
        addInput (tools.getChild (2).getChildWithName (IDs::ROWINPUT), TestDevice::movement2,
                  DeviceInputType::Movement);
        testing_support::pumpMessages();

        const auto file = folders.getRoot().getChildFile ("Show.korvel");
        EXPECT_TRUE (writeValueTreeToXmlFile (app->getProject().getEngine(), app->getProjectTree(), file, true));
        testDevice = id;
        return file;
    }

    std::shared_ptr<TestDevice> device()
    {
        return std::dynamic_pointer_cast<TestDevice> (engine().devices().getDeviceWithUniqueId (testDevice));
    }

    /**
        A press and release of the left button on the component, through the
        main window: at its middle, or near its top left corner, clear of a
        tile's buttons.
    */
    void click (juce::Component& target, bool atTheMiddle = true)
    {
        auto* window = app->getMainWindow();
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto where = atTheMiddle ? target.getLocalBounds().getCentre() : juce::Point<int> (12, 6);
        const auto at = window->getLocalPoint (&target, where).toFloat();
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

        for (auto mods : { juce::ModifierKeys(), left, juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    mouseTime += 500);

        testing_support::pumpMessages();
    }

    /** Every component of the class in the main window, at any depth. */
    template <typename Kind>
    std::vector<juce::Component::SafePointer<Kind>> findAll()
    {
        std::vector<juce::Component::SafePointer<Kind>> found;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            if (auto* k = dynamic_cast<Kind*> (&c); k != nullptr && k->isShowing())
                found.push_back (k);

            for (auto* child : c.getChildren())
                visit (*child);
        };

        visit (*app->getMainWindow());
        return found;
    }

    /** Lets the message loop and the device thread run for a while. */
    static void runFor (int ms)
    {
        testing_support::runMessageLoopUntil ([end = juce::Time::getMillisecondCounter() + (juce::uint32) ms]
                                              { return juce::Time::getMillisecondCounter() >= end; });
    }

    bool titleIsStarred() { return app->getMainWindow()->getName().endsWith (" *"); }

    std::optional<ScriptedAlerts> alerts;
    int testDevice = 0;
    juce::int64 mouseTime = 0;
};
} // namespace

TEST_F (LookingAndPlayingTest, AShowOpenedPlayedAndClickedThroughIsNoEditAndQuitsWithoutAQuestion)
{
    // Opened as File > Open does.
    const auto file = writeShow();
    app->openProjectFile (file);
    waitForFileWork();
    ASSERT_EQ (app->getProject().getFile(), file);
    EditRecorder recorder (app->getProjectTree());

    runFor (500); // the devices start up; some look for their hardware
    EXPECT_TRUE (app->getProject().isSaved()) << "opened";

    // Played: notes, chords, melodies, the legacy grid, and scene switches from the device's inputs.
    const auto play = [this]
    {
        auto test = device();
        ASSERT_NE (test, nullptr);

        for (int i = 0; i < 4; ++i)
        {
            test->setInputValueFloat (TestDevice::event1, 1.0f);
            test->setInputValueFloat (TestDevice::qualifier1, 1.0f);
            test->setInputValueFloat (TestDevice::movement1, (float) i / 4.0f);
            test->setInputValueFloat (TestDevice::movement2, 1.0f - (float) i / 4.0f);
            runFor (300);
            test->setInputValueFloat (TestDevice::qualifier1, 0.0f);
            test->setInputValueFloat (TestDevice::event2, 1.0f); // to the other scene, and back the next time
            runFor (300);
        }
    };

    play();
    EXPECT_GT (virtualMidi.getSent().size(), 20u) << "the show played";
    EXPECT_TRUE (app->getProject().isSaved()) << "played: " << recorder.edits.joinIntoString (", ");

    // Looked at: every tile of the scene shown and every device's tile, each opening its inspector; in the
    // tools' inspectors, every chord and melody.
    int tilesClicked = 0;

    for (auto& tile : findAll<SelectableComponent>())
    {
        if (tile == nullptr)
            continue;

        click (*tile, false);
        ++tilesClicked;

        for (auto& button : findAll<MusicalElementSelectionButton>())
            if (button != nullptr)
                click (*button);
    }

    for (auto& tile : findAll<DeviceComponent>())
    {
        if (tile != nullptr)
        {
            click (*tile, false);
            ++tilesClicked;
        }
    }

    const auto scene = engine().arrangements().getCurrentSceneTree();
    int nodes = (int) engine().devices().getDevices().size();

    for (const auto& list : { IDs::MAPPINGINPUTLIST, IDs::MAPPINGOUTPUTLIST, IDs::INSTRUMENTLIST })
        nodes += scene.getChildWithName (list).getNumChildren();

    EXPECT_EQ (tilesClicked, nodes) << "every node of the scene and every device has a tile";
    EXPECT_TRUE (app->getProject().isSaved()) << "looked at: " << recorder.edits.joinIntoString (", ");

    // Played again with the chord machine's inspector open, which follows the playing.
    if (auto tools = findAll<InstrumentComponent>(); ! tools.empty() && tools.front() != nullptr)
        click (*tools.front(), false);

    play();
    runFor (300);
    EXPECT_TRUE (app->getProject().isSaved()) << "played in view: " << recorder.edits.joinIntoString (", ");
    EXPECT_FALSE (titleIsStarred()) << app->getMainWindow()->getName();

    // Quitting asks nothing.
    app->systemRequestedQuit();
    EXPECT_TRUE (alerts->shown.empty());
    EXPECT_TRUE (testing_support::runMessageLoopUntil (
        [] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }));
}

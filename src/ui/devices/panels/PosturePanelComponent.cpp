/*
 * Connects a posture classifier to its training controls, its recognition test and its files.
 * Button clicks change the classifier, whose handlers, installed in the constructor, then refresh
 * the save button, label and counts on the message thread. A timer polls the last recognised
 * posture and hands it to the posture buttons and the test page. Saving and loading go through an
 * asynchronous chain of chooser, file work and reply, so each step that touches the panel first
 * checks that it still exists.
 */
#include "ui/devices/panels/PosturePanelComponent.h"

#include "core/Alerts.h"
#include "core/Engine.h"
#include "core/OutsideXml.h"
#include "core/SafeFileWrite.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "devices/PostureClassifier.h"
#include "model/ProjectFiles.h"
#include "ui/FileChoosers.h"
#include "ui/devices/panels/PostureFileIDs.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
const juce::String loadTitle { "Load Posture Data" };
const juce::String unreadableFileMessage { "Could not load posture data as the file could not be loaded" };
const juce::String wrongDataMessage {
    "Could not load posture data as the data you are trying to load is for a different device, or is otherwise "
    "corrupted."
};

void showPostureFileAlert (Alerts& alerts, const juce::String& title, const juce::String& message)
{
    alerts.show ({ title, message, AlertSpec::Icon::none, { { "OK", 0 } } }, {});
}

juce::File postureFileFolder() { return juce::File::getSpecialLocation (juce::File::userDesktopDirectory); }

/** Runs the panel's reaction on the message thread, and not at all once the panel is gone. */
std::function<void()> panelCallback (PosturePanelComponent& panel, std::function<void (PosturePanelComponent&)> action)
{
    // A weak pointer, since the classifier keeps the handler and may call it after the panel has
    // been deleted.
    const juce::Component::SafePointer<PosturePanelComponent> weak (&panel);

    return [weak, action]
    {
        // The pointer is tested inside the function that gets posted, not when the classifier
        // calls. The test and the action then run together on the message thread, where components
        // are deleted, so the panel cannot vanish between them.
        const auto run = [weak, action]
        {
            if (auto* p = weak.getComponent())
                action (*p);
        };

        // A call already on the message thread acts at once, so the panel is up to date when the
        // handler returns; from another thread the update comes later.
        if (juce::MessageManager::existsAndIsCurrentThread())
            run();
        else
            juce::MessageManager::callAsync (run);
    };
}
} // namespace

PosturePanelComponent::PosturePanelComponent (Engine& engineToAsk, PostureClassifier& classifierToTrain,
                                              int numPosturesToShow, const juce::String& title)
    : InspectorPanelComponent (title),
      ClockTimer (engineToAsk.getClock()),
      engine (engineToAsk),
      classifier (classifierToTrain),
      numPostures (numPosturesToShow),
      testPage (engineToAsk, classifierToTrain, numPosturesToShow)
{
    deleteButton.setTooltip (Tooltips::getTooltip (106));
    saveButton.setTooltip (Tooltips::getTooltip (107));
    undoButton.setTooltip (Tooltips::getTooltip (108));
    deleteButton.setTitle ("Delete Posture Set");
    saveButton.setTitle ("Save Posture Set");
    undoButton.setTitle ("Undo Last Posture Example");

    addAndMakeVisible (saveButton);
    addAndMakeVisible (deleteButton);
    addAndMakeVisible (undoButton);
    addAndMakeVisible (newExamplesLabel);

    // A button's place in the array equals its posture index, which getPostureButton() and the
    // grid layout count on.
    for (int i = 0; i < numPostures; ++i)
        addAndMakeVisible (postureButtons.add (new PostureButtonComponent (i, classifier)));

    // Added without being made visible: the page appears only when setTestMode (1) is called.
    addChildComponent (testPage);
    testPage.setOnExit (
        [this]
        {
            // The page goes back to its intro before it is hidden, so that the next test starts
            // there.
            testPage.setTestState (PostureRecognitionTestComponent::intro);
            setTestMode (0);
        });

    updateSaveButton();

    // Each handler slot holds a single function, so assigning here replaces what an earlier panel
    // for the same classifier installed.
    classifier.onTrained = panelCallback (*this,
                                          [] (PosturePanelComponent& p)
                                          {
                                              p.updateSaveButton();
                                              p.updateNewExamplesLabel();
                                          });
    classifier.onModelCleared = panelCallback (*this,
                                               [] (PosturePanelComponent& p)
                                               {
                                                   p.updateSaveButton();
                                                   p.updateNewExamplesLabel();
                                                   p.updateAllExampleCounts();
                                               });
    classifier.onLastExampleRemoved = panelCallback (*this,
                                                     [] (PosturePanelComponent& p)
                                                     {
                                                         p.updateSaveButton();
                                                         p.updateNewExamplesLabel();
                                                         p.updateAllExampleCounts();
                                                     });
    // The counts are left out here: the posture button that was clicked rereads its own in
    // mouseDown().
    classifier.onExampleAdded = panelCallback (*this,
                                               [] (PosturePanelComponent& p)
                                               {
                                                   p.updateNewExamplesLabel();
                                                   p.updateSaveButton();
                                               });
    classifier.onExamplesCleared = panelCallback (*this,
                                                  [] (PosturePanelComponent& p)
                                                  {
                                                      p.updateNewExamplesLabel();
                                                      p.updateAllExampleCounts();
                                                  });

    saveButton.addListener (this);
    deleteButton.addListener (this);
    undoButton.addListener (this);

    setTooltip (Tooltips::getTooltip (109));
    updateAllExampleCounts();
    // Ten polls a second for the recognised posture; the classifier's handlers do not report it.
    startTimer (100);
}

// The classifier's handlers stay installed: they hold only a weak reference to
// this panel, and a panel built before this one was destroyed has replaced them.
PosturePanelComponent::~PosturePanelComponent() { stopTimer(); }

//==============================================================================
void PosturePanelComponent::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        // Saving here means training the model on the examples. Writing a file is saveToFile(),
        // reached from the right-click menu.
        classifier.train();
    }
    else if (button == &deleteButton)
    {
        classifier.clearTrainedModel();
        classifier.clearAllExamples();

        // The stored set goes too, or reopening the project would bring back what was deleted.
        if (auto* owner = classifier.getOwner())
            owner->storeTrainingSet (classifier, {});
    }
    else if (button == &undoButton)
    {
        classifier.removeLastExample();
    }
}

void PosturePanelComponent::updateSaveButton()
{
    const auto numNew = classifier.getNumNewExamples();
    const auto trained = classifier.isTrained();

    // The success colour stands for a model that has seen every example. Trained with 0 new
    // examples shows it; trained with 2 new ones drops it but keeps the button toggled on;
    // untrained with none leaves the button off.
    if (trained && numNew == 0)
        saveButton.setBackgroundColour (getColourForId (ColourIds::success));
    else
        saveButton.clearBackgroundColour();

    // A notification would count as a click and reach buttonClicked(), which would start training.
    saveButton.setToggleState (trained || numNew > 0, juce::dontSendNotification);
    saveButton.repaint();
}

void PosturePanelComponent::updateNewExamplesLabel()
{
    const auto numNew = classifier.getNumNewExamples();

    // Examples are announced only as additions to a trained model: before the first training the
    // label stays empty, however many there are. One gives "1 new example added...", three give "3
    // new examples added...".
    if (classifier.isTrained() && numNew > 0)
        newExamplesLabel.setText (juce::String (numNew) +
                                      (numNew == 1 ? " new example added..." : " new examples added..."),
                                  juce::dontSendNotification);
    else
        newExamplesLabel.setText ({}, juce::dontSendNotification);
}

void PosturePanelComponent::updateAllExampleCounts()
{
    for (auto* b : postureButtons)
        b->updateExampleCount();
}

void PosturePanelComponent::timerCallback() { showRecognisedPosture (classifier.getLastPosture()); }

void PosturePanelComponent::showRecognisedPosture (int posture)
{
    // At most one button lights up, as the indices differ. A value that matches none, such as -1,
    // turns them all off.
    for (auto* b : postureButtons)
        b->setRecognised (b->getIndex() == posture);

    // The cast lets one comparison reject both ends of the range, because -1 turns into a huge
    // unsigned number. A posture the test page already has as its last one is not passed on again,
    // or a held pose would be reported at every tick.
    if ((unsigned int) posture < (unsigned int) numPostures && posture != testPage.getLastPosture())
        testPage.postureRecognised (posture);
}

//==============================================================================
void PosturePanelComponent::setTestMode (int mode)
{
    // Set before the layout below, which reads it to decide which children to place.
    testMode = mode;

    for (auto* c : std::initializer_list<juce::Component*> { &saveButton, &deleteButton, &undoButton })
        c->setVisible (mode == 0);

    for (auto* b : postureButtons)
        b->setVisible (mode == 0);

    testPage.setVisible (mode == 1);
    // Changing visibility does not place anything, and each mode lays out only its own children,
    // so the ones now shown may still have bounds from an older panel size.
    layoutContent (getContentArea());

    // Focus can only be taken by a component that is on screen, hence the test with isShowing().
    if (mode == 1 && testPage.isShowing())
        testPage.grabKeyboardFocus();
}

void PosturePanelComponent::layoutContent (juce::Rectangle<int> area)
{
    if (testMode == 1)
    {
        testPage.setBounds (area);
        return;
    }

    if (testMode != 0)
        return;

    // Sizes stop at zero: a width of 15 reduced by 10 on each side gives 0, not -5.
    const auto reduce = [] (juce::Rectangle<int> r, int dx, int dy)
    {
        return juce::Rectangle<int> (r.getX() + dx, r.getY() + dy, juce::jmax (0, r.getWidth() - 2 * dx),
                                     juce::jmax (0, r.getHeight() - 2 * dy));
    };

    // Header: save, delete and undo from the right end, the label at the left.
    auto header = reduce (area, 10, 15);
    const auto top = header.getY();
    // Cuts a piece off the right end of the header and returns it with a fixed height of 23. Calls
    // whose result is dropped leave a gap. With an area 240 wide at x 0, the header spans 10 to
    // 230, so save lands at 207, delete at 179 and undo at 151.
    const auto takeFromRight = [&header, top] (int width)
    {
        auto r = header.removeFromRight (juce::jmin (width, header.getWidth()));
        return juce::Rectangle<int> (r.getX(), top, r.getWidth(), 23);
    };

    saveButton.setBounds (takeFromRight (23));
    takeFromRight (5);
    deleteButton.setBounds (takeFromRight (23));
    takeFromRight (5);
    undoButton.setBounds (takeFromRight (23));

    // Taken from what the three buttons left over: in an area 240 wide that is 220 - 79 = 141, so
    // the label gets its full 140.
    const auto labelWidth = juce::jmin (140, header.getWidth());
    newExamplesLabel.setBounds (header.getX(), top, labelWidth, 23);

    // The grid of posture buttons below it.
    auto grid = reduce (area, 10, 5);
    // Needs the header to be laid out first, as it reads the delete button's height. The first row
    // starts 5 + 23 + 30 = 58 below the top of the area, which is 20 below the header buttons.
    grid.removeFromTop (juce::jmin (deleteButton.getHeight(), grid.getHeight()));
    grid.removeFromTop (juce::jmin (30, grid.getHeight()));

    const auto numButtons = postureButtons.size();
    // Up to 6 buttons stand in two columns, 7 to 9 in three, and 10 or more in four.
    const auto columns = numButtons >= 10 ? 4 : (numButtons >= 7 ? 3 : 2);
    // The gaps of 5 between columns come off before dividing: 7 buttons in an area 360 wide have a
    // grid of 340, so each is (340 - 10) / 3 = 110 wide.
    const auto buttonWidth = (grid.getWidth() - 5 * (columns - 1)) / columns;

    juce::Rectangle<int> row;

    for (int i = 0; i < numButtons; ++i)
    {
        // A row takes 40 and its buttons at most 30, which leaves 10 between rows. Once the grid
        // is used up, further rows have no height and their buttons collapse to nothing.
        if (i % columns == 0)
            row = grid.removeFromTop (juce::jmin (40, grid.getHeight()));

        // In a very narrow grid buttonWidth can be negative, so it is raised to zero here.
        auto cell = row.removeFromLeft (juce::jmax (0, juce::jmin (buttonWidth, row.getWidth())));
        postureButtons[i]->setBounds (cell.withHeight (juce::jmin (30, row.getHeight())));
        row.removeFromLeft (juce::jmin (5, row.getWidth()));
    }
}

// Divided as doubles so that the rounding goes up: 7 postures give 3 * 120 = 360, where integer
// division would give 240.
int PosturePanelComponent::getPreferredWidth() { return (int) std::ceil ((double) numPostures / 3.0) * 120; }

//==============================================================================
void PosturePanelComponent::mouseDown (const juce::MouseEvent& e)
{
    // Reached by presses on the panel itself; the posture buttons handle their own presses, with a
    // menu of their own.
    if (! e.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Start Posture Recognition Test");
    menu.addItem (2, "Save posture data to file");
    menu.addItem (3, "Load posture data from file");

    // A result other than 1 to 3 changes nothing.
    switch (SidebarMenus::show (menu))
    {
        case 1: setTestMode (1); break;
        case 2: saveToFile(); break;
        case 3: loadFromFile(); break;
        default: break;
    }
}

juce::String PosturePanelComponent::getDeviceType() const
{
    // An empty result covers a classifier without an owner, a tree that is not a device and a
    // device without a type. Callers refuse to save or load on it.
    auto* owner = classifier.getOwner();

    if (owner == nullptr)
        return {};

    const auto& tree = owner->getDeviceTree();

    if (! tree.hasType (IDs::DEVICE) || ! tree.hasProperty (IDs::DeviceType))
        return {};

    return tree[IDs::DeviceType].toString();
}

juce::ValueTree PosturePanelComponent::createPostureFileTree() const
{
    const auto deviceType = getDeviceType();

    if (deviceType.isEmpty())
        return {};

    juce::ValueTree data (IDs::PostureFile::POSTURECLASSIFIERDATA);
    data.setProperty (IDs::PostureFile::postureData, classifier.getTrainingSetAsBase64(), nullptr);
    data.setProperty (IDs::PostureFile::device, deviceType, nullptr);

    // Not null here: a device type that is not empty can only have come from an owner.
    auto* owner = classifier.getOwner();

    // The children carry no index. Their order is the posture index, and loadPostureFile() reads
    // them back by position.
    for (int i = 0; i < numPostures; ++i)
    {
        juce::ValueTree posture (IDs::PostureFile::POSTURENAME);
        posture.setProperty (IDs::PostureFile::name, owner->getPostureNameValue (classifier, i).toString(), nullptr);
        data.appendChild (posture, nullptr);
    }

    return data;
}

void PosturePanelComponent::saveToFile()
{
    // Also makes sure there is an owner, which the next statement uses without asking.
    if (getDeviceType().isEmpty())
        return;

    const auto userName = classifier.getOwner()->getDeviceTree()[IDs::UserDeviceName].toString();

    FileChooserSpec spec;
    spec.title = "Save Posture Data";
    spec.initialLocation = postureFileFolder().getChildFile (juce::File::createLegalFileName (userName) + ".postures");
    spec.wildcard = "*.postures";
    spec.saving = true;
    spec.warnAboutOverwriting = true;

    // The answer may come after the panel has been deleted, so the callback holds it weakly.
    const SafePointer<PosturePanelComponent> self (this);

    FileChoosers::of (engine).choose (
        spec,
        [self, spec] (const juce::File& chosen)
        {
            if (self == nullptr || chosen == juce::File())
                return;

            // Built only once a file has been chosen, so it holds the examples and names as they
            // are at that moment.
            const auto tree = self->createPostureFileTree();
            const auto target = spec.withExpectedExtension (chosen);
            auto& engine = self->engine;
            // Captures the engine and the target but not the panel, so a failed write is still
            // reported after the panel has closed.
            const auto tell = [&engine, target]
            {
                showPostureFileAlert (engine.getAlerts(), "Save Posture Data",
                                      "Could not save the posture data to " + target.getFullPathName() +
                                          ". Please choose another place to save it.");
            };
            // Shared, so that the job can be copied and the XML lives until the write is over.
            std::shared_ptr<juce::XmlElement> xml (tree.createXml());

            // An invalid tree gives no XML. That happens when the device type has gone while the
            // chooser was open.
            if (xml == nullptr)
                return tell();

            // Written by the chosen folder's worker: a place on a disk that does not
            // answer holds up no window.
            engine.getUnsavedWork().getFileWork().run (target.getParentDirectory(),
                                                       [xml, target, tell, post = engine.getMessageThreadPoster()]
                                                       {
                                                           // Runs off the message thread, so the alert is
                                                           // posted back to it. A successful write says
                                                           // nothing.
                                                           if (! writeXmlFileSafely (*xml, target))
                                                               post (tell);
                                                       });
        });
}

void PosturePanelComponent::loadFromFile()
{
    FileChooserSpec spec;
    spec.title = loadTitle;
    spec.initialLocation = postureFileFolder();
    spec.wildcard = "*.postures";

    const SafePointer<PosturePanelComponent> self (this);

    FileChoosers::of (engine).choose (
        spec,
        [self] (const juce::File& chosen)
        {
            if (self == nullptr || chosen == juce::File())
                return;

            // Read on its folder's worker; what it holds is taken by the panel as it is
            // once read, unless it has gone.
            readOutsideFile (self->engine, chosen, FileSystemReads::maxFileBytes,
                             [self, chosen] (OutsideFileRead& read)
                             {
                                 // Tested a second time, as the panel may have been deleted while
                                 // the file was being read.
                                 if (self == nullptr)
                                     return;

                                 if (const auto result = self->loadPostureFile (chosen, read.read); result.failed())
                                     showPostureFileAlert (self->engine.getAlerts(), loadTitle,
                                                           result.getErrorMessage());
                             });
        });
}

juce::Result PosturePanelComponent::loadPostureFile (const juce::File& file, const FileSystemReads::WholeFile& read)
{
    juce::ValueTree data;
    // Starts as the reader's reason. If the file was read, the parser is given it to fill in
    // instead, so the message names the step that failed.
    juce::String why = read.refusal;

    if (! read.wasRead() || ! loadValueTreeFromXmlBytes (read.bytes.getData(), read.bytes.getSize(), file, data, &why))
        return juce::Result::fail (unreadableFileMessage + ". " + describeNotOpened (file.getFullPathName(), why));
    const auto deviceType = getDeviceType();

    // A file is taken only for the kind of device it was trained for: another
    // kind's features mean something else.
    if (! data.hasType (IDs::PostureFile::POSTURECLASSIFIERDATA) ||
        ! data.hasProperty (IDs::PostureFile::postureData) || ! data.hasProperty (IDs::PostureFile::device) ||
        deviceType.isEmpty() || data[IDs::PostureFile::device].toString() != deviceType)
        return juce::Result::fail (wrongDataMessage);

    // Checked before anything changes: a damaged set would otherwise discard the model.
    const auto trainingSet = data[IDs::PostureFile::postureData].toString();

    if (classifier.checkTrainingSetText (trainingSet).failed())
        return juce::Result::fail (wrongDataMessage);

    if (const auto loaded = classifier.loadTrainingSetFromBase64 (trainingSet); loaded.failed())
        return juce::Result::fail (wrongDataMessage);

    // The device type was found not to be empty above, so the owner exists.
    auto* owner = classifier.getOwner();

    // Stops at the shorter of the two: a file with 5 names fills 3 postures with its first 3, and
    // one with 2 names leaves the rest as they were.
    for (int i = 0; i < data.getNumChildren() && i < numPostures; ++i)
    {
        const auto child = data.getChild (i);

        // Assigning to the returned Value sets the name it refers to, and the name labels are
        // bound to those names. A child without a name keeps the current one.
        if (child.hasProperty (IDs::PostureFile::name))
            owner->getPostureNameValue (classifier, i) = child[IDs::PostureFile::name];
    }

    updateSaveButton();
    updateAllExampleCounts();
    return juce::Result::ok();
}

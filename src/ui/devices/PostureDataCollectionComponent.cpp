/*
 * Leads a user through a sequence of hand postures, records the client's current values at each
 * capture and writes the result as a text file. The count of captures is also the position in the
 * sequence, and it grows and shrinks together with the list of examples. When it reaches the
 * sequence's length, the save button takes the place of capture and undo. Saving runs in steps
 * that each start the next: a name prompt, a file chooser, a write on a worker, and a message if
 * that write fails.
 */
#include "ui/devices/PostureDataCollectionComponent.h"

#include "core/Alerts.h"
#include "core/Clock.h"
#include "core/Engine.h"
#include "core/SafeFileWrite.h"
#include "core/UnsavedWork.h"
#include "ui/FileChoosers.h"

namespace
{
constexpr int numStandardPostures = 12;

// The position in this table is the posture number used in capture sequences and written to the
// file, so reordering the names would change what the numbers in saved files refer to.
const char* const postureNames[numStandardPostures] = {
    "Fist",
    "Open Hand",
    "Puppet Hand",
    "One Finger Point",
    "Two Finger Point",
    "Three Finger Point",
    "Index Finger Pinch",
    "Middle Finger Pinch",
    "Ring Finger Pinch",
    "Pinkie",
    "Phone Home",
    "Secret Thumb",
};
} // namespace

juce::Array<int> PostureDataCollectionComponent::getDefaultCaptureSequence()
{
    // Round after round rather than one posture many times in a row, so that
    // each capture is a fresh attempt at the posture.
    juce::Array<int> sequence;

    // Gives 36 steps. Counting from 0, step 14 is posture 2 in the second round.
    for (int round = 0; round < 3; ++round)
        for (int posture = 0; posture < numStandardPostures; ++posture)
            sequence.add (posture);

    return sequence;
}

juce::String PostureDataCollectionComponent::getPostureName (int postureIndex)
{
    // Sequences come from the caller, so an index outside 0 to 11 gets a visible placeholder and
    // does not read past the table.
    if (postureIndex >= 0 && postureIndex < numStandardPostures)
        return postureNames[postureIndex];

    return "POSTURE NAME ERROR!";
}

PostureDataCollectionComponent::PostureDataCollectionComponent (Engine& engineToAsk, DataCollectionClient& clientToRead,
                                                                juce::Array<int> sequence)
    : engine (engineToAsk),
      client (clientToRead),
      captureSequence (std::move (sequence))
{
    addAndMakeVisible (captureButton);
    captureButton.onClick = [this] { capture(); };

    addAndMakeVisible (undoButton);
    undoButton.onClick = [this] { undo(); };

    // Added without being made visible; resized shows it once the sequence is complete.
    addChildComponent (saveButton);
    saveButton.onClick = [this] { save(); };

    addAndMakeVisible (progressBar);

    progressLabel.setJustificationType (juce::Justification::centred);
    progressLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (progressLabel);

    updateProgress();
    // Setting the size triggers resized, which places the children and picks the visible buttons,
    // so it follows their creation.
    setSize (600, 600);
}

PostureDataCollectionComponent::~PostureDataCollectionComponent() = default;

void PostureDataCollectionComponent::capture()
{
    // Read before the count goes up, because the count is the index of the posture now being
    // shown.
    const auto postureIndex = capturedCount < captureSequence.size() ? captureSequence[capturedCount] : 0;
    collectedExamples.push_back ({ client.getDataCollectionValues(), postureIndex });
    ++capturedCount;
    updateProgress();

    if (capturedCount == captureSequence.size())
    {
        progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff32cd32));
        progressBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xffff69b4));
        repaint();
        // The size is unchanged; this call is for the switch of buttons, which hides capture and
        // undo and shows save.
        resized();
    }
    else
    {
        repaint();
    }
}

void PostureDataCollectionComponent::undo()
{
    // With nothing captured there is no example to remove, and the count must not go below 0.
    if (capturedCount < 1)
        return;

    --capturedCount;
    updateProgress();
    collectedExamples.pop_back();
    repaint();
}

void PostureDataCollectionComponent::updateProgress()
{
    const auto steps = captureSequence.size();
    // With 9 of 36 steps done the share is 0.25 and the label reads 25.00%. An empty sequence
    // counts as fully done, which also avoids dividing by zero.
    const auto share = steps > 0 ? (float) capturedCount / (float) steps : 1.0f;
    progress = share;

    progressLabel.setText (juce::String (capturedCount) + " out of " + juce::String (steps) + " postures captured  (" +
                               juce::String (100.0f * share, 2) + "%)",
                           juce::dontSendNotification);
}

//==============================================================================
void PostureDataCollectionComponent::save()
{
    AlertSpec question;
    question.title = "Hi";
    question.message = "Please Enter Your Name";
    question.textFields = { { "Name", {} } };
    question.buttons = { { "Ok", 1 } };

    // The prompt may be answered after this component has been deleted; the pointer is then null
    // and the answer is dropped.
    const SafePointer<PostureDataCollectionComponent> self (this);

    engine.getAlerts().showWithTextFields (question,
                                           [self] (int result, const juce::StringArray& texts)
                                           {
                                               // A result other than Ok does not stop the save: it
                                               // goes on to the file chooser with an empty name.
                                               if (self != nullptr)
                                                   self->askForFile (result == 1 ? texts[0] : juce::String());
                                           });
}

void PostureDataCollectionComponent::askForFile (const juce::String& userName)
{
    FileChooserSpec spec;
    spec.title = "Please choose where to save your file";
    spec.initialLocation = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    spec.wildcard = "*.txt";
    spec.saving = true;
    spec.warnAboutOverwriting = true;

    const SafePointer<PostureDataCollectionComponent> self (this);

    FileChoosers::of (engine).choose (
        spec,
        [self, userName] (const juce::File& file)
        {
            // An empty file means that the chooser was cancelled, and nothing is written.
            if (self == nullptr || file == juce::File())
                return;

            // Written by the chosen folder's worker, replacing the file only once the new one is whole: a place on a
            // disk that does not answer holds up no window, and a failed write leaves a chosen file as it was.
            auto& engine = self->engine;
            // The text is built here, before the job is handed over, so the worker has its own
            // copy and does not touch the component. The job captures the engine and not the
            // component, so a failure can still be reported after this window has closed.
            engine.getUnsavedWork().getFileWork().run (
                file.getParentDirectory(),
                [&engine, file, text = self->textFor (userName).toStdString(), post = engine.getMessageThreadPoster()]
                {
                    // The write happens while this capture list is evaluated, so it runs on the
                    // worker before anything is posted. The posted function only carries the
                    // result back to the message thread, where the alert is shown.
                    post (
                        [&engine, file, written = writeFileSafely (text.data(), text.size(), file)]
                        {
                            if (written.failed())
                                engine.getAlerts().show (
                                    { "Posture Data Not Saved",
                                      "The posture data could not be written to " + file.getFullPathName() + ": " +
                                          written.getErrorMessage() + ". Please choose another place to save it.",
                                      AlertSpec::Icon::warning,
                                      { { "OK", 0 } } },
                                    {});
                        });
                });
        });
}

// The first line holds the user's name and the time; each further line is one example with its
// posture number, posture name and values, as in "0,Fist," followed by the numbers.
juce::String PostureDataCollectionComponent::textFor (const juce::String& userName) const
{
    const auto now = juce::Time (engine.getClock().currentTimeMillis());
    juce::String text = userName + "," + now.toString (true, true, true, false) + "\n";

    // One pass per posture groups the rows by posture, while the captures were made in rounds.
    // With the default sequence, steps 0, 12 and 24 become the first three rows, in the order they
    // were captured.
    for (int posture = 0; posture < numStandardPostures; ++posture)
    {
        for (auto& example : collectedExamples)
        {
            if (example.postureIndex != posture)
                continue;

            juce::StringArray fields { juce::String (posture), getPostureName (posture) };

            for (auto v : example.values)
                fields.add (juce::String ((double) v));

            text << fields.joinIntoString (",") << "\n";
        }
    }

    return text;
}

//==============================================================================
void PostureDataCollectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff555555));
    g.setColour (juce::Colours::white);

    // After the last capture there is no next posture to name, so the drawing ends here.
    if (isComplete())
    {
        g.drawText ("Done!", getLocalBounds().reduced (100), juce::Justification::centred, false);
        return;
    }

    // In place of a picture of the posture to make, its name.
    const juce::Rectangle<int> picture ((getWidth() - 400) / 2, 50, 400, 400);
    g.setFont (24.0f);
    g.drawText (getPostureName (captureSequence[capturedCount]), picture, juce::Justification::centred, true);
}

// Everything is placed from the bottom edge: at 600 × 600 the buttons are at y 540, the label at
// 500 and the bar at 460. Capture and save can share one rectangle because only one of them is
// visible at a time.
void PostureDataCollectionComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto complete = isComplete();
    const juce::Rectangle<int> mainButton ((w - 150) / 2, h - 60, 150, 30);

    captureButton.setVisible (! complete);
    undoButton.setVisible (! complete);
    saveButton.setVisible (complete);

    captureButton.setBounds (mainButton);
    saveButton.setBounds (mainButton);
    undoButton.setBounds (30, h - 60, 60, 30);
    progressLabel.setBounds (30, h - 100, juce::jmax (0, w - 60), 30);
    progressBar.setBounds (30, h - 140, juce::jmax (0, w - 60), 30);
}

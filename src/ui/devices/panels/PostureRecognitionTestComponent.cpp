/*
 * Runs a posture test as one page with three states: the intro, the run and the results.
 * setTestState switches between them, showing the controls of the new state and laying the page
 * out again. Entering the intro shuffles the targets; during the run postureRecognised keeps the
 * latest posture and storeResult compares it with the target at the current step. The last store
 * computes the score and the log before it moves to the results, which display both as they were
 * left. Saving goes through a chooser and a worker, so its callbacks hold the page by a
 * SafePointer and check it before use.
 */
#include "ui/devices/panels/PostureRecognitionTestComponent.h"

#include "core/Alerts.h"
#include "core/Clock.h"
#include "core/Engine.h"
#include "core/SafeFileWrite.h"
#include "core/UnsavedWork.h"
#include "devices/PostureClassifier.h"
#include "ui/FileChoosers.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace
{
// Each round holds every posture once, so a test of 3 postures asks for 90 stores.
constexpr int roundsPerTest = 30;

juce::String twoDigits (int value) { return juce::String (value).paddedLeft ('0', 2); }

juce::String amOrPm (const juce::Time& t) { return t.isAfternoon() ? "pm" : "am"; }

// "11 Dec 2026 3:07pm", in local time.
juce::String formatLogDateTime (juce::int64 millis)
{
    // The hour is on the twelve-hour clock and is not padded, while the minutes are: five past
    // midnight gives "12:05am", since hour 0 reads as 12.
    const juce::Time t (millis);
    return juce::String (t.getDayOfMonth()) + " " + juce::Time::getMonthName (t.getMonth(), true) + " " +
           juce::String (t.getYear()) + " " + juce::String (t.getHoursInAmPmFormat()) + ":" +
           twoDigits (t.getMinutes()) + amOrPm (t);
}

// "3:07:09pm", in local time.
juce::String formatLogTimeOfDay (juce::int64 millis)
{
    const juce::Time t (millis);
    return juce::String (t.getHoursInAmPmFormat()) + ":" + twoDigits (t.getMinutes()) + ":" +
           twoDigits (t.getSeconds()) + amOrPm (t);
}

juce::String twoDecimals (double value) { return juce::String (value, 2); }
} // namespace

PostureRecognitionTestComponent::PostureRecognitionTestComponent (Engine& engineToAsk,
                                                                  PostureClassifier& classifierToTest,
                                                                  int numPosturesToTest, SeedSource seedSource)
    : engine (engineToAsk),
      classifier (classifierToTest),
      numPostures (numPosturesToTest),
      seeds (std::move (seedSource)),
      total (numPosturesToTest * roundsPerTest)
{
    // This has to come before setTestState (intro) below, which shuffles at once and would call an
    // empty function.
    if (! seeds)
        seeds = [] { return (std::uint32_t) std::random_device {}(); };

    targetLabel.setName ("Target Posture");
    progressLabel.setName ("Progress");
    scoreLabel.setName ("Score");

    // A placeholder: entering the intro below replaces it with the first target, unless there are
    // no postures to test.
    targetLabel.setText ("Fist", juce::dontSendNotification);
    targetLabel.setFont (juce::Font (28.0f, juce::Font::bold));
    targetLabel.setJustificationType (juce::Justification::centred);

    progressLabel.setText ("---", juce::dontSendNotification);
    progressLabel.setJustificationType (juce::Justification::centred);

    scoreLabel.setFont (juce::Font (28.0f, juce::Font::bold));
    scoreLabel.setJustificationType (juce::Justification::centred);

    instructions.setFont (juce::Font (12.0f));
    instructions.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    instructions.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    instructions.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    instructions.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    instructions.setJustification (juce::Justification::centred);
    instructions.setMultiLine (true);
    instructions.setReadOnly (true);
    instructions.setText ("When you click 'Begin', you will be given a sequence of postures to make. Make the posture "
                          "with your glove and click 'Store' or press spacebar.",
                          false);

    // Added without being made visible, as setTestState decides what each state shows.
    for (auto* child :
         std::initializer_list<juce::Component*> { &targetLabel, &progressLabel, &scoreLabel, &instructions,
                                                   &storeButton, &exitButton, &beginButton, &saveButton })
        addChildComponent (child);

    // The page keeps the keyboard focus, so that the space bar always stores.
    for (auto* button : { &storeButton, &exitButton, &beginButton, &saveButton })
        button->setWantsKeyboardFocus (false);

    storeButton.onClick = [this] { storeResult(); };
    // Begin does not shuffle again: the run uses the sequence made when the intro was entered.
    beginButton.onClick = [this] { setTestState (running); };
    saveButton.onClick = [this] { saveLogFile(); };
    exitButton.onClick = [this]
    {
        if (onExit)
            onExit();
    };

    setWantsKeyboardFocus (true);
    setTestState (intro);
}

PostureRecognitionTestComponent::~PostureRecognitionTestComponent() = default;

void PostureRecognitionTestComponent::setOnExit (std::function<void()> action) { onExit = std::move (action); }

void PostureRecognitionTestComponent::postureRecognised (int posture)
{
    // Kept in every state, so a posture already held when the test begins counts for the first
    // store, even if no new one arrives.
    lastPosture = posture;

    // The log lists only what was recognised between Begin and the last store.
    if (state == running)
        recognitions.push_back ({ posture, engine.getClock().currentTimeMillis() });
}

//==============================================================================
void PostureRecognitionTestComponent::setTestState (int newState)
{
    // Set first, because the visibility, the branches below and resized() all read it.
    state = newState;

    instructions.setVisible (state == intro);
    beginButton.setVisible (state == intro);
    targetLabel.setVisible (state == running);
    progressLabel.setVisible (state == running);
    storeButton.setVisible (state == running);
    scoreLabel.setVisible (state == results);
    saveButton.setVisible (state == results);

    // Shown on the results page too: the results can be left without saving them.
    exitButton.setVisible (true);

    if (state == intro || state == running)
    {
        // The sequence must exist and step must be back at 0 before showCurrentTarget, which reads
        // the target at that step.
        if (state == intro)
            generateSequence();

        step = 0;
        correct = 0;
        showCurrentTarget();

        if (state == running)
        {
            // Taken here, not when the page is laid out, so that resizing during a test keeps it.
            startTime = engine.getClock().currentTimeMillis();
            updateProgress();

            if (isShowing())
                grabKeyboardFocus();
        }

        // The results branch leaves these alone, so the log built by the last store is still there
        // to be saved.
        log.clear();
        errors.clear();
        recognitions.clear();
    }
    else if (state == results)
    {
        // Reads the score, so storeResult has to set it before it enters this state.
        scoreLabel.setText (twoDecimals ((double) score) + "%", juce::dontSendNotification);
    }

    // The bounds depend on the state as well as on the size, so a change of state needs a new
    // layout even though the size is the same.
    resized();
}

// Builds the whole order in advance, one shuffled block of all postures per round. Every posture
// is thus asked for equally often, which drawing each target at random would not ensure.
void PostureRecognitionTestComponent::generateSequence()
{
    sequence.clear();
    sequence.reserve ((size_t) juce::jmax (0, total));

    std::vector<int> block ((size_t) juce::jmax (0, numPostures));

    for (int round = 0; round < roundsPerTest; ++round)
    {
        // Shuffles until the block does not start with the posture that ended the previous one, so
        // that no target is asked for twice running. With 3 postures and a previous block ending
        // in 2, the order 2, 0, 1 is dropped and 0, 2, 1 is kept. Each try starts from the sorted
        // block and takes a new seed, so the order depends on that seed alone.
        for (;;)
        {
            std::iota (block.begin(), block.end(), 0);
            std::mt19937 random (seeds());
            std::shuffle (block.begin(), block.end(), random);

            // With a single posture a repeat cannot be avoided.
            if (sequence.empty() || block.size() < 2 || sequence.back() != block.front())
                break;
        }

        sequence.insert (sequence.end(), block.begin(), block.end());
    }
}

void PostureRecognitionTestComponent::showCurrentTarget()
{
    if (juce::isPositiveAndBelow (step, (int) sequence.size()))
        targetLabel.setText (getPostureName (sequence[(size_t) step]), juce::dontSendNotification);
}

void PostureRecognitionTestComponent::updateProgress()
{
    progressLabel.setText (juce::String (step) + " / " + juce::String (total), juce::dontSendNotification);
}

// Scores one store and moves to the next target, or finishes the test after the last one. The
// Store button and the space bar both end up here.
void PostureRecognitionTestComponent::storeResult()
{
    // On the results page step equals total, so the space bar does nothing there; a test without
    // postures has nothing to store either.
    if (step >= total || ! juce::isPositiveAndBelow (step, (int) sequence.size()))
        return;

    // The initial -1 turns into a very large unsigned number, so a test that has received no
    // posture yet ends here instead of being scored.
    if ((unsigned int) lastPosture >= (unsigned int) total)
    {
        engine.getAlerts().show ({ "No Postures Received",
                                   "You are storing posture data but we are not receiving anything, please check your "
                                   "glove is recognising postures and try again.",
                                   AlertSpec::Icon::none,
                                   { { "OK", 0 } } },
                                 {});
        // Leaves the test without counting this store: neither the step nor the errors change.
        exitAsynchronously();
        return;
    }

    const auto target = sequence[(size_t) step];

    // Misses are counted per pair of target and recognised posture. A new key starts at 0, so
    // three equal mistakes become one log line ending in "(3)".
    if (target == lastPosture)
        ++correct;
    else
        ++errors[getPostureName (target) + " recognised as " + getPostureName (lastPosture)];

    ++step;

    if (step < total)
    {
        showCurrentTarget();
        updateProgress();
        return;
    }

    // Read once, so that the end time and the duration in the log agree.
    const auto now = engine.getClock().currentTimeMillis();
    // The order matters: buildLog prints the score, and setTestState shows it. The casts avoid an
    // integer division, in which 81 of 90 would give 0 instead of 90%.
    score = (float) correct / (float) total * 100.0f;
    log = buildLog (now);
    setTestState (results);
}

// Composes the log from the state of the finished run and puts its digest in front. For example,
// 90000 ms are 1.5 minutes, and 45 recognitions in that time give 30.00 changes a minute.
juce::String PostureRecognitionTestComponent::buildLog (juce::int64 now) const
{
    const auto minutes = (double) (now - startTime) * 0.001 / 60.0;

    // A test that took no measurable time has no rate rather than an infinite one.
    const auto changesPerMinute = minutes > 0.0 ? (double) recognitions.size() / minutes : 0.0;

    juce::String body;
    body << "-------\n"
         << "START TIME: " << formatLogDateTime (startTime) << "\n"
         << "END TIME: " << formatLogDateTime (now) << "\n"
         << "DURATION: " << twoDecimals (minutes) << " minutes\n\n"
         << "SCORE: " << twoDecimals ((double) score) << "%\n"
         << correct << " correct from " << total << " tests\n\n"
         << "POSTURE CHANGES PER MINUTE: " << twoDecimals (changesPerMinute) << "\n\n"
         << "\n-*- POSTURE RECOGNITION ERRORS -*-\n\n";

    // The map is ordered by its text keys, so the errors are listed by name, not by count or by
    // time.
    for (const auto& [key, count] : errors)
        body << key << " (" << count << ")\n";

    body << "\n-*- ALL POSTURES RECOGNISED DURING TEST -*-\n\n";

    for (const auto& r : recognitions)
        body << formatLogTimeOfDay (r.time) << " - " << getPostureName (r.posture) << "\n";

    body << "--END--";

    // The size includes the terminating null, which is left out of the digest. The digest covers
    // the body with bare line feeds, before withCrlfLineEnds, and not the blank line that follows
    // the digest itself.
    const auto utf8 = body.toUTF8();
    const juce::SHA256 digest (utf8.getAddress(), utf8.sizeInBytes() - 1);
    return digest.toHexString() + "\n\n" + body;
}

juce::String PostureRecognitionTestComponent::withCrlfLineEnds (const juce::String& text)
{
    juce::String result;
    // Room for one added carriage return per eight characters; this is a reserve, not a limit, and
    // the string grows if there are more.
    result.preallocateBytes (text.getNumBytesAsUTF8() + (size_t) text.length() / 8 + 16);

    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Compares with the previous character of the source, so existing pairs stay as they are:
        // "a\nb\r\n" becomes "a\r\nb\r\n".
        if (c == '\n' && previous != '\r')
            result << '\r';

        result << juce::String::charToString (c);
        previous = c;
    }

    return result;
}

// Works in three stages: the chooser's answer, the write on a worker, and the outcome posted back
// to the message thread. The page can be deleted between them, so each use of it follows a check
// for null.
void PostureRecognitionTestComponent::saveLogFile()
{
    FileChooserSpec spec;
    spec.title = "Save Test Log File";
    spec.initialLocation = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    spec.wildcard = "*.txt";
    spec.saving = true;
    spec.warnAboutOverwriting = true;

    const SafePointer<PostureRecognitionTestComponent> self (this);

    FileChoosers::of (engine).choose (
        spec,
        [self, spec] (const juce::File& chosen)
        {
            // Cancelling keeps the results on screen, to be saved or left.
            if (self == nullptr || chosen == juce::File())
                return;

            const auto target = spec.withExpectedExtension (chosen);
            // A copy of the text goes to the worker, which therefore does not read the page's log
            // while the page may change or disappear.
            const auto text = withCrlfLineEnds (self->log).toStdString();

            // Written by the chosen folder's worker: a place on a disk that does not answer holds up no window. The
            // answer finds the window as it is then, or gone.
            self->engine.getUnsavedWork().getFileWork().run (
                target.getParentDirectory(),
                [self, target, text, post = self->engine.getMessageThreadPoster()]
                {
                    // The write happens while the captures of the inner lambda are being set up,
                    // hence on the worker; just the body of that lambda runs where it is posted.
                    post (
                        [self, target, written = writeFileSafely (text.data(), text.size(), target)]
                        {
                            if (self == nullptr)
                                return;

                            // After a failure the page stays on the results with its log intact,
                            // so saving can be tried again.
                            if (written.failed())
                                return self->engine.getAlerts().show (
                                    { "Save Test Log File",
                                      "The test results could not be written to " + target.getFullPathName() + ": " +
                                          written.getErrorMessage() + ". Please choose another place to save them.",
                                      AlertSpec::Icon::none,
                                      { { "OK", 0 } } },
                                    {});

                            self->exitAsynchronously();
                        });
                });
        });
}

// A triggered click is delivered as a later message, so the exit action runs after the calling
// method has returned and may then delete this page.
void PostureRecognitionTestComponent::exitAsynchronously() { exitButton.triggerClick(); }

juce::String PostureRecognitionTestComponent::getPostureName (int posture) const
{
    // A classifier without an owner gives empty names, and the test goes on with them.
    if (auto* owner = classifier.getOwner())
        return owner->getPostureNameValue (classifier, posture).toString();

    return {};
}

//==============================================================================
bool PostureRecognitionTestComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // A space with Shift, Ctrl or Alt is not taken, and returning false lets the key travel on to
    // the parent components.
    if (! isVisible() || key.getKeyCode() != juce::KeyPress::spaceKey || mods.isShiftDown() || mods.isCtrlDown() ||
        mods.isAltDown())
        return false;

    storeResult();
    return true;
}

void PostureRecognitionTestComponent::resized()
{
    auto area = getLocalBounds().reduced (20);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    auto bottom = area.removeFromBottom (juce::jmin (20, area.getHeight()));
    auto body = area;

    // Both helpers give what is left when the strip is too narrow, so the button placed first
    // keeps its width. A strip 150 wide gives Begin its 100 and Exit Test the other 50.
    const auto takeRight = [&bottom] (int width)
    { return bottom.removeFromRight (juce::jmin (width, bottom.getWidth())); };
    const auto takeLeft = [&bottom] (int width)
    { return bottom.removeFromLeft (juce::jmin (width, bottom.getWidth())); };

    if (state == intro)
    {
        instructions.setBounds (body);
        beginButton.setBounds (takeRight (100));
        exitButton.setBounds (takeLeft (100));
    }
    else if (state == running)
    {
        progressLabel.setBounds (body.removeFromTop (juce::jmin (20, body.getHeight())));
        targetLabel.setBounds (body);
        storeButton.setBounds (takeRight (100));
        exitButton.setBounds (takeLeft (100));
    }
    else if (state == results)
    {
        // "Exit Test" stays on this page, so "Save Results File" moves to the right end, beside it.
        scoreLabel.setBounds (body);
        exitButton.setBounds (takeLeft (100));
        saveButton.setBounds (takeRight (140));
    }
}

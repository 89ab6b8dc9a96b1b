/*
 * Tests the posture classifier that sits between sensor frames and a pattern classifier. Frames go
 * in through setFeatures(), and classifyCurrentFeatures() answers with a posture index, -1 when
 * the posture is lost, or -2 when there is nothing new to report. The first fixture covers
 * recording, training, undoing and loading the training set as text, along with the callbacks and
 * the text stored in the owner's tree. The second replaces the pattern classifier by one whose
 * training blocks on an event, to check what frames get on one thread while another trains. Most
 * expectations come in pairs of frames, because a posture is reported once two frames in a row
 * agree.
 */
#include "devices/SVMPatternClassifier.h"
#include "support/SyntheticPostures.h"
#include "support/TestPostureOwner.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace
{
/** Counts the classifier's callbacks. */
struct CallbackCounts
{
    // The callbacks capture this object, so it must stay alive and in place while the classifier
    // can still call them. Making another one for the same classifier replaces the callbacks and
    // starts again from zero.
    explicit CallbackCounts (PostureClassifier& c)
    {
        c.onTrained = [this] { ++trained; };
        c.onModelCleared = [this] { ++modelCleared; };
        c.onExamplesCleared = [this] { ++examplesCleared; };
        c.onLastExampleRemoved = [this] { ++lastExampleRemoved; };
        c.onExampleAdded = [this] { ++exampleAdded; };
    }

    int trained = 0, modelCleared = 0, examplesCleared = 0, lastExampleRemoved = 0, exampleAdded = 0;
};

class PostureClassifierTest : public ::testing::Test
{
protected:
    /** Records `count` examples of each posture. */
    void record (std::initializer_list<int> postureIndices, int count = 3)
    {
        for (int p : postureIndices)
        {
            for (int i = 0; i < count; ++i)
            {
                // addExampleOfPosture() records the features set last, so they have to be set
                // before it.
                classifier.setFeatures (postures.example (p));
                classifier.addExampleOfPosture (p);
            }
        }
    }

    /** One frame at the centre of a posture's examples. */
    int frameOf (int posture)
    {
        // This is a single frame, so a test that wants a posture reported after a change has to
        // call it twice.
        classifier.setFeatures (postures.centre (posture));
        return classifier.classifyCurrentFeatures();
    }

    SyntheticPostures postures { 13 };
    // The classifier is given a pointer to the owner, so the owner is declared first: it is built
    // before the classifier and destroyed after it.
    TestPostureOwner owner;
    PostureClassifier classifier { 8, &owner };
};
} // namespace

TEST_F (PostureClassifierTest, UntrainedClassifierReportsNothingNew)
{
    EXPECT_FALSE (classifier.isTrained());
    // The last posture starts as -1, so a classifier without a model has no change to report and
    // answers -2 from the first frame on.
    EXPECT_EQ (frameOf (0), -2);
    EXPECT_EQ (frameOf (0), -2);
    EXPECT_EQ (classifier.getLastPosture(), -1);
}

TEST_F (PostureClassifierTest, PostureIsReportedWhenTwoFramesInARowAgree)
{
    record ({ 2, 3, 4, 5, 12 });
    classifier.train();
    ASSERT_TRUE (classifier.isTrained());

    struct Step
    {
        int posture;
        int expected;
    };

    // A frame that disagrees with the one before counts as no posture, and the result is reported
    // if it differs from the last report. After 3 is reported, the first 5 gives -1, the second 5
    // and the third -2. In 2, 4, 2, 4 the first frame gives -1, and the others -2 because "no
    // posture" has already been reported.
    const Step steps[] = {
        { 3, -2 },  { 3, 3 },   { 5, -1 },  { 5, 5 },  { 5, -2 },            // agreement, change, hold
        { 3, -1 },  { 3, 3 },   { 2, -1 },  { 4, -2 }, { 2, -2 }, { 4, -2 }, // alternating never settles
        { 12, -2 }, { 12, -2 }, { 12, -2 },                                  // 12 is no posture index
        { 4, -2 },  { 4, 4 },
    };

    // State carries over from frame to frame, so the steps depend on their order; the index in the
    // trace tells equal steps apart.
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE ("frame " + std::to_string (i));
        EXPECT_EQ (frameOf (steps[i].posture), steps[i].expected);
    }

    EXPECT_EQ (classifier.getLastPosture(), 4);
}

TEST_F (PostureClassifierTest, ReportedPostureFallsBackToNoneOnceWhenTheModelGoes)
{
    record ({ 1, 2 });
    classifier.train();
    frameOf (1);
    ASSERT_EQ (frameOf (1), 1);

    classifier.clearTrainedModel();
    // Without a model the frame classifies as -1. That differs from the reported 1, so it is
    // passed on once, and the next frame has nothing new.
    EXPECT_EQ (frameOf (1), -1);
    EXPECT_EQ (frameOf (1), -2);
}

TEST_F (PostureClassifierTest, TrainingMarksExamplesStoresTheSetAndTellsThePanel)
{
    CallbackCounts calls (classifier);
    record ({ 0, 1 }, 2);
    EXPECT_EQ (calls.exampleAdded, 4);
    EXPECT_EQ (classifier.getNumNewExamples(), 4);
    EXPECT_EQ (classifier.getNumExamplesOfPosture (1), 2);

    classifier.train();
    EXPECT_TRUE (classifier.isTrained());
    // train() clears the old model first and reports it, even on this first run when there was
    // none.
    EXPECT_EQ (calls.modelCleared, 1);
    EXPECT_EQ (calls.trained, 1);
    EXPECT_EQ (classifier.getNumNewExamples(), 0);
    EXPECT_EQ (owner.getStoredText(), classifier.getTrainingSetAsBase64());
    // JUCE's base64 text starts with the byte count and a full stop. Four examples of 36 bytes
    // after the 17-byte header make 161.
    EXPECT_TRUE (owner.getStoredText().startsWith ("161.")); // 17 + 36 * 4 bytes

    record ({ 1 }, 1);
    EXPECT_EQ (classifier.getNumNewExamples(), 1);
    EXPECT_TRUE (classifier.isTrained()); // recording does not retrain
}

TEST_F (PostureClassifierTest, TrainingWithoutExamplesOnlyClearsTheModel)
{
    // A marker in place of a stored set: it would be overwritten if training without examples
    // stored anything.
    owner.tree.setProperty (IDs::PostureTrainingSet, "old", nullptr);
    CallbackCounts calls (classifier);

    classifier.train();
    EXPECT_EQ (calls.modelCleared, 1);
    EXPECT_EQ (calls.trained, 0);
    EXPECT_FALSE (classifier.isTrained());
    EXPECT_EQ (owner.getStoredText(), "old");
}

TEST_F (PostureClassifierTest, RemovingEveryExampleOfThePostureLeftClearsTheModelAndKeepsTheStoredSet)
{
    record ({ 6 });
    classifier.train();
    const auto stored = owner.getStoredText();

    // Adds three unmarked examples to the three trained ones. Removal takes all six, trained or
    // not, and leaves nothing to retrain on.
    record ({ 6 });
    classifier.removeExamplesOfPosture (6);
    EXPECT_FALSE (classifier.isTrained());
    EXPECT_EQ (classifier.getNumExamplesOfPosture (6), 0);
    EXPECT_EQ (owner.getStoredText(), stored);
}

TEST_F (PostureClassifierTest, RemovingOnePostureRetrainsOnTheRest)
{
    record ({ 0, 1, 2 });
    classifier.train();
    // Removing a posture trains again at once if examples remain, and stores the smaller set: six
    // examples make 17 + 216 = 233 bytes.
    classifier.removeExamplesOfPosture (1);

    EXPECT_TRUE (classifier.isTrained());
    EXPECT_EQ (classifier.getNumExamplesOfPosture (1), 0);
    frameOf (2);
    EXPECT_EQ (frameOf (2), 2);
    EXPECT_TRUE (owner.getStoredText().startsWith (juce::String (17 + 36 * 6) + "."));
}

TEST_F (PostureClassifierTest, UndoingTheOnlyExampleKeepsTheModelButUndoingOneOfManyClearsIt)
{
    CallbackCounts calls (classifier);
    record ({ 0 }, 1);
    classifier.train();

    // This empties the list, and the model and trained flag stay.
    classifier.removeLastExample();
    EXPECT_EQ (calls.lastExampleRemoved, 1);
    EXPECT_EQ (classifier.getNumExamplesOfPosture (0), 0);
    EXPECT_TRUE (classifier.isTrained());

    record ({ 0, 1 }, 1);
    classifier.train();
    // Here one example of posture 0 remains, and the model is cleared without a retraining.
    // Removing a whole posture, by contrast, retrains on what is left.
    classifier.removeLastExample();
    EXPECT_FALSE (classifier.isTrained());
    EXPECT_EQ (classifier.getNumExamplesOfPosture (0), 1);
}

TEST_F (PostureClassifierTest, ClearingOrResettingKeepsTheTrainedFlag)
{
    CallbackCounts calls (classifier);
    record ({ 0, 1 });
    classifier.train();

    classifier.clearAllExamples();
    EXPECT_EQ (calls.examplesCleared, 1);
    EXPECT_EQ (classifier.getNumExamplesOfPosture (0), 0);
    EXPECT_TRUE (classifier.isTrained());
    frameOf (0);
    EXPECT_EQ (frameOf (0), 0); // the model outlives its examples

    classifier.resetClassifier();
    EXPECT_TRUE (classifier.isTrained());
    // The posture reported before the reset is remembered, so losing the model shows as a change
    // to -1 and not as -2.
    EXPECT_EQ (frameOf (1), -1); // a fresh classifier has no model
}

TEST_F (PostureClassifierTest, TrainingSetTextRoundTripsIntoAnotherDevice)
{
    record ({ 0, 1, 2 }, 4);
    classifier.train();
    const auto text = classifier.getTrainingSetAsBase64();

    TestPostureOwner otherOwner;
    PostureClassifier other (8, &otherOwner);
    CallbackCounts calls (other);
    // Loading also trains: it sets the trained flag, calls onTrained, marks the examples and
    // stores the text in the new owner's tree.
    ASSERT_TRUE (other.loadTrainingSetFromBase64 (text).wasOk());

    EXPECT_TRUE (other.isTrained());
    EXPECT_EQ (calls.trained, 1);
    EXPECT_EQ (other.getNumNewExamples(), 0);
    EXPECT_EQ (other.getNumExamplesOfPosture (2), 4);
    EXPECT_EQ (other.getTrainingSetAsBase64(), text);
    EXPECT_EQ (otherOwner.getStoredText(), text);

    other.setFeatures (postures.centre (1));
    other.classifyCurrentFeatures();
    EXPECT_EQ (other.classifyCurrentFeatures(), 1);
}

TEST_F (PostureClassifierTest, UnreadableOrDamagedTextChangesNothingButReportsWhy)
{
    record ({ 0, 1 }, 2);
    classifier.train();
    const auto good = classifier.getTrainingSetAsBase64();
    // Everything after the full stop is the encoded data. Keeping it and replacing the count in
    // front gives text whose two halves disagree.
    const auto dot = good.indexOfChar ('.');

    struct Case
    {
        const char* what;
        juce::String text;
    };

    const Case cases[] = {
        { "count larger than the characters", "99999999." + good.substring (dot + 1) },
        { "negative count", "-1." + good.substring (dot + 1) },
        { "count of a block past 4 GB", "99999999999999999999.abc" },
        { "text cut short", good.dropLastCharacters (10) },
        { "block of another device",
          []
          {
              TestPostureOwner o;
              // This block is well formed in itself. It fails because it describes 16 features
              // where the fixture's classifier takes 8.
              PostureClassifier sixteen (16, &o);
              sixteen.addExampleOfPosture (0);
              return sixteen.getTrainingSetAsBase64();
          }() },
        { "huge example count",
          []
          {
              juce::MemoryBlock b;
              // A version length of 0 puts the example count and the feature count right behind
              // it, so these 12 bytes announce 0x7fffffff examples and hold none.
              const juce::int32 header[] = { 0, 0x7fffffff, 8 };
              b.append (header, sizeof (header));
              return b.toBase64Encoding();
          }() },
        { "empty block", "0." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Made anew for each case, so that the counts start at zero.
        CallbackCounts calls (classifier);
        // The check runs before the load on the same state and must give the same message, so a
        // caller can learn the outcome in advance.
        const auto check = classifier.checkTrainingSetText (c.text);
        const auto result = classifier.loadTrainingSetFromBase64 (c.text);

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (check.getErrorMessage(), result.getErrorMessage()) << "the check tells beforehand";
        EXPECT_TRUE (result.getErrorMessage().startsWith ("The posture training data"));
        EXPECT_TRUE (classifier.isTrained());
        // The text is refused before training begins, since train() would have cleared the model
        // first.
        EXPECT_EQ (calls.modelCleared, 0);
        EXPECT_EQ (classifier.getTrainingSetAsBase64(), good);
        EXPECT_EQ (owner.getStoredText(), good);
    }
}

TEST_F (PostureClassifierTest, TextWithoutAFullStopClearsTheModelAndKeepsTheExamples)
{
    record ({ 0, 1 }, 2);
    classifier.train();
    const auto good = classifier.getTrainingSetAsBase64();

    // Empty text counts as nothing to load: it succeeds and leaves the model and the examples as
    // they were.
    EXPECT_TRUE (classifier.loadTrainingSetFromBase64 ("").wasOk());
    EXPECT_TRUE (classifier.isTrained());

    // Checking first changes nothing, so that a caller can refuse such text whole.
    EXPECT_TRUE (classifier.checkTrainingSetText ("").wasOk());
    EXPECT_TRUE (classifier.checkTrainingSetText (good).wasOk());
    EXPECT_TRUE (classifier.checkTrainingSetText ("not a training set").failed());
    EXPECT_TRUE (classifier.isTrained());

    // Text with no full stop fails like damaged text, but it also costs the model. The examples
    // survive, as the unchanged training set shows.
    EXPECT_TRUE (classifier.loadTrainingSetFromBase64 ("not a training set").failed());
    EXPECT_FALSE (classifier.isTrained());
    EXPECT_EQ (classifier.getTrainingSetAsBase64(), good);
}

TEST_F (PostureClassifierTest, FramesArePaddedOrCutToTheFeatureCount)
{
    TestPostureOwner o;
    PostureClassifier four (4, &o);

    // Two values for four features: the missing ones are stored as zeros. The six values further
    // down lose their last two.
    four.setFeatures ({ 1.0f, 2.0f });
    four.addExampleOfPosture (0);
    four.setFeatures ({ 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f });
    four.addExampleOfPosture (1);

    juce::MemoryBlock block;
    // Decoding the text into a reader with four features shows the vectors exactly as they were
    // stored.
    ASSERT_TRUE (block.fromBase64Encoding (four.getTrainingSetAsBase64()));
    SVMPatternClassifier reader (4, 12);
    ASSERT_TRUE (reader.readTrainingSet (block).wasOk());
    EXPECT_EQ (reader.getExample (0)->features, juce::Array<float> ({ 1.0f, 2.0f, 0.0f, 0.0f }));
    EXPECT_EQ (reader.getExample (1)->features, juce::Array<float> ({ 1.0f, 2.0f, 3.0f, 4.0f }));
}

TEST (PostureClassifierOwner, PostureNamesAreBoundToTheDeviceTree)
{
    TestPostureOwner owner;
    owner.tree.setProperty (IDs::PostureName3, "Puppet Hand", nullptr);

    // Indices count from 0 and property names from 1, so index 2 is bound to PostureName3. Valid
    // indices run from 0 to 8; outside them the property is null and the name empty.
    auto name = owner.getPostureNameValue (2);
    EXPECT_EQ (name.toString(), "Puppet Hand");
    // Assigning to the Value writes through to the tree, so the name is not a detached copy.
    name = "Claw";
    EXPECT_EQ (owner.tree[IDs::PostureName3].toString(), "Claw");

    owner.getPostureNameValue (8) = "Ninth";
    EXPECT_EQ (owner.tree[IDs::PostureName9].toString(), "Ninth");
    EXPECT_TRUE (owner.getPostureNameValue (9).toString().isEmpty());
    EXPECT_TRUE (PostureClassifierOwner::getPostureNameProperty (9).isNull());
    EXPECT_TRUE (PostureClassifierOwner::getPostureNameProperty (-1).isNull());
}

//==============================================================================
namespace
{
/** A pattern classifier whose training waits until the test lets it finish. */
class HeldTraining final : public PatternClassifier
{
public:
    HeldTraining() : PatternClassifier (8, 12) {}

    void reset() override {}
    void clearModel() override { hasModel = false; }
    /** The label of the example recorded last before the training. */
    int classify (const juce::Array<float>&) override { return hasModel ? learnt : -1; }

    void train() override
    {
        // Tells the test that training is under way, then blocks until it is released. The
        // examples are read after the wait.
        started.signal();
        release.wait();
        learnt = examples.isEmpty() ? -1 : examples.getLast()->label;
        hasModel = true;
    }

    std::unique_ptr<PatternClassifier> createUntrainedCopy() const override
    {
        auto copy = std::make_unique<HeldTraining>();
        // The copy takes the examples and no model, so it can be trained while this one goes on
        // classifying.
        copyExamplesInto (*copy);
        return copy;
    }

    void swapModelWith (PatternClassifier& other) override
    {
        // Swaps the model, meaning the flag and the learnt label, and leaves both example lists
        // where they are. The cast throws if the other classifier is of another kind.
        std::swap (hasModel, dynamic_cast<HeldTraining&> (other).hasModel);
        std::swap (learnt, dynamic_cast<HeldTraining&> (other).learnt);
    }

    // Static, so that a test reaches the events whichever instance is being trained, a copy
    // included. Both are manual-reset: a signal given before the wait is not lost, but it lasts
    // until someone resets it.
    static inline juce::WaitableEvent started { true }, release { true };
    bool hasModel = false;
    int learnt = -1;
};
} // namespace

/** A classifier with one recorded example whose training a test starts and holds. */
class HeldTrainingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The events outlive a test: an earlier one left them signalled.
        HeldTraining::started.reset();
        HeldTraining::release.reset();
        classifier.addExampleOfPosture (1);
    }

    // Runs even when a test stopped at a failed assertion. Without it the trainer thread would
    // stay blocked, and destroying a joinable std::thread ends the program.
    void TearDown() override { finishTraining(); }

    void startTraining()
    {
        trainer = std::thread ([this] { classifier.train(); });
        // Returns once the training has really begun, so what the test does next falls inside it.
        ASSERT_TRUE (HeldTraining::started.wait (10000));
    }

    /** Runs a training through at once, on this thread. */
    void trainUnheld()
    {
        // Signalled beforehand, so the wait in train() returns at once. Both events are reset
        // afterwards; otherwise the next startTraining() would not wait for its training, nor
        // would that training be held.
        HeldTraining::release.signal();
        classifier.train();
        HeldTraining::started.reset();
        HeldTraining::release.reset();
    }

    /** Two frames on a thread of their own, as the sensor thread classifies them. */
    std::pair<int, int> twoFramesOnTheSensorThread()
    {
        std::pair<int, int> results;
        std::thread sensor (
            [&]
            {
                results.first = classifier.classifyCurrentFeatures();
                results.second = classifier.classifyCurrentFeatures();
            });
        // The results are read after the join, so the two threads do not touch them at the same
        // time.
        sensor.join();
        return results;
    }

    void finishTraining()
    {
        HeldTraining::release.signal();

        // A second call finds no joinable thread and does nothing, which lets TearDown() follow a
        // test that has already finished its training.
        if (trainer.joinable())
            trainer.join();
    }

    TestPostureOwner owner;
    // The factory ignores the feature count it is given and supplies a new held classifier
    // whenever one is asked for.
    PostureClassifier classifier { 8, &owner, [] (int) { return std::make_unique<HeldTraining>(); } };
    std::thread trainer;
};

TEST_F (HeldTrainingTest, FramesAreClassifiedWhileTrainingRuns)
{
    startTraining();

    // On the sensor thread, during the training run.
    juce::WaitableEvent classified;
    int during = 0;
    std::thread sensor (
        [&]
        {
            during = classifier.classifyCurrentFeatures();
            classified.signal();
        });

    // The wait has a limit, so a frame that blocks behind the training fails the test instead of
    // hanging it. The assertion comes after both joins, because returning early would destroy a
    // running thread.
    const bool classifiedDuringTraining = classified.wait (10000);
    finishTraining();
    sensor.join();

    ASSERT_TRUE (classifiedDuringTraining) << "a frame waited for the training to finish";
    EXPECT_EQ (during, -2);
    EXPECT_TRUE (classifier.isTrained());
    EXPECT_EQ (classifier.getNumNewExamples(), 0);
    classifier.classifyCurrentFeatures();
    EXPECT_EQ (classifier.classifyCurrentFeatures(), 1);
}

TEST_F (HeldTrainingTest, ModelTrainedForAReplacedClassifierIsDropped)
{
    startTraining();
    // Replaces the classifier while its training is held. When the run ends, its result must not
    // be installed, flagged as trained or stored.
    classifier.resetClassifier();
    finishTraining();

    EXPECT_FALSE (classifier.isTrained());
    EXPECT_EQ (owner.numStores, 0);
    classifier.classifyCurrentFeatures();
    EXPECT_EQ (classifier.classifyCurrentFeatures(), -2);
}

TEST_F (HeldTrainingTest, FramesKeepTheModelInUseWhileANewSetTrainsAndTakeTheNewOneOnceItIsIn)
{
    trainUnheld();
    EXPECT_EQ (twoFramesOnTheSensorThread(), std::make_pair (-2, 1));

    // Becomes the last example, so the held training will learn 4, while the model in use still
    // answers 1.
    classifier.addExampleOfPosture (4);
    startTraining();
    EXPECT_FALSE (classifier.isTrained()); // the panel shows the set as not trained yet

    // The old model still answers 1: no change to report, and never "no posture" in between.
    EXPECT_EQ (twoFramesOnTheSensorThread(), std::make_pair (-2, -2));
    EXPECT_EQ (classifier.getLastPosture(), 1);

    finishTraining();
    EXPECT_TRUE (classifier.isTrained());
    // The first frame with the new model says 4 after a frame that said 1, so the two disagree and
    // give -1; the second confirms 4.
    EXPECT_EQ (twoFramesOnTheSensorThread(), std::make_pair (-1, 4));
}

/*
 * Keeps the labelled examples and converts them to and from a binary training set. Reading happens
 * in two stages: checkLayout proves the block's sizes, counts and values and works out where the
 * records lie, and only then are examples built from it. checkTrainingSet runs the first stage
 * alone, so both give the same verdict for the same feature count. The learning itself is left to
 * the derived classes, which reach the examples directly.
 */
#include "devices/PatternClassifier.h"

#include "core/ApplicationVersion.h"

#include <cmath>
#include <cstring>

namespace
{
// Field sizes of the training set.
constexpr juce::int64 intBytes = 4;
constexpr juce::int64 headerIntsBytes = 3 * intBytes; // version length, example count, feature count

juce::int32 readInt (const char* data, juce::int64 offset)
{
    // The version text has no fixed length, so the offset may be unaligned; littleEndianInt copes
    // with that on either byte order.
    return (juce::int32) juce::ByteOrder::littleEndianInt (data + offset);
}

float readFloat (const char* data, juce::int64 offset)
{
    const auto bits = juce::ByteOrder::littleEndianInt (data + offset);
    float value;
    // Copies the bit pattern: a cast would convert the integer's value instead.
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void writeInt (juce::MemoryOutputStream& out, juce::int32 value)
{
    out.writeInt (value); // little-endian
}

juce::String damaged (const juce::String& why) { return "The posture training data is damaged: " + why; }
} // namespace

PatternClassifier::PatternClassifier (int numInputsToUse, int numClassesToUse)
    : numInputs (juce::jmax (0, numInputsToUse)),
      numClasses (numClassesToUse)
{
}

juce::String PatternClassifier::getVersionText() { return getApplicationVersion(); }

//==============================================================================
void PatternClassifier::addExample (const juce::Array<float>& features, int label)
{
    auto* example = new TrainingExample();
    example->features = features;
    example->label = label;
    examples.add (example);
}

void PatternClassifier::removeExamplesWithLabel (int label)
{
    // Backwards, because a removal moves the later examples down by one and a forward loop would
    // skip the next one.
    for (int i = examples.size(); --i >= 0;)
        if (examples.getUnchecked (i)->label == label)
            examples.remove (i);
}

void PatternClassifier::removeLastExample() { examples.removeLast(); }

void PatternClassifier::clearExamples() { examples.clear(); }

int PatternClassifier::getNumUntrainedExamples() const
{
    int count = 0;

    for (auto* e : examples)
        count += e->trained ? 0 : 1;

    return count;
}

int PatternClassifier::getNumExamplesWithLabel (int label) const
{
    int count = 0;

    for (auto* e : examples)
        count += e->label == label ? 1 : 0;

    return count;
}

void PatternClassifier::markAllExamplesTrained()
{
    for (auto* e : examples)
        e->trained = true;
}

void PatternClassifier::trainAndMarkExamples()
{
    // Marked only once train has returned, so an exception from it leaves the flags as they were.
    train();
    markAllExamplesTrained();
}

void PatternClassifier::copyExamplesInto (PatternClassifier& other) const
{
    other.examples.clear();
    other.examples.ensureStorageAllocated (examples.size());

    // Deep copies, trained flags included, so the two classifiers share no example.
    for (auto* e : examples)
        other.examples.add (new TrainingExample (*e));
}

//==============================================================================
void PatternClassifier::writeTrainingSet (juce::MemoryBlock& block) const
{
    block.reset();
    juce::MemoryOutputStream out (block, false);

    const auto version = getVersionText();
    const auto versionBytes = (juce::int32) version.getNumBytesAsUTF8();
    writeInt (out, versionBytes);
    out.write (version.toRawUTF8(), (size_t) versionBytes);
    writeInt (out, examples.size());
    writeInt (out, numInputs);

    for (auto* e : examples)
    {
        for (int i = 0; i < numInputs; ++i)
            out.writeFloat (e->features[i]); // little-endian IEEE 754; missing features as 0

        writeInt (out, e->label);
    }

    // The stream grows the block ahead of need; the flush trims it to the bytes written.
    out.flush();
}

namespace
{
// Where the records of a checked block lie. It is filled in fully only when checkLayout succeeds.
struct TrainingSetLayout
{
    juce::int64 numExamples = 0;
    juce::int64 firstRecord = 0;
    juce::int64 recordBytes = 0;
};

juce::Result checkLayout (const juce::MemoryBlock& block, int numInputs, TrainingSetLayout& layout)
{
    const auto* data = static_cast<const char*> (block.getData());
    const auto size = (juce::int64) block.getSize();

    // The version length must be readable before anything can be judged by it.
    if (size < intBytes)
        return juce::Result::fail (damaged ("it ends before its header."));

    const juce::int64 versionBytes = readInt (data, 0);

    // Also catches blocks too short for the three header integers: at 10 bytes the limit is 10 -
    // 12 = -2, which even a length of 0 exceeds.
    if (versionBytes < 0 || versionBytes > size - headerIntsBytes)
        return juce::Result::fail (damaged ("it ends before its header."));

    const auto countOffset = intBytes + versionBytes;
    const juce::int64 numStored = readInt (data, countOffset);
    const juce::int64 storedFeatures = readInt (data, countOffset + intBytes);

    if (storedFeatures != numInputs)
        return juce::Result::fail ("The posture training data was recorded for " + juce::String (storedFeatures) +
                                   " sensor values, but this device has " + juce::String (numInputs) + ".");

    // A version of 5 bytes puts the example count at 9, the feature count at 13 and the first
    // record at 17. With 3 features a record takes 3 * 4 + 4 = 16 bytes, so a block of 49 bytes
    // holds (49 - 17) / 16 = 2 examples.
    layout.firstRecord = countOffset + 2 * intBytes;
    layout.recordBytes = (juce::int64) numInputs * 4 + intBytes;
    const auto numHeld = (size - layout.firstRecord) / layout.recordBytes;

    // Fewer listed than held is accepted; the bytes left over are ignored.
    if (numStored < 0 || numStored > numHeld)
        return juce::Result::fail (
            damaged ("it lists " + juce::String (numStored) + " examples but holds " + juce::String (numHeld) + "."));

    layout.numExamples = numStored;

    for (juce::int64 k = 0; k < numStored; ++k)
        for (int i = 0; i < numInputs; ++i)
            if (! std::isfinite (readFloat (data, layout.firstRecord + k * layout.recordBytes + 4 * i)))
                return juce::Result::fail (
                    damaged ("example " + juce::String (k + 1) + " holds a value that is not a number."));

    return juce::Result::ok();
}
} // namespace

juce::Result PatternClassifier::checkTrainingSet (const juce::MemoryBlock& block, int numInputs)
{
    TrainingSetLayout layout;
    return checkLayout (block, numInputs, layout);
}

juce::Result PatternClassifier::readTrainingSet (const juce::MemoryBlock& block)
{
    TrainingSetLayout layout;
    const auto check = checkLayout (block, numInputs, layout);

    if (check.failed())
        return check;

    const auto* data = static_cast<const char*> (block.getData());
    // Built aside and swapped in at the end; the previous examples are deleted with this list on
    // return.
    juce::OwnedArray<TrainingExample> read;
    read.ensureStorageAllocated ((int) layout.numExamples);

    for (juce::int64 k = 0; k < layout.numExamples; ++k)
    {
        auto* example = read.add (new TrainingExample());
        const auto offset = layout.firstRecord + k * layout.recordBytes;
        example->features.resize (numInputs);

        for (int i = 0; i < numInputs; ++i)
            example->features.setUnchecked (i, readFloat (data, offset + 4 * i));

        // The label is taken as stored, without a range check; the classifier that trains on it
        // has to cope with unknown labels.
        example->label = readInt (data, offset + 4 * numInputs);
    }

    examples.swapWith (read);
    return juce::Result::ok();
}

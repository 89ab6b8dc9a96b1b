/*
 * Turns the JSON text of one mocap datagram into a list of parts with plain float values.
 * MocapDatagram::parse walks the members of the object, matches their names against mocapKeys and
 * lets readPart read each value in the shape its key calls for. A bad value does not reject the
 * datagram: it is replaced by a default, and only text that is not a JSON object makes parse fail.
 */
#include "devices/other/MocapDatagram.h"

#include "core/OutsideJson.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace
{
struct KeyName
{
    const char* name;
    MocapDatagram::Key key;
};

const KeyName mocapKeys[] = {
    { "neck", MocapDatagram::Key::neck },
    { "torso", MocapDatagram::Key::torso },
    { "left_shoulder", MocapDatagram::Key::leftShoulder },
    { "right_shoulder", MocapDatagram::Key::rightShoulder },
    { "left_elbow", MocapDatagram::Key::leftElbow },
    { "right_elbow", MocapDatagram::Key::rightElbow },
    { "left_hand_xyz", MocapDatagram::Key::leftHandXyz },
    { "right_hand_xyz", MocapDatagram::Key::rightHandXyz },
    { "left_hand_distance", MocapDatagram::Key::leftHandDistance },
    { "right_hand_distance", MocapDatagram::Key::rightHandDistance },
    { "hands_distance", MocapDatagram::Key::handsDistance },
    { "left_glove", MocapDatagram::Key::leftGlove },
    { "right_glove", MocapDatagram::Key::rightGlove },
};

/** A number an input can hold: one beyond a float's range would arrive infinite. */
bool isNumber (const juce::var& v)
{
    // Booleans and numbers written as strings do not count. A NaN fails too, because its
    // comparison with the limit is false.
    return (v.isInt() || v.isInt64() || v.isDouble()) &&
           std::abs ((double) v) <= (double) std::numeric_limits<float>::max();
}

float numberOrZero (const juce::var& v) { return isNumber (v) ? (float) (double) v : 0.0f; }

/** The numbers of an array of exactly n numbers, or nothing. */
bool readNumbers (const juce::var& v, int n, std::array<float, 4>& values)
{
    const auto* array = v.getArray();

    if (array == nullptr || array->size() != n)
        return false;

    // Every element is checked before the first is written, so a failed read leaves values
    // untouched instead of half filled.
    for (const auto& element : *array)
        if (! isNumber (element))
            return false;

    for (int i = 0; i < n; ++i)
        values[(size_t) i] = (float) (double) array->getReference (i);

    return true;
}

void readPart (MocapDatagram::Key key, const juce::var& v, std::array<float, 4>& values)
{
    using Key = MocapDatagram::Key;
    values = {};

    switch (key)
    {
        case Key::neck:
        case Key::torso:
        case Key::leftShoulder:
        case Key::rightShoulder:
        case Key::leftElbow:
        case Key::rightElbow:
            // Each angle stands alone, unlike the arrays below: with alpha 10, beta a string and
            // no gamma, the part holds 10, 0, 0.
            if (v.isObject())
            {
                values[0] = numberOrZero (v["alpha"]);
                values[1] = numberOrZero (v["beta"]);
                values[2] = numberOrZero (v["gamma"]);
            }
            break;

        case Key::leftHandXyz:
        case Key::rightHandXyz:
            if (! readNumbers (v, 3, values))
                values = {};
            break;

        case Key::leftHandDistance:
        case Key::rightHandDistance:
        case Key::handsDistance: values[0] = numberOrZero (v); break;

        // Four zeros would be no rotation at all, so an array of another length, or with one
        // element that is no number, gives the identity 1, 0, 0, 0.
        case Key::leftGlove:
        case Key::rightGlove:
            if (! readNumbers (v, 4, values))
                values = { 1.0f, 0.0f, 0.0f, 0.0f };
            break;
    }
}
} // namespace

bool MocapDatagram::parse (const char* text, std::size_t size)
{
    // Reset before parsing, so that a failure leaves no parts from the previous datagram; entries
    // beyond numParts may still hold old values.
    numParts = 0;

    const auto parsed = parseOutsideJson ({ text, size });
    auto* object = parsed.getDynamicObject();

    // An array is an object to the framework too; only a JSON object counts.
    if (object == nullptr || parsed.isArray())
        return false;

    // Names that are not in mocapKeys are skipped, so an object without a known name still
    // succeeds with no parts. The numKeys check keeps the writes inside parts.
    for (const auto& member : object->getProperties())
        for (const auto& k : mocapKeys)
            if (member.name == juce::StringRef (k.name) && numParts < numKeys)
            {
                auto& part = parts[(size_t) numParts++];
                part.key = k.key;
                readPart (k.key, member.value, part.values);
            }

    return true;
}

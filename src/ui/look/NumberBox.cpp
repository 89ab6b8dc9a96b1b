#include "ui/look/NumberBox.h"

#include "core/TextValidation.h"
#include "ui/look/ErrorCallout.h"
#include "ui/look/ThemeColours.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace
{
/** Decimal digits with an optional minus sign, saturating at the limits of a 32-bit integer. */
int readSaturatedInteger (const juce::String& text)
{
    const auto negative = text.startsWithChar ('-');
    juce::int64 magnitude = 0;
    constexpr juce::int64 beyondAnyInt = (juce::int64) std::numeric_limits<int>::max() + 2;

    for (auto c : (negative ? text.substring (1) : text))
        magnitude = juce::jmin (beyondAnyInt, magnitude * 10 + (c - '0'));

    const auto number = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), number);
}

/**
    The decimal number at the start of the text: an optional minus sign, digits,
    and a point with more digits; reading stops at the first character that
    cannot continue it. Nothing when no digit comes before that.
*/
std::optional<float> readLeadingDecimal (const juce::String& text)
{
    juce::String number;
    auto p = text.getCharPointer();
    bool hasDigits = false;

    const auto takeDigits = [&]
    {
        while (juce::CharacterFunctions::isDigit (*p))
        {
            number << *p++;
            hasDigits = true;
        }
    };

    if (*p == '-')
        number << *p++;

    takeDigits();

    if (*p == '.')
    {
        number << *p++;
        takeDigits();
    }

    if (! hasDigits)
        return std::nullopt;

    return (float) number.getDoubleValue();
}

juce::String writeLimit (int limit) { return juce::String (limit); }

// General notation, at most six significant digits: 0, 127, 3.40282e+38.
juce::String writeLimit (float limit)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", (double) limit);
    return text;
}
} // namespace

//==============================================================================
template <typename NumberType>
juce::TextEditor* NumericLabel<NumberType>::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    editor->setJustification (juce::Justification::centred);
    // A decimal box reads a leading plus as no sign, so it is typed as a sign is.
    editor->setInputRestrictions (maxCharacters, std::is_integral_v<NumberType> ? "-0123456789" : "+-0123456789.");
    return editor;
}

//==============================================================================
template <typename NumberType>
NumberBox<NumberType>::NumberBox()
    : minimum (std::numeric_limits<NumberType>::lowest()),
      maximum (std::numeric_limits<NumberType>::max())
{
    // Set before listening: a box that is never given a number shows nothing.
    value = 0;

    label.setEditable (true, false, false);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (12.0f));
    addAndMakeVisible (label);
    applyColours();

    label.onTextChange = [this] { textEdited (label.getText()); };
    value.addListener (this);
}

template <typename NumberType>
NumberBox<NumberType>::~NumberBox()
{
    value.removeListener (this);
}

template <typename NumberType>
void NumberBox<NumberType>::setValue (NumberType newValue)
{
    if constexpr (std::is_integral_v<NumberType>)
        value = newValue;
    else
        value = (double) newValue;
}

template <typename NumberType>
void NumberBox<NumberType>::setRange (NumberType newMinimum, NumberType newMaximum, const juce::String& newErrorText)
{
    minimum = newMinimum;
    maximum = newMaximum;
    errorText = newErrorText;
}

template <typename NumberType>
void NumberBox<NumberType>::showErrorCallout (const juce::String& message)
{
    launchErrorCallout (*this, message);
}

template <typename NumberType>
void NumberBox<NumberType>::resized()
{
    label.setBounds (getLocalBounds());
}

template <typename NumberType>
void NumberBox<NumberType>::lookAndFeelChanged()
{
    applyColours();
}

template <typename NumberType>
void NumberBox<NumberType>::applyColours()
{
    const auto text = getThemedColour (ColourIds::black, ColourIds::white);

    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, text);
    label.setColour (juce::Label::textColourId, text);
    label.setColour (juce::Label::textWhenEditingColourId, text);
}

template <typename NumberType>
void NumberBox<NumberType>::valueChanged (juce::Value& changed)
{
    if (changed.refersToSameSourceAs (value))
        label.setText (getValueText(), juce::dontSendNotification);
}

template <typename NumberType>
juce::String NumberBox<NumberType>::getValueText() const
{
    if constexpr (std::is_integral_v<NumberType>)
        return juce::String ((int) value.getValue());
    else
        return juce::String ((float) (double) value.getValue(), decimalPlaces);
}

template <typename NumberType>
juce::String NumberBox<NumberType>::getRangeErrorText() const
{
    if (errorText.isNotEmpty())
        return errorText;

    // An end without a bound (an infinity) is left unsaid: "-inf" tells a performer nothing.
    const auto bounded = [] (NumberType limit) { return std::isfinite ((double) limit); };

    if (bounded (minimum) && bounded (maximum))
        return "Values must be between " + writeLimit (minimum) + " and " + writeLimit (maximum);

    if (bounded (minimum))
        return "Values must be " + writeLimit (minimum) + " or more";

    if (bounded (maximum))
        return "Values must be " + writeLimit (maximum) + " or less";

    return "Type a number, such as 0.5";
}

template class NumericLabel<int>;
template class NumericLabel<float>;
template class NumberBox<int>;
template class NumberBox<float>;

//==============================================================================
void IntegerNumberBox::textEdited (const juce::String& text)
{
    auto digits = text;

    while (digits.length() >= 2 && digits.startsWithChar ('0'))
        digits = digits.substring (1);

    // Text that is no whole number (a lone minus sign, nothing at all) is dropped without a word.
    if (digits.isNotEmpty() && isIntegerString (digits))
    {
        const auto number = readSaturatedInteger (digits);

        if (number < minimum || number > maximum)
            showErrorCallout (getRangeErrorText());
        else
            value = number;
    }

    label.setText (getValueText(), juce::dontSendNotification);
}

void FloatNumberBox::textEdited (const juce::String& text)
{
    auto number = text.trimStart();

    while (number.startsWithChar ('+'))
        number = number.substring (1).trimStart();

    if (text.isNotEmpty())
    {
        // A sign or a point alone, or any start that holds no number, reads as 0, which the range alone may refuse.
        const auto read = readLeadingDecimal (number.initialSectionContainingOnly ("0123456789.,-")).value_or (0.0f);

        if (read < minimum || read > maximum)
            showErrorCallout (getRangeErrorText());
        else
            value = (double) read;
    }

    label.setText (getValueText(), juce::dontSendNotification);
}

#include "ui/look/NumberBox.h"

#include "core/TextValidation.h"
#include "ui/look/ErrorCallout.h"
#include "ui/look/ThemeColours.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace
{
/** The double nearest the decimal text, whatever the locale says a point is. */
double readDouble (const std::string& text)
{
    double number = 0.0;
    std::from_chars (text.data(), text.data() + text.size(), number);
    return number;
}

/** A decimal box's number as it shows it: as the single precision the outputs send, with so many decimals. */
juce::String writeDecimal (double number, int decimalPlaces) { return juce::String ((float) number, decimalPlaces); }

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
    The decimal number the whole text writes, rounded to so many decimals
    (half away from zero) as the decimal digits typed, not as the nearest
    double: an optional sign ("+" or "-"), digits, and a point with more
    digits, at least one digit in all, white space around it allowed. Nothing
    for any other text ("+-2", "1.+1.5", ".").
*/
std::optional<double> readDecimal (const juce::String& text, int decimalPlaces)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    std::string whole, fraction;

    const auto takeDigits = [&p] (std::string& into)
    {
        while (juce::CharacterFunctions::isDigit (*p))
            into += (char) *p++;
    };

    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    takeDigits (whole);

    if (*p == '.')
    {
        ++p;
        takeDigits (fraction);
    }

    if ((whole.empty() && fraction.empty()) || ! p.isEmpty())
        return std::nullopt;

    // The digits kept, and one more in the last of them where the first digit dropped is 5 or more, carried left.
    auto carry = fraction.size() > (size_t) decimalPlaces && fraction[(size_t) decimalPlaces] >= '5';
    fraction.resize ((size_t) decimalPlaces, '0');

    for (auto* digits : { &fraction, &whole })
    {
        for (auto i = digits->size(); carry && i > 0; --i)
        {
            auto& digit = (*digits)[i - 1];
            carry = digit == '9';
            digit = carry ? '0' : (char) (digit + 1);
        }
    }

    if (carry)
        whole = "1" + whole;

    // A zero has no sign.
    const auto isZero = (whole + fraction).find_first_not_of ('0') == std::string::npos;
    return readDouble ((negative && ! isZero ? "-" : "") + (whole.empty() ? "0" : whole) + "." + fraction);
}

/** What the user is told of typed text that is no number: the box keeps what it showed. */
juce::String describeNoNumber (const juce::String& typed, const char* what, const juce::String& kept)
{
    return "\"" + typed + "\" is not " + what + ", so the box keeps " + kept;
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
namespace
{
/** A number box's editor: its text is one number, so a double-click selects all of it, not the word under the pointer
 * (only "00" of "1.00"). */
class NumberEditor final : public juce::TextEditor
{
public:
    void mouseDoubleClick (const juce::MouseEvent&) override { selectAll(); }
};

void copyColourIfSpecified (juce::Label& label, juce::TextEditor& editor, int colourId, int targetColourId)
{
    if (label.isColourSpecified (colourId) || label.getLookAndFeel().isColourSpecified (colourId))
        editor.setColour (targetColourId, label.findColour (colourId));
}
} // namespace

template <typename NumberType>
juce::TextEditor* NumericLabel<NumberType>::createEditorComponent()
{
    // The framework's label editor, made as juce::Label makes it.
    auto* editor = new NumberEditor();
    editor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*editor);
    copyColourIfSpecified (*this, *editor, textWhenEditingColourId, juce::TextEditor::textColourId);
    copyColourIfSpecified (*this, *editor, backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyColourIfSpecified (*this, *editor, outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);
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
        return writeDecimal ((double) value.getValue(), decimalPlaces);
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
    auto digits = text.trim();

    while (digits.length() >= 2 && digits.startsWithChar ('0'))
        digits = digits.substring (1);

    // Nothing typed puts the number back without a word; anything else that is no whole number is said.
    if (digits.isNotEmpty())
    {
        if (! isIntegerString (digits))
        {
            showErrorCallout (describeNoNumber (text.trim(), "a whole number", getValueText()));
        }
        else
        {
            const auto number = readSaturatedInteger (digits);

            if (number < minimum || number > maximum)
                showErrorCallout (getRangeErrorText());
            else
                value = number;
        }
    }

    label.setText (getValueText(), juce::dontSendNotification);
}

void FloatNumberBox::textEdited (const juce::String& text)
{
    // Nothing typed puts the number back without a word; anything else that is no number is said.
    if (text.trim().isNotEmpty())
    {
        if (const auto typed = readDecimal (text, decimalPlaces); ! typed.has_value())
        {
            showErrorCallout (describeNoNumber (text.trim(), "a number", getValueText()));
        }
        else
        {
            // Stored as the box then shows it, so that what the outputs send is what the box shows (a number beyond
            // what single precision holds to the decimal shows and is stored as single precision has it).
            const auto number = readDouble (writeDecimal (*typed, decimalPlaces).toStdString());

            if (number < (double) minimum || number > (double) maximum)
                showErrorCallout (getRangeErrorText());
            else
                value = number;
        }
    }

    label.setText (getValueText(), juce::dontSendNotification);
}

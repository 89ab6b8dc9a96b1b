#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The label of a number box: its editor takes at most ten characters, digits and a minus sign (and a point and a plus
 * sign for decimals), and a double-click in it selects the whole number. */
template <typename NumberType>
class NumericLabel : public juce::Label
{
public:
    NumericLabel() = default;

    static constexpr int maxCharacters = 10;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumericLabel)
};

/**
    A typed number checked against a range. Owners make value refer to the
    property the number belongs to (or read it); an edit is stored there only
    when it is a number that lies in the range, both ends included, and a
    refused one (no number, or one outside the range) puts the stored number
    back and says why in a callout. An edit that leaves the text empty puts it
    back without a word.
*/
template <typename NumberType>
class NumberBox : public juce::Component,
                  public juce::Value::Listener
{
public:
    NumberBox();
    ~NumberBox() override;

    /** An integer for whole-number boxes, a double for decimal ones. */
    juce::Value value;

    /** Owners may set its tooltip or justification. */
    NumericLabel<NumberType> label;

    void setValue (NumberType newValue);

    /** The range, both ends included, and what an edit outside it is told; an empty text means the standard
     * sentence. The number already stored is not checked again. */
    void setRange (NumberType newMinimum, NumberType newMaximum, const juce::String& newErrorText);

    NumberType getMinimum() const noexcept { return minimum; }
    NumberType getMaximum() const noexcept { return maximum; }

    /** Checks and stores what the user typed, then shows the stored number again. */
    virtual void textEdited (const juce::String& text) = 0;

    /** Shows the message in a callout pointing at this box. */
    void showErrorCallout (const juce::String& message);

    void resized() override;
    void lookAndFeelChanged() override;
    void valueChanged (juce::Value&) override;

protected:
    /** The text that tells the user the range: the owner's, or "Values must be between <min> and <max>". */
    juce::String getRangeErrorText() const;

    /** The stored number as the label shows it. */
    juce::String getValueText() const;

    NumberType minimum, maximum;
    int decimalPlaces = 2;
    juce::String errorText;

private:
    void applyColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberBox)
};

/** A number box for whole numbers. */
class IntegerNumberBox : public NumberBox<int>
{
public:
    IntegerNumberBox() = default;

    void textEdited (const juce::String& text) override;
};

/** A number box for decimals, shown with two decimals; a typed number is stored rounded to them, as it is shown. */
class FloatNumberBox : public NumberBox<float>
{
public:
    FloatNumberBox() = default;

    void textEdited (const juce::String& text) override;
};

extern template class NumericLabel<int>;
extern template class NumericLabel<float>;
extern template class NumberBox<int>;
extern template class NumberBox<float>;

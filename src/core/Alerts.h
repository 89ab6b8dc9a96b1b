#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** What an alert window shows: a title, a sentence, named buttons with their results and text fields to fill in. */
struct AlertSpec
{
    enum class Icon
    {
        none,
        info,
        warning,
        question
    };

    struct Button
    {
        juce::String text;
        int result = 0;         // 0 for the refusal (Cancel, No), which Escape and closing the window answer with too
        bool clickOnly = false; // answers to no key, nor takes the keyboard focus: only a click chooses it
    };

    struct TextField
    {
        juce::String name;
        juce::String text; // shown when the alert opens
    };

    /** A choice list; its answer is the index of the chosen item, as text, after the text fields' texts. */
    struct ComboBox
    {
        juce::String name;
        juce::String label; // shown beside the list
        juce::StringArray items;
    };

    juce::String title;
    juce::String message;
    Icon icon = Icon::none;
    std::vector<Button> buttons;
    std::vector<TextField> textFields {};
    std::vector<ComboBox> comboBoxes {};
    juce::String textBlock {}; // a longer text shown under the message
};

/**
    Where questions and failures reach the user: asynchronous alert windows in
    the program, a scripted double in tests. The answer arrives later, on the
    message thread, as the chosen button's result.
*/
class Alerts
{
public:
    virtual ~Alerts() = default;

    virtual void show (const AlertSpec& spec, std::function<void (int result)> onResult) = 0;

    /**
        As show, for an alert with text fields or choice lists: the answer also
        carries the fields' texts, in their order, then each list's chosen index.
    */
    virtual void showWithTextFields (const AlertSpec& spec,
                                     std::function<void (int result, const juce::StringArray& texts)> onResult);

    /**
        A notice that asks nothing, for what comes from outside at any moment
        (a remote controller's mistake): shown without taking the keyboard or
        the menus from the user, notices of one title sharing one window.
        Its buttons are not shown. By default, as show without an answer.
    */
    virtual void tell (const AlertSpec& spec);

    /**
        Takes back a notice told earlier (its title and message as told), for
        what it said is over: its text goes from the notice of its title, and
        the notice with it when nothing else is left there. By default, nothing.
    */
    virtual void untell (const AlertSpec& told);

    /**
        Says a notice told earlier anew (another message of the same title) in
        its place, where it is still shown; one the user closed stays closed.
        By default, tells the new one.
    */
    virtual void retell (const AlertSpec& told, const AlertSpec& now);
};

/** Where alerts go until the program hands its engine its windows: standard error, and no answer ever comes. */
class LoggedAlerts final : public Alerts
{
public:
    void show (const AlertSpec& spec, std::function<void (int result)> onResult) override;
};

#include "ui/WindowAlerts.h"

#include "ui/ApplicationCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace
{
juce::MessageBoxIconType toIconType (AlertSpec::Icon icon)
{
    switch (icon)
    {
        case AlertSpec::Icon::info: return juce::MessageBoxIconType::InfoIcon;
        case AlertSpec::Icon::warning: return juce::MessageBoxIconType::WarningIcon;
        case AlertSpec::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
        case AlertSpec::Icon::none: break;
    }

    return juce::MessageBoxIconType::NoIcon;
}

juce::AlertWindow* createAlertWindow (const AlertSpec& spec)
{
    auto* window = new juce::AlertWindow (spec.title, spec.message, toIconType (spec.icon));

    if (spec.textBlock.isNotEmpty())
        window->addTextBlock (spec.textBlock);

    for (auto& field : spec.textFields)
        window->addTextEditor (field.name, field.text);

    for (auto& list : spec.comboBoxes)
    {
        window->addComboBox (list.name, list.items, list.label);

        if (! list.items.isEmpty())
            window->getComboBoxComponent (list.name)->setSelectedItemIndex (0, juce::dontSendNotification);
    }

    // The first button that keys may choose answers to return, the last to escape, as the framework's own alerts
    // do; a click-only button answers to neither, and one alone answers to both.
    std::vector<size_t> keyed;

    for (size_t i = 0; i < spec.buttons.size(); ++i)
        if (! spec.buttons[i].clickOnly)
            keyed.push_back (i);

    for (size_t i = 0; i < spec.buttons.size(); ++i)
    {
        const auto& b = spec.buttons[i];
        const auto isReturn = ! keyed.empty() && i == keyed.front();
        const auto isEscape = ! keyed.empty() && i == keyed.back() && (keyed.size() > 1 || spec.buttons.size() > 1);
        window->addButton (b.text, b.result, isReturn ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress(),
                           isEscape ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());

        if (b.clickOnly)
            for (auto* child : window->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child);
                    button != nullptr && button->getName() == b.text)
                    button->setWantsKeyboardFocus (false);
    }

    return window;
}
} // namespace

bool WindowAlerts::isQuestion (const AlertSpec& spec)
{
    return spec.buttons.size() > 1 || ! spec.textFields.empty() || ! spec.comboBoxes.empty();
}

std::vector<juce::AlertWindow*> WindowAlerts::openQuestions()
{
    questions.erase (std::remove (questions.begin(), questions.end(), nullptr), questions.end());

    std::vector<juce::AlertWindow*> open;

    for (auto& question : questions)
        open.push_back (question.getComponent());

    return open;
}

void WindowAlerts::open (juce::AlertWindow* window, bool question, std::function<void (int)> onResult)
{
    ApplicationCommands::passKeysTo (*window);

    if (question)
        questions.emplace_back (window);

    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [self = juce::WeakReference<WindowAlerts> (this), window, question, onResult] (int result)
            {
                if (onResult)
                    onResult (result);

                if (question && self != nullptr)
                    self->questionAnswered (window);
            }),
        true);
}

void WindowAlerts::questionAnswered (juce::AlertWindow* window)
{
    questions.erase (std::remove (questions.begin(), questions.end(), window), questions.end());

    if (! openQuestions().empty())
        return;

    // Shown in the order they came; a question one of them leads to makes the rest wait again.
    while (! waiting.empty() && openQuestions().empty())
    {
        auto [spec, onResult] = std::move (waiting.front());
        waiting.erase (waiting.begin());
        show (spec, std::move (onResult));
    }
}

void WindowAlerts::show (const AlertSpec& spec, std::function<void (int)> onResult)
{
    const auto question = isQuestion (spec);

    // Over a question it would hide it, and the question may be what the user was about to answer.
    if (! question && ! openQuestions().empty())
    {
        waiting.emplace_back (spec, std::move (onResult));
        return;
    }

    open (createAlertWindow (spec), question, std::move (onResult));
}

void WindowAlerts::showWithTextFields (const AlertSpec& spec,
                                       std::function<void (int, const juce::StringArray&)> onResult)
{
    auto* window = createAlertWindow (spec);
    juce::StringArray names, lists;

    for (auto& field : spec.textFields)
        names.add (field.name);

    for (auto& list : spec.comboBoxes)
        lists.add (list.name);

    // The window is deleted only after this callback has read its fields.
    open (window, true,
          [window, names, lists, onResult] (int result)
          {
              juce::StringArray texts;

              for (auto& name : names)
                  texts.add (window->getTextEditorContents (name));

              for (auto& name : lists)
                  if (auto* list = window->getComboBoxComponent (name))
                      texts.add (juce::String (list->getSelectedItemIndex()));

              if (onResult)
                  onResult (result, texts);
          });
}

void WindowAlerts::tell (const AlertSpec& spec)
{
    auto& window = notices[spec.title];

    if (window != nullptr && window->isVisible())
    {
        window->getNotice().addText (spec.message);
    }
    else
    {
        // A window closed earlier is only hidden, by its own button: it goes now that it is not in its own call.
        window =
            std::make_unique<NoticeWindow> (spec.title, std::make_unique<NoticeComponent> (spec.title, spec.message));
        window->onClose = [shown = window.get()] { shown->setVisible (false); };
        ApplicationCommands::passKeysTo (*window);
    }

    // Over the other windows, but the keyboard stays where the user is typing, and an open question stays on top.
    window->toFront (false);

    if (const auto open = openQuestions(); ! open.empty())
        window->toBehind (open.front());
}

void WindowAlerts::closeNotices() { notices.clear(); }

NoticeWindow* WindowAlerts::findNotice (const juce::String& title) const
{
    const auto found = notices.find (title);
    return found != notices.end() && found->second != nullptr && found->second->isVisible() ? found->second.get()
                                                                                            : nullptr;
}

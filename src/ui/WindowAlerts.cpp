#include "ui/WindowAlerts.h"

#include "ui/ApplicationCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <optional>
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

/** An alert window, modal, that lets the notices take input. */
class NoticeLettingAlertWindow final : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;

    bool canModalEventBeSentToComponent (const juce::Component* target) override
    {
        return NoticeWindow::isInNotice (target);
    }
};

/** The buttons of an alert that Return and Escape press, by their place in its list; none where neither does. */
struct AlertKeys
{
    std::optional<size_t> returnKey, escapeKey;
};

AlertKeys keysOf (const std::vector<AlertSpec::Button>& buttons)
{
    // Escape answers as closing the window does: with the button that answers 0 (Cancel, No), or else the last one
    // keys may choose when there are several. Return answers with the first other one that keys may choose, whatever
    // order the buttons are listed in; a click-only button answers to neither, and one alone answers to both.
    AlertKeys keys;
    std::vector<size_t> keyed;

    for (size_t i = 0; i < buttons.size(); ++i)
        if (! buttons[i].clickOnly)
            keyed.push_back (i);

    if (keyed.empty())
        return keys;

    for (auto i : keyed)
        if (buttons[i].result == 0 && ! keys.escapeKey.has_value())
            keys.escapeKey = i;

    if (! keys.escapeKey.has_value() && buttons.size() > 1)
        keys.escapeKey = keyed.back();

    for (auto i : keyed)
        if (i != keys.escapeKey && ! keys.returnKey.has_value())
            keys.returnKey = i;

    if (! keys.returnKey.has_value())
        keys.returnKey = keyed.front();

    return keys;
}

juce::AlertWindow* createAlertWindow (const AlertSpec& spec)
{
    auto* window = new NoticeLettingAlertWindow (spec.title, spec.message, toIconType (spec.icon));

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

    const auto keys = keysOf (spec.buttons);

    for (size_t i = 0; i < spec.buttons.size(); ++i)
    {
        const auto& b = spec.buttons[i];
        window->addButton (b.text, b.result,
                           keys.returnKey == i ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress(),
                           keys.escapeKey == i ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());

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

WindowAlerts::~WindowAlerts() { watchWindows (false); }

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

    // The keys start in the first text field, so that typing at once fills it in, or else on the button that Return
    // presses: a button with the keys presses itself at Return.
    const auto children = window->getChildren();
    const auto isField = [] (juce::Component* c) { return dynamic_cast<juce::TextEditor*> (c) != nullptr; };
    const auto isReturns = [] (juce::Component* c)
    {
        auto* button = dynamic_cast<juce::Button*> (c);
        return button != nullptr && button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    };
    auto first = std::find_if (children.begin(), children.end(), isField);

    if (first == children.end())
        first = std::find_if (children.begin(), children.end(), isReturns);

    if (first != children.end())
        (*first)->grabKeyboardFocus();
}

void WindowAlerts::questionAnswered (juce::AlertWindow* window)
{
    questions.erase (std::remove (questions.begin(), questions.end(), window), questions.end());

    // The framework brings the remaining modal windows to the front as the question goes.
    putNoticesInFrontSoon();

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

void WindowAlerts::tell (const AlertSpec& spec) { tell (spec, {}); }

void WindowAlerts::tell (const AlertSpec& spec, std::function<void()> then)
{
    if (then)
        afterClosing[spec.title].push_back (std::move (then));

    auto& window = notices[spec.title];

    if (window != nullptr && window->isVisible())
    {
        window->getNotice().addText (spec.message);
    }
    else
    {
        // A window closed earlier is only hidden, by its own button: it goes now that it is not in its own call.
        window =
            std::make_unique<NoticeWindow> (spec.title, std::make_unique<NoticeComponent> (spec.title, spec.message),
                                            findWindowToCentreOn ? findWindowToCentreOn() : nullptr);
        window->onClose = [this, shown = window.get(), title = spec.title]
        {
            shown->setVisible (false);
            watchWindows (isAnyNoticeShown());

            for (auto& next : std::exchange (afterClosing[title], {}))
                juce::MessageManager::callAsync (std::move (next));
        };

        // Shown, it is brought to the front by the window system, and the framework then brings the modal windows
        // (a tool window too) to the front, over it.
        window->onBroughtToFront = [this]
        {
            if (! puttingInFront && ! openQuestions().empty())
                putNoticesInFrontSoon();
        };

        ApplicationCommands::passKeysTo (*window);
    }

    watchWindows (true);
    putNoticesInFront();
}

void WindowAlerts::untell (const AlertSpec& told)
{
    auto* window = findNotice (told.title);

    if (window == nullptr || window->getNotice().removeText (told.message))
        return;

    // Closed as by its own button: what waits for its closing follows.
    window->closeButtonPressed();
}

void WindowAlerts::retell (const AlertSpec& told, const AlertSpec& now)
{
    if (auto* window = findNotice (told.title))
        window->getNotice().replaceText (told.message, now.message);
}

void WindowAlerts::putNoticesInFront()
{
    // A menu or another pop-up open now stays in front, and open: the notices come to the front again once it has
    // gone and the keys are back in a window.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        if (auto* peer = modal->getPeer();
            peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
            return;

    const juce::ScopedValueSetter<bool> inFront (puttingInFront, true);

    // Raised without the keys, so that the keyboard stays where the user is typing, and the open questions raised
    // again over them, oldest first. A window manager may take "behind that window" for "behind every window".
    for (auto& [title, window] : notices)
        if (window != nullptr && window->isVisible())
            window->toFront (false);

    for (auto* question : openQuestions())
        question->toFront (false);
}

void WindowAlerts::putNoticesInFrontSoon()
{
    if (std::exchange (putInFrontPending, true))
        return;

    juce::MessageManager::callAsync (
        [self = juce::WeakReference<WindowAlerts> (this)]
        {
            if (self == nullptr)
                return;

            self->putInFrontPending = false;
            self->putNoticesInFront();
        });
}

bool WindowAlerts::isAnyNoticeShown() const
{
    return std::any_of (notices.begin(), notices.end(),
                        [] (const auto& entry) { return entry.second != nullptr && entry.second->isVisible(); });
}

void WindowAlerts::watchWindows (bool shouldWatch)
{
    if (std::exchange (watching, shouldWatch) == shouldWatch)
        return;

    // Only while a notice is shown: the desktop's watch of the mouse runs a timer.
    auto& desktop = juce::Desktop::getInstance();

    if (shouldWatch)
    {
        desktop.addFocusChangeListener (this);
        desktop.addGlobalMouseListener (this);
    }
    else
    {
        desktop.removeFocusChangeListener (this);
        desktop.removeGlobalMouseListener (this);
    }
}

void WindowAlerts::globalFocusChanged (juce::Component* focused)
{
    // The keys went to another of the program's windows, which a window manager then brings to the front; not when
    // they left the program, whose notices stay behind the other programs' windows.
    if (focused != nullptr)
        putNoticesInFrontSoon();
}

void WindowAlerts::mouseDown (const juce::MouseEvent&)
{
    // A click on a window that a modal window blocks brings the modal windows to the front.
    putNoticesInFrontSoon();
}

void WindowAlerts::closeNotices()
{
    watchWindows (false);
    afterClosing.clear();
    notices.clear();
}

void WindowAlerts::centreNoticesOn (std::function<juce::Component*()> findWindow)
{
    findWindowToCentreOn = std::move (findWindow);
}

NoticeWindow* WindowAlerts::findNotice (const juce::String& title) const
{
    const auto found = notices.find (title);
    return found != notices.end() && found->second != nullptr && found->second->isVisible() ? found->second.get()
                                                                                            : nullptr;
}

#include "ui/look/ErrorCallout.h"

#include <cmath>
#include <memory>
#include <utility>

namespace
{
/** The callout's text, made before the callout that shows it and deleted after it. */
struct CalloutText
{
    std::unique_ptr<juce::Label> text;
};

/**
    A callout beside a widget that leaves the keyboard and every window to the
    user: not modal, and its window never takes the keyboard focus. It goes at
    the next click anywhere in the program, when dismissed, or with the program.
*/
class ErrorCallOutBox final : private CalloutText,
                              public juce::CallOutBox
{
public:
    /**
        The framework's callout on the desktop would be modal, or would take the focus a moment after it shows: this
        one is laid out in a parent of the moment, then put on the desktop as a window that takes no keys.
    */
    ErrorCallOutBox (std::unique_ptr<juce::Label> label, juce::Rectangle<int> screenArea,
                     juce::Component&& layoutParent)
        : CalloutText { std::move (label) },
          juce::CallOutBox (*text, screenArea, &layoutParent)
    {
        layoutParent.removeChildComponent (this);
        updatePosition (screenArea,
                        juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenArea)->userArea);

        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->isAlwaysOnTop())
                setAlwaysOnTop (true);

        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        setVisible (true);
        toFront (false);

        // From the next event on: the click that made it must not take it away again.
        juce::MessageManager::callAsync (
            [self = juce::Component::SafePointer<ErrorCallOutBox> (this)]
            {
                if (self != nullptr && ! self->going)
                    juce::Desktop::getInstance().addGlobalMouseListener (&self->clicks);
            });
    }

    ~ErrorCallOutBox() override { juce::Desktop::getInstance().removeGlobalMouseListener (&clicks); }

    void visibilityChanged() override
    {
        if (isVisible() || going)
            return;

        // Hidden by a click or a dismissal, in the middle of an event of its own perhaps: it goes once that is over.
        going = true;
        juce::Desktop::getInstance().removeGlobalMouseListener (&clicks);
        juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (this)]
                                         { delete self.getComponent(); });
    }

private:
    struct ClickWatcher final : juce::MouseListener
    {
        explicit ClickWatcher (juce::CallOutBox& box) : callout (box) {}

        void mouseDown (const juce::MouseEvent&) override { callout.dismiss(); }

        void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override
        {
            callout.dismiss();

            // Turned over the callout, the wheel was meant for what it covers: it goes there once the callout is
            // hidden, after this event.
            if (event.eventComponent != &callout && ! callout.isParentOf (event.eventComponent))
                return;

            juce::MessageManager::callAsync (
                [screenPosition = event.getScreenPosition(), wheel]
                {
                    auto* under = juce::Desktop::getInstance().findComponentAt (screenPosition);
                    auto* peer = under != nullptr ? under->getPeer() : nullptr;

                    if (peer != nullptr)
                        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                                peer->globalToLocal (screenPosition.toFloat()),
                                                juce::Time::currentTimeMillis(), wheel);
                });
        }

        juce::CallOutBox& callout;
    };

    ClickWatcher clicks { *this };
    bool going = false;
};
} // namespace

juce::CallOutBox& launchErrorCallout (juce::Component& refusingWidget, const juce::String& message, int maxWidth)
{
    const juce::Font font (12.0f);
    auto text = std::make_unique<juce::Label> (juce::String(), message);
    text->setFont (font);
    text->setJustificationType (juce::Justification::centred);
    text->setColour (juce::Label::textColourId, juce::Colours::white);
    text->setMinimumHorizontalScale (1.0f);

    const auto width = (int) (1.2 * (int) font.getStringWidthFloat (message));

    if (maxWidth <= 0 || width <= maxWidth)
    {
        text->setSize (width, 20);
    }
    else
    {
        // One line more than the width alone asks for: words do not break where the width would.
        const auto lines = (int) std::ceil ((double) width / (double) maxWidth) + 1;
        text->setSize (maxWidth, lines * (int) std::ceil (font.getHeight()) + 8);
    }

    auto* box = new ErrorCallOutBox (std::move (text), refusingWidget.getScreenBounds(), juce::Component());
    box->setArrowSize (10.0f);
    return *box;
}

void dismissErrorCallouts()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<ErrorCallOutBox*> (desktop.getComponent (i)))
            box->dismiss();
}

void closeErrorCallouts()
{
    // Each is a window of its own on the desktop: found there, no list of them is kept.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<ErrorCallOutBox*> (desktop.getComponent (i)))
            delete box;
}

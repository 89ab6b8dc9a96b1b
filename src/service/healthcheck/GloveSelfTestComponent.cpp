/*
 * Takes the tester through one self-test of the glove, from the start button to the verdicts or an
 * error text. performSelfTest sends the request, and the reply comes back through the message
 * queue to processSelfTestResponse, which parses it, stores the verdicts in the wizard and builds
 * the rows. The state member drives the display: whoever changes it must call resized, which shows
 * and places what belongs to that state.
 */
#include "service/healthcheck/GloveSelfTestComponent.h"

#include "core/OutsideJson.h"
#include "devices/DeviceManager.h"
#include "devices/Glove.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "service/healthcheck/HealthcheckPage.h"
#include "ui/look/PanelDrawing.h"

namespace Healthcheck
{
// Exactly one of the two fields is normally filled. {"test":{"Battery":"OK"}} yields the inner
// object, while {"test":{"error":"Busy"}} yields the text "Busy". No lines at all, or two, fail
// before anything is parsed.
GloveSelfTestComponent::ParsedReply GloveSelfTestComponent::parseSelfTestResult (const std::vector<std::string>& lines)
{
    if (lines.size() != 1)
        return { {}, "Could not read test result" };

    const auto reply = parseOutsideJson (lines.front());

    // An array counts as an object to the framework: only a real object will do.
    if (reply.isArray() || reply.getDynamicObject() == nullptr)
        return { {}, "Test result was not formatted as expected" };

    // A missing "test" gives an empty value, which holds no object, so the check below covers it
    // together with a value of the wrong type.
    const auto test = reply.getProperty ("test", {});

    if (test.isArray() || test.getDynamicObject() == nullptr)
        return { {}, "Could not find test result in response" };

    if (test.getDynamicObject()->hasProperty ("error"))
        return { {}, test.getProperty ("error", {}).toString() };

    return { test, {} };
}

GloveSelfTestComponent::GloveSelfTestComponent (GloveHealthcheckComponent& wizardToFill, Glove& gloveUnderTest)
    : wizard (wizardToFill),
      glove (gloveUnderTest),
      icon ("stethoscope_check_24px", juce::Colours::black, juce::Colours::white)
{
    setUpTitle (title, "Glove Self-Test");
    setUpCaption (instruction, "Ensure the glove is stationary and press the button below to start the test", 14.0f,
                  true);
    setUpCaption (runningNotice, "Performing Test...", 16.0f, true);
    setUpCaption (errorHeading, "Could Not Run Test...", 20.0f, true);
    setUpCaption (errorText, {}, 16.0f, false);

    addAndMakeVisible (title);

    // The casts give the list a single element type. The parts are added hidden, and resized
    // reveals those that the current state needs.
    for (juce::Component* c :
         { (juce::Component*) &icon, (juce::Component*) &instruction, (juce::Component*) &startButton,
           (juce::Component*) &runningNotice, (juce::Component*) &errorHeading, (juce::Component*) &errorText,
           (juce::Component*) &continueButton })
        addChildComponent (c);

    startButton.onClick = [this] { performSelfTest(); };
    continueButton.onClick = [this] { wizard.showPage (GloveHealthcheckComponent::saveResultsPage); };
}

GloveSelfTestComponent::~GloveSelfTestComponent() = default;

// Leaving the ready state hides the start button, and nothing here sets that state again, so the
// button starts one test per page.
void GloveSelfTestComponent::performSelfTest()
{
    juce::Component::SafePointer<GloveSelfTestComponent> self (this);

    // The glove answers on its connection's thread, or at once: either way the reply goes through the message
    // queue, and only to a page that still exists.
    glove.performSelfTest (
        [self] (const std::vector<std::string>& replyLines)
        {
            juce::MessageManager::callAsync (
                [self, lines = replyLines]
                {
                    if (self != nullptr)
                        self->processSelfTestResponse (lines);
                });
        });

    // Set after the request, yet even an immediate reply cannot be overwritten by it: callAsync
    // delays the handling until this method has returned.
    state = running;
    resized();
}

void GloveSelfTestComponent::processSelfTestResponse (const std::vector<std::string>& replyLines)
{
    const auto reply = parseSelfTestResult (replyLines);

    // The second test matters when the glove sends an "error" that is an empty string. The error
    // text is then empty too, but there is no object, and going on would dereference a null
    // pointer.
    if (reply.errorText.isNotEmpty() || reply.test.getDynamicObject() == nullptr)
    {
        showSelfTestError (reply.errorText);
        return;
    }

    // Refers into reply, which must stay in scope until the rows are built.
    const auto& test = *reply.test.getDynamicObject();
    wizard.storeSelfTestResults (test);

    // Destroying the old rows also takes them off the page, so another reply replaces them instead
    // of adding to them.
    resultRows.clear();

    for (const auto& key : GloveHealthcheckComponent::getSelfTestKeys())
    {
        // Uses the same fallback text as the wizard's record, so page and report agree on a
        // missing verdict.
        const auto verdict = test.hasProperty (key) ? test.getProperty (key).toString()
                                                    : juce::String (GloveHealthcheckComponent::noResultText);
        resultRows.push_back (
            std::make_unique<SelfTestResultComponent> (glove.getDeviceManager().getEngine(), key.toString(), verdict));
        addAndMakeVisible (*resultRows.back());
    }

    state = results;
    resized();
}

void GloveSelfTestComponent::showSelfTestError (const juce::String& text)
{
    errorText.setText (text, juce::dontSendNotification);
    state = error;
    resized();
}

void GloveSelfTestComponent::resized()
{
    title.setBounds (0, 30, getWidth(), 30);

    icon.setVisible (state == ready || state == results);
    instruction.setVisible (state == ready);
    startButton.setVisible (state == ready);
    runningNotice.setVisible (state == running);
    errorHeading.setVisible (state == error);
    errorText.setVisible (state == error);
    continueButton.setVisible (state == results || state == error);

    // Before a reply has been read the list is empty and the loop does nothing.
    for (auto& row : resultRows)
        row->setVisible (state == results);

    const auto below = getLocalBounds().withTop (title.getBottom());

    if (state == running)
    {
        // A single centred line needs no column, so the flex layout is skipped.
        runningNotice.setBounds (below.withSizeKeepingCentre (getWidth(), 20));
        return;
    }

    juce::Array<juce::FlexItem> column;
    const auto item = [&column] (juce::Component& c, float width, float height, juce::FlexItem::Margin margin)
    { column.add (juce::FlexItem (c).withMinWidth (width).withMinHeight (height).withMargin (margin)); };

    if (state == ready)
    {
        item (icon, 80, 80, { 0, 0, 20, 0 });
        item (instruction, 300, 40, { 0, 0, 20, 0 });
        item (startButton, 100, 30, {});
    }
    else if (state == results)
    {
        item (icon, 80, 80, { 20, 0, 20, 0 });

        // The rows follow the order of getSelfTestKeys, as they were created in that order.
        for (auto& row : resultRows)
            item (*row, (float) SelfTestResultComponent::rowWidth, (float) SelfTestResultComponent::rowHeight,
                  { 0, 0, 30, 0 });

        item (continueButton, 100, 30, { 0, 0, 50, 0 });
    }
    else
    {
        item (errorHeading, 300, 30, { 0, 0, 20, 0 });
        item (errorText, 300, 30, { 0, 0, 20, 0 });
        item (continueButton, 100, 30, {});
    }

    layOutFlexItems (below, column, juce::FlexBox::Direction::column);
}
} // namespace Healthcheck

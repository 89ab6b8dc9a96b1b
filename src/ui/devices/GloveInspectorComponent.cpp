/*
 * Builds a glove's inspector page and feeds its panels with live input. The constructor creates
 * the panels, subscribes to the inputs in getSubscribedInputs and only then starts receiving; the
 * four update methods pass each value to the panel that shows it. The header buttons lead to the
 * connection analysis, the health check and, for the 2025 glove, the sleep dialog.
 */
#include "ui/devices/GloveInspectorComponent.h"

#include "core/Alerts.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/OndoGlove.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/GlovePanelComponent.h"
#include "ui/devices/PutGloveToSleepComponent.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/devices/panels/PosturePanelComponent.h"
#include "ui/look/Tooltips.h"

namespace
{
void openToolWindow (Engine& engine, const juce::String& title, juce::Component* content)
{
    UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow (title, content);
}
} // namespace

// Generation 1 picks the 2025 glove and any other the 2019 one; hand 1 is right and any other
// left. So (1, 0) gives "ondo_glove_2025_left".
juce::String GloveInspectorComponent::getHeaderIconName (int generation, int hand)
{
    return juce::String (generation == 1 ? "ondo_glove_2025_" : "ondo_glove_2019_") + (hand == 1 ? "right" : "left");
}

// The inputs the page follows. The first eight must stay the finger inputs in this order, because
// movementUpdate uses their position as the flex index of the glove panel. The list is built once,
// on the first call.
const std::vector<juce::Identifier>& GloveInspectorComponent::getSubscribedInputs()
{
    static const std::vector<juce::Identifier> inputs {
        IDs::Little,      IDs::RingDistal,      IDs::RingProximal, IDs::MiddleDistal, IDs::MiddleProximal,
        IDs::IndexDistal, IDs::IndexProximal,   IDs::Thumb,        IDs::Pitch,        IDs::Roll,
        IDs::Yaw,         IDs::DrumHit,         IDs::WristFlick,   IDs::Slap,         IDs::ButtonUp,
        IDs::ButtonDown,  IDs::CurrentDirection
    };

    return inputs;
}

GloveInspectorComponent::GloveInspectorComponent (Glove& gloveToShow)
    : InspectorComponent (getHeaderIconName (gloveToShow.getGloveGeneration(), gloveToShow.getHand())),
      DeviceInputMessageThreadReceiver (gloveToShow),
      glove (gloveToShow),
      isGlove2025 (gloveToShow.getGloveGeneration() == 1)
{
    auto tree = glove.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    glovePanel = addPanel<GlovePanelComponent> (glove, glove.getHand());
    orientationPanel = addOrientationPanel (gloveToShow.getClock());
    drumHitPanel = addPanel<DrumHitPanelComponent> (gloveToShow.getClock(), true, true, true, false);
    posturePanel = addPanel<PosturePanelComponent> (glove.getDeviceManager().getEngine(), glove.getPostureClassifier(),
                                                    Glove::numPostures, "Posture");

    // The panel only offers the button; what it does to the glove is set here.
    orientationPanel->getSetForwardsButton().onClick = [this] { glove.setForwards(); };

    connectionInfoButton.setTooltip (Tooltips::getTooltip (4));
    healthCheckButton.setTooltip (Tooltips::getTooltip (46));
    sleepButton.setTooltip (Tooltips::getTooltip (43));

    for (auto* button : { &connectionInfoButton, &healthCheckButton, &sleepButton })
        button->addListener (this);

    addAndMakeVisible (connectionInfoButton);
    addAndMakeVisible (healthCheckButton);

    // The sleep button has its listener and bounds for either generation, but it becomes visible
    // only for the 2025 glove.
    if (isGlove2025)
        addAndMakeVisible (sleepButton);

    for (const auto& input : getSubscribedInputs())
        addInputListener (input);

    // Comes last because the update methods use the panel pointers without checking them, so each
    // panel must exist before the first value arrives.
    startReceiving();
}

// Receiving ends before the page's members and panels are destroyed, as an update arriving later
// would use them.
GloveInspectorComponent::~GloveInspectorComponent() { stopReceiving(); }

void GloveInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    const auto h = area.getHeight();

    // Room kept at the left for a battery meter that the page does not show.
    area.removeFromLeft (5);
    area.removeFromLeft ((int) (2.4 * h));

    // Placed from the right edge inwards: connection info is outermost, then the health check,
    // then sleep. Each is a square of the header's height with 5 pixels after it.
    for (auto* button : { &connectionInfoButton, &healthCheckButton, &sleepButton })
    {
        button->setBounds (area.removeFromRight (h));
        area.removeFromRight (5);
    }
}

void GloveInspectorComponent::buttonClicked (juce::Button* button)
{
    if (button == &connectionInfoButton)
        openConnectionInfo();
    else if (button == &healthCheckButton)
        runHealthCheck();
    else if (button == &sleepButton)
        putGloveToSleep();
}

// The orientation panel is offered each movement, and only the eight finger inputs also reach the
// glove panel. IndexDistal, for example, is at position 5 and sets flex value 5, while Pitch
// matches none of the eight.
void GloveInspectorComponent::movementUpdate (const juce::Identifier& input, float value)
{
    orientationPanel->showOrientationInput (input, value);

    const auto& inputs = getSubscribedInputs();

    for (int i = 0; i < 8; ++i)
        if (inputs[(size_t) i] == input)
            glovePanel->setFlexValue (i, value);
}

// Events only flash an indicator, so the value that comes with them is not used.
void GloveInspectorComponent::eventUpdate (const juce::Identifier& input, float)
{
    if (input == IDs::DrumHit)
        drumHitPanel->flashDrumHitIndicator();
    else if (input == IDs::WristFlick)
        drumHitPanel->flashWristFlickIndicator();
    else if (input == IDs::Slap)
        drumHitPanel->flashSlapIndicator();
}

void GloveInspectorComponent::qualifierUpdate (const juce::Identifier& input, int value)
{
    // ButtonUp is followed but not shown: the indicator shows the button while it is held down.
    if (input == IDs::ButtonDown)
        glovePanel->setGloveButtonState (value != 0);
}

// CurrentDirection is the one input handled here; its value is passed on as the direction number.
void GloveInspectorComponent::qualifierSetUpdate (const juce::Identifier& input, int value)
{
    if (input == IDs::CurrentDirection)
        orientationPanel->setDirection (value);
}

void GloveInspectorComponent::openConnectionInfo()
{
    ConnectionAnalysisComponent::openFor (glove, glove.getConnectionAnalyser());
}

// Opens the health check only for a glove connected by USB and without calibration in this
// project. The connection is checked first, so a glove that fails both conditions gets only the
// USB message. When no user interface is installed, nothing opens.
void GloveInspectorComponent::runHealthCheck()
{
    // Only shows the message, with a single OK button; the caller must return by itself
    // afterwards.
    const auto refuse = [this] (const juce::String& text)
    {
        glove.getDeviceManager().getAlerts().show (
            { "Glove Health Check", text, AlertSpec::Icon::none, { { "OK", 0 } } }, nullptr);
    };

    if ((int) glove.getConnectionStateValue().getValue() != Glove::connectedUsb)
    {
        refuse ("To run a glove health check, your glove must be connected by USB");
        return;
    }

    // Any text in this property counts as calibration. It is read from the glove's node in the
    // project, which is why the message suggests a new project.
    if (glove.getTree()[IDs::CalibrationParameters].toString().isNotEmpty())
    {
        refuse ("To run a glove health check, you must have an uncalibrated glove. Your glove currently has "
                "calibration applied in this project. To run a health check, open a new project and try again.");
        return;
    }

    // The wizard belongs to the service tools above this layer: the application installed how to open it.
    if (auto* ui = glove.getDeviceManager().getUserInterface())
        ui->openHealthCheck (glove);
}

// The dialog needs an OndoGlove, so for any other kind of glove the cast gives null and no window
// opens.
void GloveInspectorComponent::putGloveToSleep()
{
    if (auto* glove2025 = dynamic_cast<OndoGlove*> (&glove))
        openToolWindow (glove.getDeviceManager().getEngine(), "Put Glove To Sleep",
                        new PutGloveToSleepComponent (*glove2025));
}

/*
 * Carries the user from a USB scan to gloves set up for Wi-Fi, leaving the scan and the sending of
 * settings to virtual methods. The begin page starts the scan, its result fills the second page,
 * and the choice of network either starts the configuration at once or first leads to the page for
 * the router's name and password. Pages store the choices in the wizard's fields before they call
 * configureGloves(). A job started through runConfiguration() works on a separate thread and hands
 * back a function, which the message thread calls to show the outcome.
 */
#include "ui/devices/GloveNetworkSetupComponent.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "devices/ConnectionWatcher.h"
#include "devices/DeviceManager.h"
#include "ui/DialogWindowManager.h"
#include "ui/look/IconButton.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/Styles.h"

namespace
{
// Wizards may be open side by side: gloves are reconnected again only once the last one closed.
int openWizards = 0;

const juce::String noGlovesMessage =
    "Error: No glove(s) found. Make sure the glove(s) are switched on and connected by USB";
const juce::String gloveNetworkText = "Set up your glove(s) to connect directly to your computer without the need "
                                      "of a router. One of your gloves will broadcast a network that you can "
                                      "connect your computer to.";
// Starts with a space because it is appended directly to the sentence above.
const juce::String openNetworkText = " That network has no password: anyone nearby can join it.";

/** Darkens the page behind it while gloves are searched for or configured, and takes its clicks. */
class ScanningComponent final : public juce::Component
{
public:
    explicit ScanningComponent (juce::String textToShow) : text (std::move (textToShow)) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 128));
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        auto bounds = getLocalBounds();
        // The text sits in a strip of 50 pixels at the bottom, or in the whole height when there
        // is less: at a height of 400 it is centred between 350 and 400.
        g.drawText (text, bounds.removeFromBottom (juce::jmin (50, bounds.getHeight())), juce::Justification::centred,
                    false);
    }

private:
    juce::String text;
};

void setUpLabel (juce::Label& label, const juce::String& text, float size, bool bold,
                 juce::Justification justification = juce::Justification::centred)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (size, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (justification);
    // A scale of 1 keeps long text at its normal width instead of squeezing it to fit.
    label.setMinimumHorizontalScale (1.0f);
}

void setUpTextBox (juce::TextEditor& box, const juce::String& placeholder)
{
    // A TextEditor applies its font only to text added later, so this has to happen before the box
    // gets any.
    box.setFont (juce::Font (20.0f));
    box.setTextToShowWhenEmpty (placeholder, juce::Colours::grey);
    box.setMultiLine (false);
}

// May be null, so callers test the result before using it.
ApplicationSettings* settings() { return ApplicationSettings::getCurrent(); }

// Returns the fallback both when there are no settings at all and when the key has not been
// stored, so callers can't tell the two apart.
int readIntSetting (const juce::Identifier& key, int missing)
{
    if (auto* s = settings())
        return s->getPropertiesFile().getIntValue (key.toString(), missing);

    return missing;
}

// Without application settings the value is dropped silently.
void writeSetting (const juce::Identifier& key, const juce::var& value)
{
    if (auto* s = settings())
        s->setValue (key, value);
}

/** Stacks the visible components in a centred column, each at its size, with the gap between them. */
void layOutColumn (juce::Rectangle<int> area,
                   std::initializer_list<std::pair<juce::Component*, juce::Point<int>>> items, int gap)
{
    juce::Array<juce::FlexItem> column;

    // Visibility decides what takes up room, so it has to be set before the layout runs. Half the
    // gap goes above and half below each item: with a gap of 40, two neighbours are 20 + 20 = 40
    // apart, and 20 remain outside the first and last.
    for (auto& [component, size] : items)
        if (component->isVisible())
            column.add (juce::FlexItem (*component)
                            .withMinWidth ((float) size.x)
                            .withMinHeight ((float) size.y)
                            .withMargin ({ (float) gap / 2, 0, (float) gap / 2, 0 }));

    layOutFlexItems (area, column, juce::FlexBox::Direction::column);
}
/** Page 0: what to do before the search, and the button that starts it. */
class BeginComponent final : public juce::Component
{
public:
    explicit BeginComponent (std::function<void()> onOk)
    {
        setUpLabel (text, "Switch on the glove(s) you want to configure and connect via USB", 14.0f, false);
        ok.onClick = std::move (onOk);
        addAndMakeVisible (text);
        addAndMakeVisible (ok);
    }

    void resized() override
    {
        const auto area = getLocalBounds().reduced (50);
        layOutColumn (area, { { &text, { area.getWidth(), 20 } }, { &ok, { 80, 20 } } }, 40);
    }

private:
    juce::Label text;
    juce::TextButton ok { "OK" };
};
} // namespace

//==============================================================================
GloveNetworkSetupComponent::GloveNetworkSetupComponent() : WizardComponent (title, "network_manage_24px")
{
    // Only the step from 0 to 1 blocks reconnection. With two wizards the count goes 0, 1, 2 and
    // back to 1, 0, and the last step in the destructor allows it again.
    if (openWizards++ == 0)
        ConnectionWatcher::setReconnectionAllowed (false);

    // The pages receive this wizard before its subclass part exists. Their constructors may keep
    // the reference but must not call the wizard's virtual methods.
    scanResults = std::make_shared<ConfigScreens::GloveScanResultsComponent> (*this);
    connectionType = std::make_shared<ConfigScreens::ConnectionTypeSelectionComponent> (*this);
    networkDetails = std::make_shared<ConfigScreens::NetworkDetailsComponent> (*this);
    completion = std::make_shared<ConfigScreens::ProcessCompletionComponent> (*this);

    addPage (beginPage, std::make_shared<BeginComponent> ([this] { startScan (true); }));
    addPage (scanResultsPage, scanResults);
    addPage (connectionTypePage, connectionType);
    addPage (networkDetailsPage, networkDetails);
    addPage (completionPage, completion);
    showPage (beginPage);
    setSize (width, height);
}

GloveNetworkSetupComponent::~GloveNetworkSetupComponent()
{
    // Does nothing more if a subclass destructor has already waited for the job. Otherwise the
    // join is needed here, as destroying a std::thread that is still joinable ends the program.
    finishConfiguration();

    // Comes after the join, so gloves can't be reconnected while this wizard's job is still
    // talking to them.
    if (--openWizards == 0)
        ConnectionWatcher::setReconnectionAllowed (true);
}

std::shared_ptr<juce::Component> GloveNetworkSetupComponent::createLoadingComponent()
{
    // The overlay keeps its own copy of the text, so overlayText must be set before the overlay is
    // created; later changes don't reach it.
    return std::make_shared<ScanningComponent> (overlayText);
}

void GloveNetworkSetupComponent::startScan (bool disconnectGloves)
{
    // The begin page passes true, "Scan Again" passes false. A restart after a failure goes
    // through the begin page and so disconnects the gloves once more. Without a device manager
    // there is nothing to disconnect.
    if (disconnectGloves)
        if (auto* devices = DeviceManager::getInstanceWithoutCreating())
            devices->disconnectAllGloves();

    overlayText = "Scanning...";
    showLoadingComponent (true);
    checkForConnectedGloves();
}

void GloveNetworkSetupComponent::showScanResults (const juce::StringArray& gloveNames)
{
    scanResults->setGloveNames (gloveNames);
    showPage (scanResultsPage);
}

void GloveNetworkSetupComponent::showProcessCompletion (bool success, const juce::String& text,
                                                        const juce::String& networkName)
{
    // The page builds its instructions from networkType as it stands at this moment, so the field
    // must still hold the choice the gloves were configured with.
    completion->showResult (success, text, networkName);
    showPage (completionPage);
}

int GloveNetworkSetupComponent::getStoredWifiRegion()
{
    // The fallback -1 lies outside the range, so a missing value ends up as 2, just like a stored
    // 7, while a stored 3 is returned as it is.
    const auto region = readIntSetting (IDs::DuverZaridUouterRegion, -1);
    return region >= 1 && region <= 3 ? region : 2;
}

bool GloveNetworkSetupComponent::readyToConfigure (std::size_t numGloves)
{
    // A second start during a run is refused without a message, which leaves the overlay and the
    // outcome of the running job alone.
    if (configuring)
        return false;

    // The network type is tested first, so if both it and the gloves are missing, the user reads
    // about the network type.
    if (networkType != gloveNetwork && networkType != routerNetwork)
        showProcessCompletion (false, "No network type was chosen, so no glove was changed", {});
    else if (numGloves == 0)
        showProcessCompletion (false, "No gloves were available during configuration", {});
    else
        return true;

    return false;
}

void GloveNetworkSetupComponent::showConfigurationOutcome (const juce::String& failure, std::size_t numGloves,
                                                           const juce::String& networkName)
{
    // Failure text alone decides the outcome: if there is any, the run counts as failed, whatever
    // the number of gloves, and no network name is passed on.
    if (failure.isNotEmpty())
        showProcessCompletion (false, failure, {});
    else
        showProcessCompletion (
            true, numGloves == 1 ? "Glove succesfully configured!" : "Gloves succesfully configured!", networkName);
}

// Callers check readyToConfigure() first, as a second job must not start while one runs. The job
// must not throw either: an exception leaving a std::thread ends the program.
void GloveNetworkSetupComponent::runConfiguration (std::function<std::function<void()>()> job)
{
    jassert (! configuring);

    // After an earlier run the thread has done its work but is still joinable, and assigning a new
    // thread over a joinable one ends the program. The wait is short, because posting the outcome
    // is the old thread's last step.
    if (worker.joinable())
        worker.join();

    configuring = true;
    overlayText = "Configuring...";
    showLoadingComponent (true);

    // Made on the message thread and looked at only there. The worker merely passes it on, since
    // the wizard may be destroyed before the posted call runs.
    juce::Component::SafePointer<GloveNetworkSetupComponent> self (this);

    worker = std::thread (
        [self, job = std::move (job)]
        {
            // The job runs here, on the worker thread. Its result is held in a shared pointer, so
            // copies of the posted lambda share one function object.
            auto done = std::make_shared<std::function<void()>> (job());

            juce::MessageManager::callAsync (
                [self, done]
                {
                    // The wizard has been closed in the meantime, so the outcome is dropped.
                    if (self == nullptr)
                        return;

                    // Cleared before the outcome is handled, so that the handler finds the wizard
                    // idle and could start another run.
                    self->configuring = false;

                    // A job may return an empty function when it has nothing to show.
                    if (*done)
                        (*done)();
                });
        });
}

void GloveNetworkSetupComponent::finishConfiguration()
{
    // Set before the join so that a job which polls the flag can stop early. The flag is never
    // cleared, so this belongs to closing only. The join blocks the message thread, so a job that
    // waits for that thread would never finish.
    closing->store (true);

    if (worker.joinable())
        worker.join();
}

//==============================================================================
namespace ConfigScreens
{
GloveScanResultsComponent::GloveScanResultsComponent (GloveNetworkSetupComponent& w) : wizard (w)
{
    setUpLabel (message, {}, 14.0f, true);
    setUpLabel (list, {}, 12.0f, false, juce::Justification::centredTop);
    list.setColour (juce::Label::outlineColourId, juce::Colours::grey);
    continueButton.onClick = [this] { wizard.showPage (GloveNetworkSetupComponent::connectionTypePage); };
    // Passes false because the begin page's scan has already disconnected the project's gloves.
    scanAgainButton.onClick = [this] { wizard.startScan (false); };

    for (auto* c : std::initializer_list<juce::Component*> { &message, &list, &continueButton, &scanAgainButton })
        addAndMakeVisible (c);

    // Until a scan reports its gloves, the page stands in its no-gloves state, with the list and
    // "Continue" hidden.
    setGloveNames ({});
}

void GloveScanResultsComponent::setGloveNames (const juce::StringArray& names)
{
    gloveNames = names;
    const auto found = ! names.isEmpty();
    message.setText (found ? "Gloves found:" : noGlovesMessage, juce::dontSendNotification);
    list.setText (names.joinIntoString ("\n"), juce::dontSendNotification);
    list.setVisible (found);
    // Without gloves only "Scan Again" remains, so the user can't go on from this page to the
    // choice of network.
    continueButton.setVisible (found);
    // The layout depends on whether the list is visible, and a change of names alone doesn't
    // resize the page.
    resized();
}

void GloveScanResultsComponent::resized()
{
    const auto area = getLocalBounds().reduced (50);

    if (! list.isVisible())
    {
        layOutColumn (area, { { &message, { area.getWidth(), 30 } }, { &scanAgainButton, { 80, 20 } } }, 40);
        return;
    }

    // Places title, list and buttons as one block around the middle. In a page 400 high the area
    // starts at 50 and is 300 high, so the title is at 50 + 150 - 75 = 125, the list at 155 and
    // the buttons at 265, ending at 285.
    message.setBounds (area.getX(), area.getY() + juce::jmin (area.getHeight() / 2 - 75, area.getHeight()),
                       area.getWidth(), 20);
    const auto slotTop = message.getBottom() + 10;
    list.setBounds (area.getCentreX() - 150, slotTop, 300, 100);
    const auto buttonsTop = slotTop + 110;
    // The buttons span 90 to 10 pixels left of the centre and 10 to 90 right of it, so the pair is
    // centred with a gap of 20.
    scanAgainButton.setBounds (area.getCentreX() - 90, buttonsTop, 80, 20);
    continueButton.setBounds (area.getCentreX() + 10, buttonsTop, 80, 20);
}

//==============================================================================
ConnectionTypeSelectionComponent::ConnectionTypeSelectionComponent (GloveNetworkSetupComponent& w) : wizard (w)
{
    setUpLabel (heading, "Choose network type and Wi-Fi Region for your glove(s)", 16.0f, true);
    gloveNetworkButton = std::make_unique<IconButton> ("hand_gesture_24px", 0.5f, StyleNames::buttonPrimary);
    routerNetworkButton = std::make_unique<IconButton> ("router_24px", 0.5f, StyleNames::buttonPrimary);
    setUpLabel (gloveNetworkTitle, "Glove Network", 14.0f, true, juce::Justification::centredLeft);
    setUpLabel (routerNetworkTitle, "Router Network", 14.0f, true, juce::Justification::centredLeft);
    // resized() fills in both descriptions, because their wording comes from virtual methods that
    // the subclass can't answer while the wizard is being constructed.
    setUpLabel (gloveNetworkDescription, {}, 12.0f, false, juce::Justification::topLeft);
    setUpLabel (routerNetworkDescription, {}, 12.0f, false, juce::Justification::topLeft);
    setUpLabel (regionLabel, "Wi-Fi Region:", 12.0f, true, juce::Justification::centredLeft);
    setUpLabel (magnetometerLabel, "Magnetometer:", 12.0f, true, juce::Justification::centredLeft);

    // These ids are the values that get stored, and getStoredWifiRegion() accepts exactly 1 to 3.
    // A new region needs a change in both places.
    region.addItem ("USA", 1);
    region.addItem ("Europe", 2);
    region.addItem ("Japan", 3);
    // Unlike the region, this setting is stored by position, not by id: "Disable" is stored as 0
    // and "Enable" as 1, although their ids are 1 and 2. Reordering the items would change the
    // meaning of stored values.
    magnetometer.addItem ("Disable", 1);
    magnetometer.addItem ("Enable", 2);
    readSettings();

    region.onChange = [this]
    {
        // Id 0 means that nothing is selected, and then the stored region is kept.
        if (region.getSelectedId() != 0)
            writeSetting (IDs::DuverZaridUouterRegion, region.getSelectedId());
    };
    magnetometer.onChange = [this]
    {
        if (magnetometer.getSelectedItemIndex() >= 0)
            writeSetting (IDs::DuverGloveEnableMagnetometer, magnetometer.getSelectedItemIndex());
    };
    gloveNetworkButton->onClick = [this]
    {
        // Must be set before the call, as readyToConfigure() refuses to start without a network
        // type.
        wizard.networkType = GloveNetworkSetupComponent::gloveNetwork;
        wizard.configureGloves();
    };
    routerNetworkButton->onClick = [this]
    {
        // Nothing is sent yet: the configuration starts from the next page, once the name and
        // password are entered.
        wizard.networkType = GloveNetworkSetupComponent::routerNetwork;
        wizard.showPage (GloveNetworkSetupComponent::networkDetailsPage);
    };

    for (auto* c : std::initializer_list<juce::Component*> { &heading, gloveNetworkButton.get(), &gloveNetworkTitle,
                                                             &gloveNetworkDescription, routerNetworkButton.get(),
                                                             &routerNetworkTitle, &routerNetworkDescription,
                                                             &regionLabel, &region, &magnetometerLabel, &magnetometer })
        addAndMakeVisible (c);
}

void ConnectionTypeSelectionComponent::readSettings()
{
    // A stored value that names no item leaves the box without a selection.
    region.setSelectedId (readIntSetting (IDs::DuverZaridUouterRegion, 0), juce::dontSendNotification);
    magnetometer.setSelectedItemIndex (readIntSetting (IDs::DuverGloveEnableMagnetometer, -1),
                                       juce::dontSendNotification);
}

void ConnectionTypeSelectionComponent::handleCommandMessage (int commandId)
{
    // Another wizard open at the same time can change the same settings, so the boxes are
    // refreshed whenever this page is shown.
    if (commandId == WizardComponent::pageShownCommand)
        readSettings();
}

void ConnectionTypeSelectionComponent::resized()
{
    const auto w = getWidth();
    // The texts are set here rather than in the constructor, since by the time of a layout the
    // complete wizard can answer which wording applies.
    gloveNetworkDescription.setText (gloveNetworkText +
                                         (wizard.isGloveNetworkOpen() ? openNetworkText : juce::String()),
                                     juce::dontSendNotification);
    routerNetworkDescription.setText (
        wizard.isV2GloveSetup() != 0
            ? "Set up your gloves to connect to a 5GHz Wi-Fi Network provided by a third party router (advised for "
              "live performances)"
            : "Set up your gloves to connect to a Wi-Fi Network provided by a third party router (advised for live "
              "performances)",
        juce::dontSendNotification);

    heading.setBounds (30, 20, w - 60, 20);

    // Places a button 80 pixels square with its texts to the right. The description starts 26
    // below the top and is 54 high, so it ends level with the button. At a width of 580 the texts
    // run from 170 to 550, leaving the same margin of 30 as the heading.
    auto placeOption = [w] (int y, juce::Button& button, juce::Label& optionTitle, juce::Label& description)
    {
        button.setBounds (80, y, 80, 80);
        optionTitle.setBounds (170, y, w - 200, 16);
        description.setBounds (170, y + 26, w - 200, 54);
    };

    placeOption (70, *gloveNetworkButton, gloveNetworkTitle, gloveNetworkDescription);
    placeOption (170, *routerNetworkButton, routerNetworkTitle, routerNetworkDescription);
    regionLabel.setBounds (80, 270, 120, 20);
    region.setBounds (200, 270, 80, 20);

    // The magnetometer row is the last one, so hiding it leaves no hole and the rows above keep
    // their places.
    const auto showMagnetometer = wizard.offersMagnetometerSetting();
    magnetometerLabel.setVisible (showMagnetometer);
    magnetometer.setVisible (showMagnetometer);
    magnetometerLabel.setBounds (80, 300, 120, 20);
    magnetometer.setBounds (200, 300, 80, 20);
}

//==============================================================================
NetworkDetailsComponent::NetworkDetailsComponent (GloveNetworkSetupComponent& w) : wizard (w)
{
    setUpLabel (heading, "Type in the name and password for your router's network", 14.0f, true);
    setUpTextBox (ssid, "Network Name (SSID)");
    setUpTextBox (password, "Password");
    password.setPasswordCharacter ((juce::juce_wchar) 0x2022);

    // Only the network name is remembered; the password stays in this window.
    configure.onClick = [this]
    {
        writeSetting (IDs::DuverConfigRouterName, ssid.getText());
        // configureGloves() takes no arguments, so the choices have to be in the wizard before it
        // is called.
        wizard.routerSsid = ssid.getText();
        wizard.routerPassword = password.getText();
        wizard.configureGloves();
    };

    for (auto* c : std::initializer_list<juce::Component*> { &heading, &ssid, &password, &configure })
        addAndMakeVisible (c);
}

void NetworkDetailsComponent::handleCommandMessage (int commandId)
{
    // Each showing puts the remembered name back, replacing anything typed but not yet configured.
    // The password box isn't touched, so after a failed run the password is still there for the
    // next try.
    if (commandId == WizardComponent::pageShownCommand)
        if (auto* s = settings())
            ssid.setText (s->getText (IDs::DuverConfigRouterName), juce::dontSendNotification);
}

void NetworkDetailsComponent::resized()
{
    // The column needs 160 pixels in height: 20 + 30 + 30 + 20 for the items and 15 of margin for
    // each of the four.
    layOutColumn (getLocalBounds().reduced (20),
                  { { &heading, { getWidth() - 40, 20 } },
                    { &ssid, { 300, 30 } },
                    { &password, { 300, 30 } },
                    { &configure, { 80, 20 } } },
                  15);
}

//==============================================================================
ProcessCompletionComponent::ProcessCompletionComponent (GloveNetworkSetupComponent& w) : wizard (w)
{
    setUpLabel (heading, "...", 14.0f, true);
    instructions.setReadOnly (true);
    instructions.setMultiLine (true, true);
    instructions.setFont (juce::Font (14.0f));
    instructions.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    instructions.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    instructions.setVisible (false);

    button.onClick = [this]
    {
        // Success closes the dialog. A failure leads back to the begin page, so the next attempt
        // starts with a fresh scan instead of the old list of gloves.
        if (succeeded)
            closeEnclosingDialog (*this, 0);
        else
            wizard.showPage (GloveNetworkSetupComponent::beginPage);
    };

    addAndMakeVisible (heading);
    addAndMakeVisible (button);
    // Added without being made visible; showResult() shows it for a success only.
    addChildComponent (instructions);
}

void ProcessCompletionComponent::showResult (bool success, const juce::String& text, const juce::String& networkName)
{
    // Set first, because the layout at the end and the button's click handler both go by it.
    succeeded = success;
    heading.setText (text, juce::dontSendNotification);
    button.setButtonText (success ? "OK" : "Restart");
    // Text is inserted at the caret below, so instructions from an earlier run have to go first.
    instructions.clear();
    instructions.setVisible (success);

    if (success)
    {
        const juce::Font plain (14.0f), bold (14.0f, juce::Font::bold);
        // The font applies only to text inserted after it is set. Setting it before each part lets
        // the bold network name stand between plain paragraphs.
        auto add = [this] (const juce::Font& font, const juce::String& part)
        {
            instructions.setFont (font);
            instructions.insertTextAtCaret (part);
        };

        add (plain, "How to connect your gloves...\n\n"
                    "1. Disconnect the USB cable between the computer and glove(s)\n"
                    "2. Connect your computer to the following Wi-Fi network...\n\n");
        add (bold, networkName + "\n\n");

        // Applies only to the network the glove broadcasts; nothing is said about a router's
        // network, even if isGloveNetworkOpen() is true.
        if (wizard.networkType == GloveNetworkSetupComponent::gloveNetwork && wizard.isGloveNetworkOpen())
            add (plain, "This network has no password: anyone nearby can join it.\n\n");

        add (plain, wizard.isV2GloveSetup() != 0
                        ? "3. The LEDs on the glove(s) should turn solid when the glove is connected to the network\n"
                        : "3. The white light on the glove(s) should turn solid when the glove is connected to the "
                          "network\n");
        add (plain,
             "4. Add a Ondo Glove device to Korvel or click the Wi-Fi/USB icon on an existing device to connect");
    }

    // The outcome changes which items are visible, and so the layout, even when the page keeps its
    // size.
    resized();
}

void ProcessCompletionComponent::resized()
{
    const auto w = getWidth();

    // A success needs 265 pixels in height: 220 for the items plus three margins of 15. A failure
    // needs 80: two items of 20 plus two margins of 20.
    if (succeeded)
        layOutColumn (getLocalBounds(),
                      { { &heading, { w, 20 } }, { &instructions, { w - 40, 180 } }, { &button, { 80, 20 } } }, 15);
    else
        layOutColumn (getLocalBounds(), { { &heading, { w, 20 } }, { &button, { 80, 20 } } }, 20);
}
} // namespace ConfigScreens

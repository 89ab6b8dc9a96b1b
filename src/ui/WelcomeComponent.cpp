/*
 * Shows a welcome window whose pictures load an example preset, whose links open web pages and
 * whose start button only closes it. The constructor makes and wires the children, then sets the
 * size, which lays them out. A picture's click goes to loadExamplePreset, which finds and reads
 * the preset, hands it on and closes the window, at once or through mouseUp when a mouse button is
 * still down; closeWhenLetGo carries that decision between the two. A preset that cannot be found
 * or read brings an alert and leaves the window open.
 */
#include "ui/WelcomeComponent.h"

#include "core/Alerts.h"
#include "platform/InstalledResources.h"
#include "platform/RuleChecks.h"
#include "presets/Preset.h"
#include "ui/DialogWindowManager.h"
#include "ui/WebPages.h"
#include "ui/look/IconPaths.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

#include <utility>

namespace
{
void setUpLabel (RegularLabel& label, const juce::String& text, float height)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, juce::Font::plain));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}

void tellPresetCannotLoad (Engine& engine, const juce::String& message)
{
    AlertSpec spec;
    spec.title = "Cannot Load Preset";
    spec.message = message;
    spec.buttons = { { "OK", 0 } };
    engine.getAlerts().show (spec, {});
}
} // namespace

//==============================================================================
void WelcomeComponent::WelcomeWindowButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool)
{
    g.fillAll (juce::Colours::white);
    g.setColour (isMouseOverButton ? juce::Colour (0xff808080) : getColourForId (::ColourIds::accent));
    g.setFont (juce::Font (28.0f, juce::Font::plain));

    // Each line of the text keeps to a line of its own, squeezed to the button's width when it must be.
    const auto lines = juce::StringArray::fromLines (getButtonText());
    auto area = getLocalBounds().reduced (2, 0);
    // A line is at most 34 pixels high: two lines in a button 80 high get 34 each rather than 40,
    // and the block of 68 is centred. jmax prevents a division by zero when the text has no lines.
    const auto lineHeight = juce::jmin (area.getHeight() / juce::jmax (1, lines.size()), 34);
    area = area.withSizeKeepingCentre (area.getWidth(), lineHeight * lines.size());

    for (auto& line : lines)
        g.drawFittedText (line, area.removeFromTop (lineHeight), juce::Justification::centred, 1, 0.5f);
}

WelcomeComponent::TickBox::TickBox() : juce::Button ("TickBox") { setClickingTogglesState (true); }

void WelcomeComponent::TickBox::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (getLookAndFeel().findColour (juce::TextButton::buttonOnColourId));

    if (! getToggleState())
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    // The cross keeps 2 pixels from the edges: in a box 14 wide it runs from 2 to 12. Below 4
    // pixels, jmax lets it shrink to a point instead of turning inside out.
    const auto right = 2.0f + juce::jmax (0.0f, w - 4.0f), bottom = 2.0f + juce::jmax (0.0f, h - 4.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (2.0f, 2.0f, right, bottom, 1.5f);
    g.drawLine (right, 2.0f, 2.0f, bottom, 1.5f);
}

//==============================================================================
WelcomeComponent::WelcomeComponent (Engine& engineToUse)
    : openWebPage ([] (const juce::URL& page) { page.launchInDefaultBrowser(); }),
      engine (engineToUse)
{
    setUpLabel (title, "Welcome to Korvel!", 28.0f);
    setUpLabel (greeting, "Thanks for joining the movement.", 20.0f);
    setUpLabel (instruction, "To get started quickly, choose your device \n and we'll load a fun preset for you",
                20.0f);

    for (auto* label : { &title, &greeting, &instruction })
        addAndMakeVisible (*label);

    // shapes, names, pictures and captions are matched by index, so a picture added or moved needs
    // its entry at the same place in each.
    const juce::Path* shapes[] = { &IconPaths::circledGloveRight, &IconPaths::circledPill,
                                   &IconPaths::circledHandTrackerBar, &IconPaths::circledSquiggle };
    const char* names[] = { "Ondo Gloves", "Sondi", "Leap Motion", "Micro:bit" };

    for (size_t i = 0; i < pictures.size(); ++i)
    {
        auto& picture = pictures[i];
        picture.setIcon (*shapes[i], 0);
        picture.setTransparentBackground();
        picture.setColours (getColourForId (::ColourIds::accent), getColourForId (::ColourIds::accent));
        // Every device loads the same example for now.
        picture.onClick = [this] { loadExamplePreset (examplePresetFileName); };
        // The release after a press on a picture goes to that picture, not to this component;
        // listening to it brings the release to mouseUp here.
        picture.addMouseListener (this, false);
        addAndMakeVisible (picture);

        setUpLabel (captions[i], names[i], 14.0f);
        addAndMakeVisible (captions[i]);
    }

    struct LinkSpec
    {
        Link link;
        const char* text;
        juce::URL (*page)();
    };

    // The buttons are stored by their Link value, which resized uses to place them, so the order
    // of this list does not matter.
    for (auto spec : { LinkSpec { manual, "Korvel\nManual", &WebPages::getManualIntroduction },
                       LinkSpec { tutorials, "Video\nTutorials", &WebPages::getDocumentation },
                       LinkSpec { community, "Ondo\nCommunity", &WebPages::getCommunity },
                       LinkSpec { phoneApp, "Download\nSondi", &WebPages::getPhoneApp } })
    {
        auto button = std::make_unique<WelcomeWindowButton> (spec.text);
        // The page function is copied out of spec, which is gone by the time of a click, and is
        // called only then.
        button->onClick = [this, page = spec.page]
        {
            // Calling an empty std::function would throw, so a click without an opener does
            // nothing.
            if (openWebPage)
                openWebPage (page());
        };
        addAndMakeVisible (*button);
        links[(size_t) spec.link] = std::move (button);
    }

    startButton.onClick = [this] { closeEnclosingDialog (*this, 0); };
    addAndMakeVisible (startButton);

    setUpLabel (tickBoxCaption, "Show this window at startup", 14.0f);
    tickBoxCaption.setMinimumHorizontalScale (0.5f); // the caption's box is narrower than its text
    addAndMakeVisible (tickBoxCaption);

    // The program never opens this window by itself, only Help > Show Welcome Window does: the box shows that,
    // unticked, and a click cannot make it say otherwise.
    tickBox.setToggleState (false, juce::dontSendNotification);
    tickBox.setEnabled (false);
    addAndMakeVisible (tickBox);

    // Comes last because setSize calls resized, which dereferences the link buttons made above.
    setSize (initialSize, initialSize);
}

// A click from the keyboard finds no mouse button down and closes the window at once; one with the
// mouse leaves the closing to mouseUp.
void WelcomeComponent::loadExamplePreset (const juce::String& presetFileName)
{
    // Asked first: the preset's question, opened below, takes the pictures' pressed state away.
    const auto pressedWithTheMouse = juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
    // The search includes subfolders and the first match is used. A missing folder gives an empty
    // list and so ends in the same alert as a missing file.
    const auto folder = InstalledResources::getFolder ("Presets");
    const auto found = folder.isDirectory() ? folder.findChildFiles (juce::File::findFiles, true, presetFileName)
                                            : juce::Array<juce::File>();

    if (found.isEmpty())
        return tellPresetCannotLoad (engine, "This preset file cannot be found, please try re-installing Korvel");

    // Still read here: one of the program's own installed files, found just above.
    const ThreadChecks::MessageThreadFileWork installedFile;
    auto preset = Preset::readPresetFile (engine, found.getFirst());

    if (preset == nullptr)
        return tellPresetCannotLoad (engine, "This preset file could not be read, please try re-installing Korvel");

    loadPendingPreset (std::move (preset));

    // A picture fires on the press. Its release still goes to this window, and a window gone before the release
    // arrives takes it along: the framework would go on holding the button down and lose the next click, the one
    // on the preset's own question. So a picture held down closes the window once it is let go.
    if (pressedWithTheMouse)
        closeWhenLetGo = true;
    else
        closeEnclosingDialog (*this, 0);
}

// Called for a release on this component and, as their listener, on the pictures. The flag is
// cleared as it is read, so one load closes the window once and other releases do nothing.
void WelcomeComponent::mouseUp (const juce::MouseEvent&)
{
    if (std::exchange (closeWhenLetGo, false))
        closeEnclosingDialog (*this, 0);
}

//==============================================================================
void WelcomeComponent::resized()
{
    auto area = getLocalBounds().reduced (50, 20);
    const auto width = area.getWidth();

    area.removeFromTop (30);
    title.setBounds (area.removeFromTop (50));
    greeting.setBounds (area.removeFromTop (20));
    area.removeFromTop (30);
    instruction.setBounds (area.removeFromTop (40));
    area.removeFromTop (30);

    // Each picture takes its share of what is left, which spreads the rounding: a width of 502
    // gives 125, 125, 126 and 126.
    auto pictureRow = area.removeFromTop (100);
    pictures[0].setBounds (pictureRow.removeFromLeft (width / 4));
    pictures[1].setBounds (pictureRow.removeFromLeft (pictureRow.getWidth() / 3));
    pictures[2].setBounds (pictureRow.removeFromLeft (pictureRow.getWidth() / 2));
    pictures[3].setBounds (pictureRow);

    area.removeFromTop (10);
    auto captionRow = area.removeFromTop (20);

    for (auto& caption : captions)
        caption.setBounds (captionRow.removeFromLeft (width / 4));

    area.removeFromTop (65);
    auto linkRow = area.removeFromTop (80).reduced (20, 0);

    // The first three links and their gaps take 399 pixels; community gets the rest of the row, so
    // its width alone follows the window's.
    for (auto link : { phoneApp, manual, tutorials })
    {
        links[(size_t) link]->setBounds (linkRow.removeFromLeft (123));
        linkRow.removeFromLeft (10);
    }

    links[(size_t) community]->setBounds (linkRow);

    area.removeFromTop (60);
    const auto band = area.removeFromTop (40);
    startButton.setBounds (juce::Rectangle<int> (250, 50).withCentre (band.getCentre()));

    auto bottom = area.removeFromBottom (20);
    auto square = bottom.removeFromRight (20);
    tickBox.setBounds (square.reduced (3));
    tickBoxCaption.setBounds (bottom.removeFromRight (150));
}

void WelcomeComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, false, {}, {});

    // These numbers must stay in step with resized, which places the children separately. In a
    // window tall enough, the upper frame runs from 140 to 370, around the instruction, pictures
    // and captions (150 to 350), and the lower one from 380 to 530, around the links (415 to 495).
    auto frames = juce::Rectangle<int> (50, 50, getWidth() - 100, getHeight() - 100);
    frames.removeFromTop (juce::jmin (getHeight() - 100, 90));
    const auto upper = frames.removeFromTop (230);
    frames.removeFromTop (10);
    const auto lower = frames.removeFromTop (150);

    g.setColour (juce::Colours::white);
    g.drawRect (upper, 2);
    g.drawRect (lower, 2);
}

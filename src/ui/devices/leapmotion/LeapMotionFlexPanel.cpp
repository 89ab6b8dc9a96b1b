/*
 * Shows flex values as bars, or one of two camera pictures, depending on the view mode. Values
 * arrive through setFingerFlex, which only stores them, while camera pictures are fetched from the
 * device during painting. The timer started in the constructor repaints the panel, so neither new
 * values nor a change of view asks for a repaint itself.
 */
#include "ui/devices/leapmotion/LeapMotionFlexPanel.h"

#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

LeapMotionFlexPanel::LeapMotionFlexPanel (LeapMotion& deviceToShow)
    : InspectorPanelComponent ("Flex"),
      device (deviceToShow)
{
    setTooltip (Tooltips::getTooltip (60));
    startTimer (refreshIntervalMs);
}

LeapMotionFlexPanel::~LeapMotionFlexPanel() { stopTimer(); }

void LeapMotionFlexPanel::setFingerFlex (int index, float value)
{
    // The unsigned casts test both ends at once, since a negative index becomes a huge number.
    if ((unsigned int) index < (unsigned int) numValues)
        flex[(size_t) index] = value;
}

void LeapMotionFlexPanel::mouseDown (const juce::MouseEvent& event)
{
    // Clicks that belong to another component are ignored. The mode runs 0, 1, 2 and back to 0,
    // and the next timer tick shows it.
    if (event.eventComponent == this)
        viewMode = (viewMode + 1) % 3;
}

void LeapMotionFlexPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    const auto area = contentArea.reduced (5);
    // Graphics::drawImage uses the context's current opacity, so an opaque colour is set before a
    // camera is painted.
    g.setColour (juce::Colours::black);

    if (viewMode == 0)
        paintBars (g, area);
    else
        paintCamera (g, area, viewMode - 1);
}

void LeapMotionFlexPanel::paintBars (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (getColourForId (ColourIds::accent));

    const auto margin = juce::jmin (area.getHeight(), 10);
    const auto barsTop = area.getY() + margin;
    const auto barsHeight = area.getHeight() - margin;
    const auto bottom = barsTop + barsHeight;

    auto x = area.getX() + juce::jmin (area.getWidth(), 3);
    auto widthLeft = area.getWidth() - juce::jmin (area.getWidth(), 3);

    for (int i = 0; i < numValues; ++i)
    {
        // Bars and gaps shrink to what is left, down to 0, so a narrow panel cuts off the last
        // bars instead of drawing outside. Fourteen bars with four wide and nine narrow gaps
        // between them need 140 + 56 + 36 = 232 pixels.
        const auto barWidth = juce::jmin (widthLeft, 10);
        // The top is measured from the panel's top, as the bars have always been drawn.
        const auto top = (int) ((1.0f - 0.75f * flex[(size_t) i]) * (float) barsHeight);
        g.fillRect (x, top, barWidth, juce::jmax (0, bottom - top));

        x += barWidth;
        widthLeft -= barWidth;

        // Wider gaps after the thumb, index, middle and ring.
        const auto gap = juce::jmin (widthLeft, (i == 1 || i == 4 || i == 7 || i == 10) ? 14 : 4);
        x += gap;
        widthLeft -= gap;
    }
}

void LeapMotionFlexPanel::paintCamera (juce::Graphics& g, juce::Rectangle<int> area, int camera)
{
    if (const auto camerasPicture = device.getCameraImage (camera))
    {
        if (! picture.isValid() || picture.getWidth() != camerasPicture->width ||
            picture.getHeight() != camerasPicture->height)
            picture = juce::Image (juce::Image::RGB, camerasPicture->width, camerasPicture->height, true);

        {
            // The inner block matters: BitmapData may hand its pixels back to the image only on
            // destruction, so it has to be gone before drawImage reads the picture.
            const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < camerasPicture->height; ++y)
                for (int x = 0; x < camerasPicture->width; ++x)
                {
                    // The bytes lie row by row without padding: in a picture 640 wide, x = 3, y =
                    // 2 is byte 1283.
                    const auto grey = camerasPicture->grey[(size_t) (y * camerasPicture->width + x)];
                    pixels.setPixelColour (x, y, juce::Colour (grey, grey, grey));
                }
        }

        g.drawImage (picture, area.getX() + 2, area.getY() + 2, juce::jmax (0, area.getWidth() - 4),
                     juce::jmax (0, area.getHeight() - 4), 0, 0, picture.getWidth(), picture.getHeight());
    }

    g.setColour (juce::Colours::white);
    g.setFont (12.0f);
    g.drawFittedText (camera == 0 ? "Camera 1" : "Camera 2", area.getX() + 10, area.getY() + 10, area.getWidth() - 5,
                      12, juce::Justification::left, 1);
}

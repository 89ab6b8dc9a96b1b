/*
 * Helpers that let user-interface tests judge what was painted and act as a person at the mouse
 * would. Components and list rows are drawn into images, which countPixels and sameInArea then
 * examine pixel by pixel. rowTextFits joins two of these steps: it paints one row at two widths
 * and compares the results. The finders look at windows that are already open, while
 * waitForFileChooser runs the message loop until one comes.
 */
#include "support/ComponentImages.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace testing_support
{
juce::Image renderComponent (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::File saveTestImage (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (KORVEL_TEST_BINARY_DIR).getChildFile ("ui-images");
    folder.createDirectory();

    auto file = folder.getChildFile (name + ".png");
    // A juce::FileOutputStream on an existing file starts at its end, so without this the new PNG
    // would follow the old one's bytes.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    // The failure is recorded without ending the test, and the file is returned even then.
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE_AT (__FILE__, __LINE__);

    return file;
}

juce::File writeSquareIcon (const juce::File& folder, const juce::String& name, juce::Colour colour)
{
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".svg");
    // Without its alpha the colour is six hex digits, so red gives fill="#FF0000"; a translucent
    // colour is written as opaque.
    file.replaceWithText ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
                          "<rect x=\"0\" y=\"0\" width=\"24\" height=\"24\" fill=\"#" +
                          colour.toDisplayString (false) + "\"/></svg>");
    return file;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    // The area must lie inside the image. The match is exact, so blended edge pixels of a shape do
    // not count.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (pixels.getPixelColour (x, y) == colour)
                ++count;

    return count;
}

juce::Image paintListRow (juce::ListBox& list, int row, int width)
{
    // Cleared to transparent, so that places the model leaves unpainted compare equal between two
    // images.
    juce::Image image (juce::Image::ARGB, width, list.getRowHeight(), true);
    juce::Graphics g (image);
    list.getModel()->paintListBoxItem (row, g, width, image.getHeight(), false);
    return image;
}

bool sameInArea (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool rowTextFits (juce::ListBox& list, int row, int rightMargin)
{
    const auto width = list.getWidth();
    // With a list 200 wide and a margin of 20, the row is painted 200 and 1200 wide and columns 0
    // to 179 are compared. Text shortened at 200 differs there. The margin leaves out what is
    // drawn against the right edge.
    return sameInArea (paintListRow (list, row, width), paintListRow (list, row, width + 1000),
                       { 0, 0, width - rightMargin, list.getRowHeight() });
}

juce::MouseEvent mouseEventOn (juce::Component& on, juce::Point<float> at, juce::ModifierKeys mods, int numClicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &on,
             &on,
             now,
             at,
             now,
             numClicks,
             false };
}
juce::Array<juce::CallOutBox*> findOpenCallOutBoxes()
{
    juce::Array<juce::CallOutBox*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            found.add (box);

    return found;
}

juce::FileChooserDialogBox* waitForFileChooser (int timeoutMs)
{
    const auto open = []
    { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()); };

    runMessageLoopUntil ([&] { return open() != nullptr; }, timeoutMs);
    // Asked again after the wait, so a time-out gives nullptr by the same test.
    return open();
}
} // namespace testing_support

/*
 * Draws a stick figure from the current contents of the joints array. The timer asks for the
 * repaints, so whoever writes the joints need not do so, and paintContent() sends both ends of
 * each bone through mapJoint() to get pixels.
 */
#include "ui/devices/StickPersonPanel.h"

#include "ui/look/ThemeColours.h"

// Each index must stay below numJoints, as paintContent() does not check it. A pair added here
// needs numBones raised as well.
const std::array<std::array<int, 2>, StickPersonPanel::numBones> StickPersonPanel::bones { { { 0, 1 },
                                                                                             { 1, 2 },
                                                                                             { 6, 5 },
                                                                                             { 5, 4 },
                                                                                             { 4, 3 },
                                                                                             { 10, 9 },
                                                                                             { 9, 8 },
                                                                                             { 8, 7 },
                                                                                             { 2, 12 },
                                                                                             { 2, 11 },
                                                                                             { 12, 14 },
                                                                                             { 14, 16 },
                                                                                             { 11, 13 },
                                                                                             { 13, 15 } } };

StickPersonPanel::StickPersonPanel() : InspectorPanelComponent ("Body") { startTimer (100); }

juce::Point<float> StickPersonPanel::mapJoint (juce::Point<float> joint, juce::Rectangle<int> area)
{
    // The centre of the area is the origin and a positive y points down. With an area at x = 10
    // and 300 wide, a joint at 0.5 lands at 75 + 160 = 235. Values beyond -1 ... 1 are not clamped
    // and fall outside the area.
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();
    return { joint.x * 0.5f * w + (float) (area.getWidth() / 2 + area.getX()),
             joint.y * 0.5f * h + (float) (area.getHeight() / 2 + area.getY()) };
}

void StickPersonPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (juce::Colours::black);
    g.fillRect (area);

    g.setColour (getColourForId (ColourIds::accent));

    // Joints start at (0, 0), so the figure is a single point in the centre until they are
    // written.
    for (const auto& bone : bones)
        g.drawLine ({ mapJoint (joints[(size_t) bone[0]], area), mapJoint (joints[(size_t) bone[1]], area) });

    // Drawn last so that the dot covers the end of the bone; the offset of 5 centres its 10 pixels
    // on the joint.
    const auto head = mapJoint (joints[0], area);
    g.setColour (juce::Colours::white);
    g.fillEllipse (head.x - 5.0f, head.y - 5.0f, 10.0f, 10.0f);
}

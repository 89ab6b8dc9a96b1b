#pragma once

#include <juce_core/juce_core.h>

/**
    Writes the document to a temporary file beside the target and renames it
    over the target only when every byte reached the disk, so that a failed or
    interrupted write leaves the earlier file whole. Returns whether the target
    now holds the document.
*/
bool writeXmlFileSafely (const juce::XmlElement& document, const juce::File& target,
                         const juce::XmlElement::TextFormat& format = {});

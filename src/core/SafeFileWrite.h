#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    Writes the bytes to a temporary file beside the target and renames it over
    the target only when every byte reached the disk, so that a failed or
    interrupted write leaves the earlier file whole; a request to end the
    program at once waits for it, a bounded while. Returns whether the target
    now holds the bytes.
*/
bool writeFileSafely (const void* data, size_t numBytes, const juce::File& target);

/** As writeFileSafely, for an XML document in the given format. */
bool writeXmlFileSafely (const juce::XmlElement& document, const juce::File& target,
                         const juce::XmlElement::TextFormat& format = {});

/**
    For a temporary file that writeFileSafely left beside its target when the
    write was cut short (the program ended while it wrote): the target it was
    written for. Nothing for any other file.
*/
std::optional<juce::File> targetOfUnfinishedWrite (const juce::File& file);

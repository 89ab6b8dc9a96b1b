#pragma once

#include "platform/FileProgress.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/**
    Writes the bytes to a temporary file beside the target and renames it over
    the target only when every byte reached the disk, so that a failed or
    interrupted write leaves the earlier file whole and no temporary file
    behind; a request to end the program at once waits for it, a bounded
    while. A target that is a symbolic link stays one: the file it names is
    replaced. The file replaced keeps its mode; one the user may not write is
    left as it is ("no permission to write there"). The result is a failure,
    with why in describeWriteError's words, unless the target now holds the
    bytes. How far it has come is kept in progress, when given; a write told
    to stop there ends at its next piece, or before its file takes the
    target's name, and one whose mayName (asked once the bytes are whole on
    the disk; it may wait) says no is not named either: it fails, its
    temporary file removed and the target as it was. The temporary file's
    name is hidden and never ends as the target's does
    (".Show.korvel.0a1b2c3d.korvel-tmp"), so that one left by a write cut
    short (the program killed) is never taken for the file itself.
*/
juce::Result writeFileSafely (const void* data, size_t numBytes, const juce::File& target,
                              FileProgress* progress = nullptr, const std::function<bool()>& mayName = {});

/** As writeFileSafely, for an XML document in the given format. */
juce::Result writeXmlFileSafely (const juce::XmlElement& document, const juce::File& target,
                                 const juce::XmlElement::TextFormat& format = {});

/** Makes the folder with any missing above it; when it cannot be made, why, in describeWriteError's words. */
juce::Result createFolderForWriting (const juce::File& folder);

/**
    Why a write failed, as the user is told it (after "could not write this
    file: "): "no space left on the disk", "the disk is read-only", "no
    permission to write there", "it was stopped as Korvel ended" (a write
    told to stop), or the system's own words for the error number.
*/
juce::String describeWriteError (int systemErrorNumber);

/**
    The longest name, in bytes, that a file in the folder may have for the
    temporary file of its writes to carry all of it, so that one left by a
    write cut short names its target (targetOfUnfinishedWrite). A longer name
    is written as well, through a temporary file of a shortened name.
*/
size_t maxWholeNameBytes (const juce::File& folder);

/**
    For a temporary file that writeFileSafely left beside its target when the
    write was cut short (the program ended while it wrote), by this version's
    names or the earlier ones ("Show_temp0a1b2c3d.korvel"): the target it was
    written for. Nothing for any other file.
*/
std::optional<juce::File> targetOfUnfinishedWrite (const juce::File& file);

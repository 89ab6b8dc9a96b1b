#pragma once

#include <juce_core/juce_core.h>

/** The processor plug-ins that the tests build (paths to the built libraries). */
namespace test_processors
{
inline const char* const scaler = KORVEL_TEST_PROCESSOR_SCALER; // "scaler": 1 in, 2 out, gain/output/enabled
inline const char* const secondScaler = KORVEL_TEST_PROCESSOR_SECOND_SCALER;   // "scaler" again, "a second scaler"
inline const char* const impostor = KORVEL_TEST_PROCESSOR_IMPOSTOR;            // "invert", "an impostor"
inline const char* const upperCase = KORVEL_TEST_PROCESSOR_UPPER_CASE;         // "Zoom"
inline const char* const none = KORVEL_TEST_PROCESSOR_NONE;                    // createProcessor returns null
inline const char* const noExport = KORVEL_TEST_PROCESSOR_NO_EXPORT;           // no createProcessor at all
inline const char* const withNeighbour = KORVEL_TEST_PROCESSOR_WITH_NEIGHBOUR; // "neighbour": its gain's default, 3,
                                                                               // comes from the library beside it
inline const char* const neighbourLibrary = KORVEL_TEST_PROCESSOR_NEIGHBOUR_LIBRARY; // that library, by its file name
// The same with a library of its own beside it, which no other test loads.
inline const char* const linkedWithNeighbour = KORVEL_TEST_PROCESSOR_LINKED_WITH_NEIGHBOUR;
inline const char* const linkedNeighbourLibrary = KORVEL_TEST_PROCESSOR_LINKED_NEIGHBOUR_LIBRARY;

/** Copies a built plug-in into the user's processor folder under this file name; returns the copy. */
juce::File install (const char* builtLibrary, const juce::String& fileName);

/** Whether the library at this path is loaded in this process. */
bool isLoaded (const juce::File& library);
} // namespace test_processors

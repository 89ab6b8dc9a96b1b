#pragma once

#include "core/DeclareIdentifier.h"

/** Node types and property names of the output devices and transports. */
namespace IDs
{
// Output device nodes, children of a MAPPINGOUTPUT
KORVEL_ID (MIDIOUTPUT)
KORVEL_ID (OSCOUTPUT)
KORVEL_ID (SCENESWITCHOUTPUT)
KORVEL_ID (DEVICEFEEDBACKOUTPUT)
KORVEL_ID (GLOBALMUTEOUTPUT)
KORVEL_ID (SYSTEMCONTROLOUTPUT)
KORVEL_ID (SPEECHOUTPUT)

// Every output device (Mute comes from DeviceIDs.h)
KORVEL_ID (Solo)

// MIDIOUTPUT
KORVEL_ID (MidiOutputPort)
KORVEL_ID (MessageType)
KORVEL_ID (Channel)
KORVEL_ID (MIDINumber)
KORVEL_ID (NoteLength)

// OSCOUTPUT
KORVEL_ID (AddressPattern)
KORVEL_ID (IPAddress)
KORVEL_ID (SendPort)
KORVEL_ID (OscOutputType)
KORVEL_ID (OscDestination)
KORVEL_ID (IgnoreReceivedValue)
KORVEL_ID (SendValueType)

// The OSC destination list, kept in the settings under OscDestinationList
// (Name and UniqueId come from ModelIDs.h, IPAddress from above)
KORVEL_ID (OscDestinationList)
KORVEL_ID (OSCDESTINATIONLIST)
KORVEL_ID (OSCDESTINATION)
KORVEL_ID (Port)

// SCENESWITCHOUTPUT
KORVEL_ID (SceneToSwitchTo)

// DEVICEFEEDBACKOUTPUT (DeviceUniqueId, OutputValue and Valid come from the device and model headers)
KORVEL_ID (OutputIdentifier)

// SYSTEMCONTROLOUTPUT and the values of its Action
KORVEL_ID (Action)
KORVEL_ID (FilePath)
KORVEL_ID (KeynoteNextSlide)
KORVEL_ID (KeynotePreviousSlide)
KORVEL_ID (LoadFile)

// SPEECHOUTPUT
KORVEL_ID (Text)
KORVEL_ID (Voice)
KORVEL_ID (Volume)
KORVEL_ID (WordsPerMinute)

} // namespace IDs

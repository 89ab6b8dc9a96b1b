#pragma once

#include "model/DeclareIdentifier.h"

/** Node types and property names of the project model and the mapping engine. */
namespace IDs
{
// Project root
KORVEL_ID (KORVEL)
KORVEL_ID (version)
KORVEL_ID (GlobalMute)
KORVEL_ID (PerformMode)

KORVEL_ID (ARRANGEMENTMANAGER)

// Settings store keys, in the order their defaults are registered
KORVEL_ID (UITheme)
KORVEL_ID (RecentFiles)
KORVEL_ID (ShowWelcomeWindowOnStartup)
KORVEL_ID (SceneSwitchMidiChannel)
KORVEL_ID (ArrangementSwitchMidiChannel)
KORVEL_ID (AgreedToEULA)
KORVEL_ID (UserFeedbackEmail)
KORVEL_ID (UserFeedbackName)
KORVEL_ID (DuverConfigRouterName)
KORVEL_ID (EnableXsensSuitDevice)
KORVEL_ID (EnableRoridoDevice)
KORVEL_ID (EnableSensorModuleDevice)
KORVEL_ID (EnableDuvororevo)
KORVEL_ID (EnableIMUMocapDevice)
KORVEL_ID (EnableOndoGlovesV2Device)
KORVEL_ID (MappingOutputInitialContent)
KORVEL_ID (SceneNotesFontSize)
KORVEL_ID (DuverZaridUouterRegion)
KORVEL_ID (DuverGloveEnableMagnetometer)
KORVEL_ID (DefaultGloveType)
KORVEL_ID (DuverGloveHealthCheckTesterName)
KORVEL_ID (GloveHealthCheckTestType)
KORVEL_ID (DuverGloveUseDUVERCase)
KORVEL_ID (OscOutputsDefaultType)
KORVEL_ID (UserInterfaceScale)
KORVEL_ID (ConsentToCrashReports)
KORVEL_ID (DeveloperKey)

// Input combinations
KORVEL_ID (INPUTCOMBINATION)
KORVEL_ID (INPUTIDENTIFIER)
KORVEL_ID (Valid)
KORVEL_ID (InputEventThreshold)
KORVEL_ID (Name)
KORVEL_ID (InputId)
KORVEL_ID (InputType)
KORVEL_ID (Inverted)

// Scene nodes: MAPPINGINPUT, MAPPINGOUTPUT, SIGNALPROCESSOR
KORVEL_ID (UniqueId)

// Mapping outputs: MAPPINGOUTPUT children of a scene's MAPPINGOUTPUTLIST
KORVEL_ID (MAPPINGOUTPUTLIST)
KORVEL_ID (MAPPINGOUTPUT)
KORVEL_ID (LabelColour)
KORVEL_ID (Initialiser)
KORVEL_ID (ExitMessage)
KORVEL_ID (OutputValue)
KORVEL_ID (ViewIsExpanded)
KORVEL_ID (SendMessageButtonPressed)

// Patch cords: CONNECTEDNODE children of a scene's CONNECTEDNODELIST
KORVEL_ID (CONNECTEDNODELIST)
KORVEL_ID (CONNECTEDNODE)
KORVEL_ID (SourceUniqueId)
KORVEL_ID (DestinationUniqueId)
KORVEL_ID (SourcePortNumber)
KORVEL_ID (DestinationPortNumber)

// Signal processors: SIGNALPROCESSOR children of a scene's SIGNALPROCESSORLIST
KORVEL_ID (SIGNALPROCESSOR)
KORVEL_ID (YPosition)
KORVEL_ID (ProcessorId)
KORVEL_ID (Description)
KORVEL_ID (Active)
KORVEL_ID (NumReceivePorts)
KORVEL_ID (NumSendPorts)
KORVEL_ID (PARAMETERS)
KORVEL_ID (SIGNALPROCESSORPARAMETER)
KORVEL_ID (ParameterID)
KORVEL_ID (Value)
KORVEL_ID (Type)

} // namespace IDs

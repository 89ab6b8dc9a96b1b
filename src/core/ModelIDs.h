#pragma once

#include "core/DeclareIdentifier.h"

/** Node types and property names of the project model and the mapping engine. */
namespace IDs
{
// Project root
KORVEL_ID (KORVEL)
KORVEL_ID (version)
KORVEL_ID (GlobalMute)
KORVEL_ID (PerformMode)

KORVEL_ID (ARRANGEMENTMANAGER)
KORVEL_ID (CurrentArrangement)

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
KORVEL_ID (DeveloperAccessCode)   // what DeveloperKey must equal; never written by the program
KORVEL_ID (VersionServiceAddress) // where the version check asks; the maker's service when missing
KORVEL_ID (ConsentToVersionCheck) // 0 not asked, 1 declined, 2 agreed: whether the version is checked at start-up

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

// Mapping inputs: MAPPINGINPUT children of a scene's MAPPINGINPUTLIST
KORVEL_ID (MAPPINGINPUTLIST)
KORVEL_ID (MAPPINGINPUT)
KORVEL_ID (InputMin)
KORVEL_ID (InputMax)
KORVEL_ID (OutputMin)
KORVEL_ID (OutputMax)
KORVEL_ID (WarpFactor)
KORVEL_ID (AltOutputValue)
KORVEL_ID (OutputVelocitySensitive)
KORVEL_ID (AltOutputVelocitySensitive)
KORVEL_ID (ToggleMode)
KORVEL_ID (MovementThreshold)
KORVEL_ID (MovementThresholdEnabled)
KORVEL_ID (ThresholdOnsetValue)
KORVEL_ID (ThresholdReleaseValue)
KORVEL_ID (ShouldSendValueOnThresholdOnset)
KORVEL_ID (ShouldSendValueOnThresholdRelease)
KORVEL_ID (InputValueMode)
KORVEL_ID (ShouldSendResetMessages)
KORVEL_ID (ResetMessageValue)
KORVEL_ID (ResetMessageRampTimeInMilliseconds)
KORVEL_ID (ShouldAutoGenerateName) // and Type, below

// Announcements on a MAPPINGINPUT node: from the editors, and of its output activity
KORVEL_ID (SendAltMessageButtonPressed)
KORVEL_ID (SelectedAsCurrentMovementSignalSource)
KORVEL_ID (SelectedAsCurrentEventSignalSource)
KORVEL_ID (InputMessageSent)
KORVEL_ID (InputMessageEnd)
KORVEL_ID (AltInputMessageSent)
KORVEL_ID (AltInputMessageEnded)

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

// Names of older project files, read only by the upgrade
KORVEL_ID (DeviceIndex) // of an INPUTIDENTIFIER or a DEVICEFEEDBACKOUTPUT
KORVEL_ID (MappingInputUniqueId)
KORVEL_ID (MappingOutputUniqueId)
KORVEL_ID (MappingInputPortNumber)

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

// Arrangements: ARRANGEMENT children of the ARRANGEMENTMANAGER
KORVEL_ID (ARRANGEMENT)
KORVEL_ID (NumScenes)
KORVEL_ID (CurrentScene)
KORVEL_ID (SoloCount)
KORVEL_ID (AssociatedProjectFileList)
KORVEL_ID (AutoLoadAssociatedFiles)
KORVEL_ID (MidiAssignment)

// Scenes: SCENE children of an ARRANGEMENT, with their node lists
KORVEL_ID (SCENE)
KORVEL_ID (Title)
KORVEL_ID (IsGlobal)
KORVEL_ID (IgnoreGlobalScenes)
KORVEL_ID (IsStartUpScene)
KORVEL_ID (Colour)
KORVEL_ID (INSTRUMENTLIST)
KORVEL_ID (SIGNALPROCESSORLIST)

// Announcements: requests to a SCENE node, and the scene's word on a node it has just built
KORVEL_ID (SendInitialisers)
KORVEL_ID (SendExitMessages)
KORVEL_ID (NODECREATED)

// Announced on a SCENE node when what the scene had to cut short of a value's way changes (Scene::getDeliveryCutNotice)
KORVEL_ID (DeliveryCut)

// Announced by the scene editor. SelectAll on the current scene: its canvas selects every tile. Select and
// Display on an output node of a MAPPINGOUTPUT: a row of it was chosen on the canvas, or the inspector
// opened on it; the inspector's output list then selects it.
KORVEL_ID (SelectAll)
KORVEL_ID (Select)
KORVEL_ID (Display)

} // namespace IDs

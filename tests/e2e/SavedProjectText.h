#pragma once

// Project files as the program stores them, written out by the end-to-end
// tests that start the program on a project of their own.

#include <juce_core/juce_core.h>

#include <vector>

/** A mapping's three elements, each for its own list of the scene. */
struct StoredMapping
{
    juce::String input, output, cord;
};

/**
    A mapping of one movement input of a device to a controller of MIDI
    channel 2, as the program stores it: the peer moving the input moves the
    controller at the port, which tells the test that the device is connected.
*/
inline StoredMapping controllerMapping (int index, int deviceId, const juce::String& inputId, int controller)
{
    const auto inputUid = juce::String (1765700000000 + 2 * index);
    const auto outputUid = juce::String (1765700000001 + 2 * index);
    StoredMapping m;
    m.input = "          <MAPPINGINPUT UniqueId=\"" + inputUid +
              "\" LabelColour=\"ff91c3fd\" InputMin=\"0.0\" InputMax=\"1.0\" OutputMin=\"0.0\""
              " OutputMax=\"127.0\" WarpFactor=\"0.0\" OutputValue=\"127\" AltOutputValue=\"0\""
              " OutputVelocitySensitive=\"0\" AltOutputVelocitySensitive=\"0\" ToggleMode=\"0\""
              " MovementThreshold=\"0.5\" MovementThresholdEnabled=\"0\" ThresholdOnsetValue=\"127\""
              " ThresholdReleaseValue=\"0\" ShouldSendValueOnThresholdOnset=\"1\""
              " ShouldSendValueOnThresholdRelease=\"0\" InputValueMode=\"0\" ShouldSendResetMessages=\"0\""
              " ResetMessageValue=\"0\" ResetMessageRampTimeInMilliseconds=\"0\" Name=\"" +
              inputId +
              "\" ShouldAutoGenerateName=\"0\" Type=\"0\">\n"
              "            <INPUTCOMBINATION Valid=\"1\" InputEventThreshold=\"0.4000000059604645\" Name=\"\">\n"
              "              <INPUTIDENTIFIER DeviceUniqueId=\"" +
              juce::String (deviceId) + "\" InputId=\"" + inputId +
              "\" InputType=\"3\" Inverted=\"0\"/>\n"
              "            </INPUTCOMBINATION>\n"
              "          </MAPPINGINPUT>\n";
    m.output = "          <MAPPINGOUTPUT UniqueId=\"" + outputUid +
               "\" LabelColour=\"ff6ecffc\" Mute=\"0\" Solo=\"0\" Name=\"\" Initialiser=\"0\" ExitMessage=\"0\""
               " OutputValue=\"1\" ViewIsExpanded=\"0\">\n"
               "            <MIDIOUTPUT MessageType=\"3\" Channel=\"2\" MIDINumber=\"" +
               juce::String (controller) +
               "\" Mute=\"0\" Solo=\"0\" MidiOutputPort=\"Korvel\" NoteLength=\"1000\"/>\n"
               "          </MAPPINGOUTPUT>\n";
    m.cord = "          <CONNECTEDNODE SourceUniqueId=\"" + inputUid + "\" DestinationUniqueId=\"" + outputUid +
             "\" SourcePortNumber=\"0\" DestinationPortNumber=\"0\"/>\n";
    return m;
}

/** A project file of these devices (their DEVICE elements) and one scene of these mappings. */
inline juce::String projectText (const juce::String& devices, const std::vector<StoredMapping>& mappings = {})
{
    juce::String inputs, outputs, cords;

    for (const auto& m : mappings)
    {
        inputs << m.input;
        outputs << m.output;
        cords << m.cord;
    }

    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">\n"
           "  <ARRANGEMENTMANAGER CurrentArrangement=\"0\">\n"
           "    <ARRANGEMENT Name=\"Devices\" NumScenes=\"1\" CurrentScene=\"0\" SoloCount=\"0\""
           " AssociatedProjectFileList=\"\" AutoLoadAssociatedFiles=\"0\" MidiAssignment=\"\">\n"
           "      <SCENE Title=\"Every kind\" IsGlobal=\"0\" IgnoreGlobalScenes=\"0\" IsStartUpScene=\"0\""
           " Description=\"\" Colour=\"\">\n"
           "        <MAPPINGINPUTLIST>\n" +
           inputs +
           "        </MAPPINGINPUTLIST>\n"
           "        <MAPPINGOUTPUTLIST>\n" +
           outputs +
           "        </MAPPINGOUTPUTLIST>\n"
           "        <CONNECTEDNODELIST>\n" +
           cords +
           "        </CONNECTEDNODELIST>\n"
           "        <INSTRUMENTLIST/>\n"
           "        <SIGNALPROCESSORLIST/>\n"
           "      </SCENE>\n"
           "    </ARRANGEMENT>\n"
           "  </ARRANGEMENTMANAGER>\n"
           "  <DEVICEMANGER CurrentDevice=\"-1\">\n" +
           devices +
           "  </DEVICEMANGER>\n"
           "</KORVEL>\n";
}

/*
 * Looks up the help texts of the user interface by number. The texts sit in one constant map that
 * is built on the first request and shared by the later ones. getTooltip makes sure the singleton
 * exists, searches the map and returns a copy of the text, or an empty string for a number the map
 * lacks. The numbers are the only link between a control and its text, so renumbering an entry
 * changes what its callers show without any compile error.
 */
#include "ui/look/Tooltips.h"

#include <map>

// Supplies the definitions behind the singleton's static members, so it belongs at file scope and
// in exactly one source file; a second copy elsewhere would define them twice. It creates no
// object by itself: that happens at the first getInstance call.
JUCE_IMPLEMENT_SINGLETON (Tooltips)

namespace
{
// The map is a static local, so it is built when first needed and not at program start, and the
// language guarantees that simultaneous first calls build it only once. Each number may appear
// once: from an initialiser list a map keeps one entry per key, so a repeated number would compile
// and one of its texts would silently be lost. Long texts are adjacent literals that the compiler
// joins with nothing between them, so the space at a break must be inside one of the pieces, as in
// "When you " followed by "activate" in entry 0. Line breaks appear only where \n is written.
const std::map<int, juce::String>& getTable()
{
    // Texts as the user sees them, typing errors included.
    static const std::map<int, juce::String> table{
        {0, "Add associated, non-Korvel files to this Arrangement, for example text files or a DAW project. \nWhen you "
            "activate Perform Mode (Alt + P) files with 'Auto-Load' ticked will automatically be loaded when you open "
            "this Arrangment."},
        {1, "The second input indicator lights up lime green when the chosen input of this mapping becomes active "
            "while in toggle or gate mode"},
        {2, "Trigger: once a chord is started, only other chords will end it\n\nGate: the chord stops as soon as you "
            "stop playing it."},
        {3, "Click to edit the name of this Chord Machine"},
        {4, "Click to open a new window that displays the connection info for this device. You will want to see a flat "
            "line for a perfect connection. If the line is fluctuating a lot, you are most likely experiencing Wi-Fi "
            "interference. You can use the Wi-Fi Network Analyser (see Tools) to check out the local Wi-Fi networks."},
        {5, "Current Scene Name"},
        {6, "The current direction"},
        {7, "Click to select one of the 12 chords in this Chord Machine to edit the device inputs and the notes for "
            "that chord. The selected chord has a white line around it and the whole button turns orange when the "
            "chord is played by the inputs you have chosen."},
        {8, "Click any note on the piano layout to add to this chord. Click the note again to remove it. The name of "
            "the chord will change automatically according to the notes that are added."},
        {9, "Clicking this button will send out the MIDI notes of this chord so you can test what you have programmed "
            "without having to use your input device. \n\nNote: you do need to have your music software or hardware "
            "connected to hear the chord."},
        {10, "Click to clear all the notes from this chord."},
        {11, "Click to copy the notes of this chord"},
        {12, "Click to paste the notes of another chord you just copied"},
        {13, "The Velocity of the notes in this Chord Machine. Type the desired value in the number box or use the "
             "dial to change it"},
        {14, "The amount of spread in miliseconds between the notes in this chord when you play it from the lowest to "
             "the highest note. Type the desired value in the number box or use the dial to change it."},
        {15, "Transpose all the notes in this chord by one semitone by clicking the -1 or +1 button. You can also "
             "transpose all the chords of this Chord Machine with the transpose button in the toolbar."},
        {16, "Transpose all the notes in this chord by one octave by clicking the -1 or +1 button. You can also "
             "transpose all the chords of this Chord Machine with the transpose button in the toolbar."},
        {17,
         "The Transpose button will transpose all the chords in this Chord Machine. Pick the number of semitones you "
         "want to transpose the chords from the dropdown menu and then click the Transpose button. \n\nNote: There is "
         "no way to use the undo shortcut (Ctrl + Z) on this transposition, you can however transpose it back."},
        {18, "Click to stop all the chords from sounding"},
        {19, "Delete the current Arrangement"},
        {20, "Drum Hits are sharp movements. Trigger a 'drum hit' with the side of your hand down, a 'bounce' with a "
             "flat hand down and a 'wrist flick' by flicking your wrist"},
        {21, "Name of the current Device."},
        {22, "List of the available Device Inputs. To use these an input into the Inputs Panel of an existing Mapping "
             "Input or drag it straight into the Scene to create a new Mapping Input."},
        {23, "Ondo Glove specific control of the vibration motors, LED or Set Forwards. Choose which device you want "
             "to affect."},
        {24,
         "Choose the type of Device Feedback you want to control.\n\nLED Colour: Pick the colour to switch the glove's "
         "LED colour. For the gradient option you choose two colours and endpoint input values (mix and max) that "
         "correspond to the continuous movement input values to fade between the two colours while you fade between "
         "the values.\n\nVibration: Sends a buzz to the motor on the top of the glove. In the dropdown menu you can "
         "choose between the different types of vibrations.\n\nSet Forwards: This feedback allows you to define or "
         "re-define the \"forward\" direction, which then adjusts left, right, and backwards relative to the set "
         "forward position. This is extremely useful to map to a dedicated input, such as one of the buttons, in an "
         "always-active scene so that you can always adjust forward relative to your body if you're moving around"},
        {25, "Send the value through the main output port immediately"},
        {26, "Send the value through the bottom output port immediately"},
        {27, "The value to be sent from the main output port"},
        {28, "The value to be sent from the bottom output port"},
        {29, "Trigger: event launches a single port \nToggle: event launches output ports alternatively \nGate: bottom "
             "output port launches when event ends. \n\nFor example, if you have 'Fist' as a Device Input:\nIn Trigger "
             "Mode, making a Fist will trigger the value set in the Output Value number box. \nIn Toggle Mode, the "
             "first time you make a Fist, it will trigger the Output Value, the second time you make a Fist it will "
             "trigger the Alternative Output Value.\nIn Gate Mode, when you make a Fist it will trigger the Output "
             "Value, and as soon as you let go of your Fist it will trigger the Alternative Output Value."},
        {30, "Add an Exit Message to this mapping output - its ouput will be automatically sent when leaving the "
             "scene.\n\nNOTE: Initialiser and Exit Messages do not require any inputs to be connected to them. Mapping "
             "Outputs that have Scene Switches can't be Initialisers or Exist Messages."},
        {31, "Send your feedback directly to the Ondo team"},
        {32, "A firmware update is required. Click here to update your glove firmware"},
        {33, "Mute/Unmute all outputs from Korvel"},
        {34, "Indicates if any outputs are set to solo - clicking removes solo on all outputs"},
        {35, "Press your glove button and see this icon light up. Ctrl + click to link your button directly to 'Set "
             "Forwards'"},
        {36, "Click this button to feel the haptic feedback in your gloves"},
        {37, "Displaying the current colour of the LED on your glove"},
        {38, "Change the behaviour of the status LEDs on the wrist of the glove"},
        {39, "View and calibrate glove flex sensor values and configure specific inputs & outputs."},
        {40, "Calibrate to normalise the fingerbend data. Click this button, alternate between a fist and open hand a "
             "few times and then click again"},
        {41, "The current state of the pads on the Pads Page in Sondi."},
        {42, "The current state of the sliders on the Sliders Page in Sondi. The state of sliders will be synced with "
             "Sondi by default. You can change this in the Settings within Sondi by unticking 'Sync Sliders On "
             "Connection'."},
        {43, "Send this glove to sleep to stop it turning on during transport"},
        {44, "The current state of the buttons on the Buttons Page in Sondi. "},
        {45, "Select which phone you want to connect to this Sondi Device. Note that your phone will only connect when "
             "you have Sondi open on your phone."},
        {46, "Perform a Glove health check"},
        {47, "Drag in device inputs or combinations of device inputs from the sidebar and make the chosen movements to "
             "launch the connected Mapping Output or Instrument.\n\nCtrl+Click on any input to invert it, for example "
             "you can turn 'Fist' into 'Not Fist'."},
        {48, "The input indicator lights up lime green when the chosen input of this mapping becomes active"},
        {49, "The maximum and minimum values being received from the device"},
        {50, "The current input minimum value"},
        {51, "The current input maximum value"},
        {52, "Click to set the input minimum to the value being received from the device now"},
        {53, "Click to set the input maximum to the value being received from the device now"},
        {54, "Choose the movement type you want to track.\nNormal: tracking the absolute value of the "
             "movement.\nChange: tracking the speed of the movement"},
        {55, "Add an Initialiser to this mapping output - its value will be automatically sent when entering the "
             "scene. \n\nNOTE: Initialiser and Exit Messages do not require any inputs to be connected to them. "
             "Mapping Outputs that have Scene Switches can't be Initialisers or Exist Messages."},
        {56, "The MIDI Channel the output of this Instrument is sent to. \n\nThere are 16 MIDI channels per port, "
             "enabling different instruments or different pieces of hardware to listen out for specific channels. For "
             "instance, one might choose always to send synthesizer messages to Channel 2, and all bass note messages "
             "to Channel 3 - that way you can control two different sounds at the same time and have the possibility "
             "to send different notes to each sound.\n\nOnly one MIDI channel can be selected per Instrument."},
        {57,
         "The Output Port the MIDI messages from this Instrument are being sent from. \n\nDefault is Korvel, but you "
         "can also send it straight to a MIDI hardware instrument like for example a synthesizer or harmoniser. If the "
         "hardware is connected to your machine it will show up in the dropdown menu.\n\nIf you are connecting Korvel "
         "to your DAW for the first time you might need to activate the Korvel port in the DAW preferences."},
        {58, "Ctrl + click or right click here to copy, cut, duplicate, delete this Instrument or change its colour. "
             "Double click the bottom of this component to edit the name of this Instrument."},
        {59, "Ctrl + click or right click here to edit the name of this Instrument"},
        {60, "Click to switch between three different representations of your real-time hand movement above the Leap "
             "Motion. \nView 1: Flex per finger \nView 2: Camera 1 \nView 3: Camera 2"},
        {61, "This panel shows the current position - the height and the XY position - of your hand above the Leap "
             "Motion."},
        {62, "Select which hand you want this Leap Motion device to detect. Choose 'Nearest' if you want to control "
             "your mappings with either hand. If you want to make mappings that are specific to both hands, you can "
             "add another Leap Motion device and choose 'Left' for one and 'Right' for the other. For this last "
             "manouvre you only use one Leap Motion."},
        {63, "Mute"},
        {64, "Mapping Input \n\nAdd one or more device inputs to a Mapping Input and connect to a Mapping Output to "
             "control the output with the input. \n\nThe icon indicates whether the mapping represents a (continuous) "
             "movement or an event.\n\nDouble click the name to edit the Mapping Name.\n\nCtrl+Click to see other "
             "options like copy/paste and to change the colour of this mapping."},
        {65, "If enabled, mapping inputs will auto-name themselves according to the inputs they are composed of"},
        {66, "Clik to edit the name of this Mapping Input"},
        {67, "The real-time movement data coming from your device"},
        {68, "Mapping Output. \n\nChoose the Output Type of this mapping or a combination of different Output Types "
             "below. \n\nThe message in this mapping will be sent out of Korvel once the connected Mapping Input is "
             "activated. \n\nAn I or X icon indicates that its a Initialiser or an Exit Message, meaning the value of "
             "this mapping will be sent automatically when entering or leaving this Scene. \n\nYou can also send a "
             "value manually by doing Ctrl+Shift+Double Click on the mapping."},
        {69, "Set the value to be sent for initialisers and exit messages"},
        {70, "Clik to edit the name of this Mapping Output"},
        {71, "Solo this mapping output"},
        {72, "Mute this mapping output"},
        {73, "Send Initialiser or Exit Message value as an output immediately. You can also send the value by "
             "Cmd+Shft+Double Clicking on the mapping"},
        {74, "An output attached to this Mapping. Click to reveal its settings."},
        {75, "This MIDI control change message has a special purpose. It is advised to take care when sending it to "
             "other devices"},
        {76, "The standard MIDI name for this controller number"},
        {77,
         "The port that will be used to send the MIDI message from. \n\nDefault is Korvel. If you are connecting "
         "Korvel to your DAW for the first time you might need to activate the Korvel port in the DAW preferences."},
        {78, "MIDI Message Type \n\nControl Change: Control changes are used to provide continuous control of a "
             "parameter, such as volume or panning. For MIDI mapping to many continuous parameters in Ableton Live you "
             "will most often use a MIDI CC number.\n\nNote On: sends a note number and a velocity value, often used "
             "to trigger a sound that does not need to be turned off. \n\nNote Off:This can be used to turn off a "
             "note, and it also requires a MIDI note. \n\nNote with length: This is equivalent to sending note on and "
             "then note off after a specified amount of time in between. The message also carries with it a velocity "
             "for the note on. If Note with Length is chosen, you can enter the note length (in milliseconds (ms)) "
             "manually in the field provided. \n\nPitch Bend: Pitch bend is a specific MIDI control change message "
             "with values from 0-16384 (the middle is 8192) that communicates with the standard pitch bend controllers "
             "in many synthesizers and keyboard instruments, equivalent to the pitch bend wheel on a synthesizer. "
             "\n\nProgram Change: Program Change is another standard MIDI message with values 0-127 that can be used "
             "to change programs on a synthesizer or virtual instrument."},
        {79, "The MIDI Channel that will be used for this MIDI Message.\n\nThere are 16 MIDI channels per port, "
             "enabling different types of messages or different instruments or different pieces of hardware to listen "
             "out for specific channels. For instance, one might choose always to send harmoniser messages to Channel "
             "2, and all synthesiser messages to Channel 3, so they never interfere. Only one MIDI channel can be "
             "selected per message, but duplicate messages can be sent on multiple channels."},
        {80, "The MIDI note number. \n\nThere are 127 MIDI note numbers per MIDI Channel."},
        {81, "Create a new Arrangement"},
        {82, "Add a new Mapping Input to the current Scene or use the shortcut \nShift + I "},
        {83, "Add a new pre-connected mapping input and mapping output combination to the current scene"},
        {84, "Add a new instrument to the current scene"},
        {85, "Add a new Mapping Output to the current scene or use the shortcut \nShift + O"},
        {86, "The length of the notes in this Note Matrix in miliseconds. Type the desired value in the number box to "
             "change it."},
        {87, "The Velocity of the notes in this Note Matrix. Type the desired value in the number box or use the dial "
             "to change it."},
        {88, "Transpose all the notes in this Note Matrix by one semitone by clicking the -1 or +1 button."},
        {89, "Transpose all the notes in this Note Matrix by one octave by clicking the -1 or +1 button."},
        {90, "Click any note on the piano layout to add it to this Note Matrix, when added the note will stay orange. "
             "Click the note again to remove it. Add a Orientation device input to move through the notes with a "
             "movement."},
        {91, "The current output minimum value.\nType the desired value in the number box to change it. \n\nNote: You "
             "can switch around your min and max values, for example if you are using Pitch and you want to send a 0 "
             "when your hand is up, and a 127 when your hand is down.\n"},
        {92,
         "The current output maximum value.\n\nType the desired value in the number box to change it. \n\nNote: You "
         "can switch around your min and max values, for example if you are using Pitch and you want to send a 0 when "
         "your hand is up, and a 127 when your hand is down.\n\nNote: If you are controlling MIDI notes or CC messages "
         "the maximum value is 127, if you are controlling MIDI Pitch Bend the maximum is 16,384 (the middle is 8192)"},
        {93, "The current incoming orientation data. Hover over the Yaw, Pitch and Roll to see more information on how "
             "these types of movement are measured"},
        {94, "Minimum Input Value"},
        {95, "Maximum Input Value"},
        {96, "Enter the OSC Address pattern here. The value from the Mapping Input or Initaliser/Exit Message will be "
             "added as the last argument of the message by default, but if you want that value to sit somewhere else "
             "in your message, you can use $ as a placeholder. Use spaces to seperate the different arguments to your "
             "message. \n\nFor example, '/MyAddress 1 $ 23. myargument' has 4 arguments. The first is an integer, the "
             "second one is a placeholder value for the Mapping Input, the third is a float, the fourth is a string."},
        {97, "Enter the IP address of the device that will be receiving the OSC message. 127.0.0.1 (the local IP) is "
             "default"},
        {98, "Enter the port that the receiving device is listening on."},
        {99, "Choose whether you want to manually enter the IP Address & Port to use for this OSC message or you want "
             "to use one of your preset OSC Destinations. To set your OSC Destinations choose the OSC Destination "
             "option and click the pencil icon or go to the Edit menu and click OSC Destinations. "},
        {100, "Choose one of your preset OSC Destinations or click the pencil icon to open the OSC Destination manager "
              "window where you can add and edit your OSC Destinations."},
        {101, "The available Output Types that you can add to this Mapping. Double click to select or drag into the "
              "Outpus Panel directly to the right. You can combine different types of outputs and multiple ones of the "
              "same type in one Mapping."},
        {102,
         "Indicates whether or not performance mode is enabled. \nWhen you enable Perform Mode (Alt + P) associated "
         "files with the 'Auto-Load' function ticked will automatically be loaded when you open the arrangment."},
        {103, "Drag a patchcord from this Mapping Input output port to connect it to a Mapping Output.\n You can also "
              "select the Mapping Input and type the number of the Mapping Output you want to connect it to on your "
              "keyboard"},
        {104,
         "Pitch is the vertical movement of your hand, measured from the angle of the wrist. The lowest point is when "
         "you are pointing your fingers to the ground and the highest point when you are pointing them to the sky."},
        {105, "Click here to train posture examples. Click the button 5-10 times while making the posture with your "
              "hand. Ctrl + click (or right click) to rename or delete all training examples of this posture. \n\nYou "
              "can also choose to perform a delayed training: a few seconds after clicking this option Korvel will "
              "auto train 10 examples of the posture you perform during this process. This can be useful for example "
              "if you want to train postures for the hand you are using with your mouse."},
        {106, "Delete the current posture set"},
        {107, "Save the current posture set. You can add more training examples or postures later but always click "
              "save again to include the new data"},
        {108, "Forget the last posture added to the posture set"},
        {109, "Train postures by clicking a posture button 5-10 times whilst making the posture with your hand. Save "
              "the posture set when you're done training"},
        {110, "The preset name"},
        {111, "The creator of the preset"},
        {112, "Opens the preset browser"},
        {113, "If enabled, this will sent the set value automatically once a movement stops being active..\n\nFor "
              "example: you are using Pitch + Fist to control a fader with maximum 127 and minimum 0. If you have "
              "enabled Reset on release with value 63, once you stop making a fist 63 will automatically be sent and "
              "the fader will be put in the middle."},
        {114, "If enabled, this will sent the set value automatically once a movement stops being active. \n\nFor "
              "example: you are using Pitch + Fist to control a fader with maximum 127 and minimum 0. If you have "
              "enabled Reset on release with value 63, once you stop making a fist 63 will automatically be sent and "
              "the fader will be put in the middle."},
        {115, "The amount of time in milliseconds that the value will take to reach the reset value"},
        {116, "Roll is the rolling movement of the wrist, from palm up to palm down"},
        {117, "Solo"},
        {118, "Solo this Mapping Output. It is very much advised to solo any mapping you are MIDI mapping or learning "
              "in a third party DAW, especially when you are controlling this mapping with a continuous movement."},
        {119, "Set forwards to determine which way is your front: clicking this button while pointing your hand "
              "forwards. You can also set forwards with a Mapping Output. You will find this option under Device "
              "Feedback > Output > Set Forwards"},
        {120,
         "List of all the Scenes in this Arrangement. Click the + button or Shift+S to add a new Scene.\nClick right "
         "on the Scene in the list to see options like copy/paste/duplicate/delete or save the Scene as a Preset."},
        {121, "All chords stop when you exit the scene by default. When this button is deactivated then chords will "
              "sustain into the next scene"},
        {122, "All notes stop when you exit the scene by default. Activate this button to sustain the notes into the "
              "next scene"},
        {123, "Switch between scenes remotely by setting a Scene Switch as an Output Format and choosing the scene you "
              "want to switch to from the drop-down menu. \n\nMapping Outputs with Scene Switches can't be Initaliser "
              "or Exit Messages."},
        {124, "Move to the next or previous slide in your Keynote presentation. This feature only works if your "
              "Keynote presentation is in 'Play' mode."},
        {125, "Opens the notes for the current Scene. You can write some notes about this Scene for yourself in here "
              "or if you've loaded a preset, its instructions will appear in here too."},
        {126, "When enabled, an orange Threshold line appears on the Signal Graph which you can move up and down "
              "manually. The Onset value will be sent when the white movement line crosses the Threshold line from "
              "below. You can also activate the Release Button, which allows you to send another value once you cross "
              "the orange Threshold line on the way down."},
        {127, "Choose the Threshold Type. \nNormal: the absolute movement input values are used to trigger the "
              "threshold values.\nChange: the relative change in the movement triggers the threshold values."},
        {128, "When the Release Button is enabled this value will be send once the signal graph crosses the orange "
              "Threshold line from above."},
        {129, "When the Onset Button is enabled this value will be send once the signal graph crosses the orange "
              "Threshold line from below."},
        {130, "Send your feedback on Korvel directly to the Ondo development team"},
        {131, "When the Velocity Sensitive button is activated this mapping will send a value based on the velocity of "
              "the drum hit you make. When the Velocity Sensitive button is off it will send the value in the number "
              "box each time regardless of the velocity."},
        {132, "Warp the output of this mapping's value to be sharper or duller"},
        {133, "Yaw is the horizontal movement of your hand, from left to right"},
        {134, ""},
    };
    // The map outlives the call, so returning a reference avoids copying the whole table on each
    // lookup. It is const, so callers can search it but not add to it.
    return table;
}
} // namespace

// The result is a string of its own and not a reference into the table, so callers may keep or
// change it without touching the stored text. For example, 63 gives "Mute" and 117 gives "Solo",
// while -1 or 500 gives an empty string. Juce shows no tip for an empty tooltip, so an unknown
// number means no bubble and not an error.
juce::String Tooltips::getTooltip (int id)
{
    // Called for its effect alone: it creates the singleton if there is none yet, and the returned
    // pointer is dropped. The lookup below reads only the static table and needs nothing from that
    // object.
    getInstance();

    // Bound by reference; a plain auto would copy the whole map with its long texts for every
    // tooltip asked for.
    const auto& table = getTable();
    // find leaves the map as it is when the number is missing, and it works on a const map, which
    // the subscript operator does not. The map is ordered, so the search takes a handful of
    // comparisons and does not depend on the numbers being consecutive.
    const auto found = table.find (id);
    // The end test must come before the entry is read, because the end iterator refers to no
    // entry. Copying a juce::String shares its reference-counted text, so even the longest entries
    // are cheap to return.
    return found != table.end() ? found->second : juce::String();
}

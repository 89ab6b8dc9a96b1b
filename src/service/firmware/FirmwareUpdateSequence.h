#pragma once

#include "devices/sensormodule/SensorModuleConnectionConfig.h"
#include "service/bootloader/BootloaderHostOptions.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

class BootloaderConversation;

/**
    One pass of a 2025 glove's firmware update, run synchronously on the
    calling thread: it checks the Intel-HEX file, tells the glove through the
    sensor connection library to restart into its serial boot loader, waits
    for it, and tries the machine's serial ports with the boot-loader host
    until one takes the image. A failure names its cause in words a performer
    understands. It touches no component: what it has to tell goes to its
    reporter, on the same thread.
*/
class FirmwareUpdateSequence
{
public:
    class Reporter
    {
    public:
        virtual ~Reporter() = default;

        /** A step begins (complete false), or the image has been written (complete true). */
        virtual void updateProgress (const juce::String& text, bool complete) = 0;

        /** The pass ends without an update, for the reason given. */
        virtual void failed (const juce::String& reason) = 0;

        /** The pass ends with the image written; no other port is tried. */
        virtual void succeeded() = 0;

        /**
            Before failed: the pass leaves the glove's boot loader listening
            in this conversation, where another pass can write another image.
        */
        virtual void leftWaiting (std::shared_ptr<BootloaderConversation> /*conversation*/) {}
    };

    /** Runs the pass for the glove reached through the configuration and the Intel-HEX file at the path. */
    static void run (const std::shared_ptr<sensorlink::ConnectionConfig>& config, const juce::String& hexPath,
                     Reporter& reporter);

    /**
        Runs the pass for a glove found waiting in its boot loader (an update
        cut off before, or refused): the image goes into the conversation
        already begun with it, on its port alone.
    */
    static void runInConversation (const std::shared_ptr<BootloaderConversation>& conversation,
                                   const juce::String& hexPath, Reporter& reporter);

    /** The boot-loader host's options for the glove's boot loader on a port: its controller, protocol and speed. */
    static BootloaderHostOptions bootloaderOptions (const std::string& portName);

    /**
        Whether the file is an Intel-HEX file that the boot-loader host can
        read without fault and that holds program flash data for the glove's
        controller. Anything else is not sent anywhere.
    */
    static bool isUsableFirmwareFile (const juce::String& hexPath);

    /**
        Why the file is not usable, as a clause that follows "not valid: "
        ("it is not an Intel-HEX file"); empty when it is usable.
    */
    static juce::String whyNotUsable (const juce::String& hexPath);

    /**
        Why there is no file to read at the path, without opening it: nothing
        chosen, nothing there, a folder, a pipe, too large; empty when there is.
    */
    static juce::String whyNoFileAt (const juce::String& hexPath);

    /** The result of a pass refused for its file: "Firmware update file was not valid: " and why. */
    static juce::String describeNotValid (const juce::String& whyNot);

    /**
        The order in which ports are tried: every name containing "usb" (in
        any case) first, the others after them, each group in the given order.
        Names containing "bluetooth" stay in the list; they are not tried.
    */
    static std::vector<std::string> orderPortNames (std::vector<std::string> names);
};

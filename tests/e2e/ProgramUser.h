#pragma once

#include "Waiting.h"
#include "support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

#include <sys/stat.h>

/**
    One user of the computer: a home folder with the settings of an earlier
    run, a runtime folder, and UDP ports of its own where the program would
    otherwise listen on the well-known ones, so that another copy of the
    program or of the tests on the machine neither hears nor takes what is
    meant for this one.
*/
struct ProgramUser
{
    /**
        A user who agreed to the licence and answered the crash-report question
        in an earlier run, with these settings switched on; or, when not agreed
        earlier, one who starts the program for the first time. Either way the
        program's version check stays on this machine.
    */
    explicit ProgramUser (bool agreedEarlier = true, const std::vector<std::string>& switchedOn = {})
    {
        runtime = home.getChildFile ("run");
        ::mkdir (runtime.getFullPathName().toRawUTF8(), 0700);
        home.getChildFile ("bin").createDirectory();

        // The silent version check after start-up asks a closed port of this machine, not the maker's service.
        juce::String values ("  <VALUE name=\"VersionServiceAddress\" val=\"" + juce::String (closedVersionService) +
                             "\"/>\n");

        if (agreedEarlier)
            values << "  <VALUE name=\"AgreedToEULA\" val=\"1\"/>\n"
                      "  <VALUE name=\"ConsentToCrashReports\" val=\"1\"/>\n";

        for (const auto& name : switchedOn)
            values << "  <VALUE name=\"" << name << "\" val=\"1\"/>\n";

        const auto settings = home.getChildFile (".config/Korvel/Korvel.settings");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values +
                                  "</PROPERTIES>\n");
    }

    /** Where the program's version check goes unless a test names a service of its own. */
    static constexpr const char* closedVersionService = "http://127.0.0.1:1";

    std::vector<std::string> environment (const std::string& display, int midiPort) const
    {
        const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };

        return { "DISPLAY=" + display, "HOME=" + path (home.get()),
                 "XDG_CONFIG_HOME=" + path (home.getChildFile (".config")), "XDG_RUNTIME_DIR=" + path (runtime),
                 // The program's port is a double: no notice about a missing sequencer comes in between.
                 "KORVEL_VIRTUAL_MIDI_DOUBLE=" + std::to_string (midiPort),
                 "SENSORLINK_ANNOUNCEMENT_PORT_DOUBLE=" + std::to_string (announcementPort),
                 // A remote-control port of its own: copies run side by side would otherwise contend for one.
                 "KORVEL_OSC_CONTROL_DOUBLE=127.0.0.1:" + std::to_string (controlPort),
                 // A file read or written on the message thread ends the program, where the test sees it.
                 "KORVEL_STRICT_FILE_CHECKS=1", "PATH=" + path (home.getChildFile ("bin")) };
    }

    testing_support::TemporaryFolder home;
    juce::File runtime;

    /** Where simulated sensor modules and gloves announce themselves to this user's program. */
    const int announcementPort = sensorlink_test::freeUdpPort();

    /** Where this user's program listens for its remote control. */
    const int controlPort = sensorlink_test::freeUdpPort();
};

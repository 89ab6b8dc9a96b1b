#pragma once

#include "devices/gloves/DuverGloveDetails.h"
#include "devices/gloves/GloveWifiChoice.h"
#include "outputs/OscMessage.h"

#include <atomic>
#include <memory>
#include <vector>

class DuverGloveDeviceManager;

/**
    The 2019 glove's network set-up over USB: writes the board settings the
    program expects to each glove, reads back its identity, then puts every
    glove on the chosen network (glove k reports to send port 8001 + k) and
    finally resets them all so that they start on it. In a glove network the
    first glove is the access point the others join.

    A run waits for every glove's answers (seconds with a silent glove), so
    it belongs on a thread of its own, never the message thread. Cancelling
    the wait control, or setting the stop flag, ends it at its next step.
*/
class DuverNetworkSetup
{
public:
    static constexpr int retries = 5;
    static constexpr int firstSendPort = 8001;

    /** What became of a run. */
    struct Outcome
    {
        bool stopped = false;                  // ended early by the stop flag: nothing more is to be shown
        juce::String failure;                  // empty on success
        juce::String networkName;              // the network the gloves now join
        std::vector<DuverGloveDetails> gloves; // as given, with the identities read
    };

    DuverNetworkSetup (std::shared_ptr<DuverHelpers::WaitControl> waitControl,
                       std::shared_ptr<const std::atomic<bool>> stopFlag);

    /** The gloves the discovery found on USB serial ports, each to be reached over its port. */
    static std::vector<DuverGloveDetails> findGlovesOnUsb (DuverGloveDeviceManager& discovery);

    /** Configures the gloves, in their order, for the choice. Blocks. */
    Outcome run (std::vector<DuverGloveDetails> gloves, const GloveWifiChoice& choice, bool enableMagnetometer);

    /** The board settings every glove gets first, in order. */
    static std::vector<OscMessage> makeSettingsMessages (bool enableMagnetometer);

    /** What glove k of the list gets in the Wi-Fi phase, in order; hostSsid is the first glove's network. */
    static std::vector<OscMessage> makeWifiMessages (const DuverGloveDetails& glove, int k,
                                                     const GloveWifiChoice& choice, const juce::String& hostSsid = {});

private:
    /**
        Opens a connection of its own to the glove and sends the messages in
        order, stopping at the first unanswered; false when one was not
        answered or the glove's port could not be opened.
    */
    bool send (const DuverGloveDetails& glove, const std::vector<OscMessage>& messages, int attempts = retries);

    /** The network the host glove broadcasts, or empty when it did not say. */
    juce::String readAccessPointSsid (const DuverGloveDetails& glove);

    bool shouldStop() const noexcept { return stop != nullptr && stop->load(); }

    std::shared_ptr<DuverHelpers::WaitControl> waits;
    std::shared_ptr<const std::atomic<bool>> stop;
};

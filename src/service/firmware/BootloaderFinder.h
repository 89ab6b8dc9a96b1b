#pragma once

#include "service/firmware/BootloaderConversation.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

/**
    Looks for 2025 gloves waiting in their boot loader (an update cut off, or
    refused) on the machine's serial ports, on a thread of its own: a port
    the system lists, that is no Bluetooth link and where the port scanner
    found no sensor module, is greeted with the boot loader's hello: once,
    and again when asked to or when the port has gone and come back. A boot
    loader that answers is held in conversation until it is taken for the
    update, its port goes, or the finder goes.
*/
class BootloaderFinder : private juce::Thread
{
public:
    /** Called on the finder's thread with the ports of the boot loaders held, whenever they change. */
    using Callback = std::function<void (std::vector<std::string> ports)>;

    static constexpr int checkIntervalMs = 500;

    /** How long a port is listed before it is greeted: the port scanner asks it first. */
    static constexpr int settleMs = 1500;
    static constexpr std::uint32_t helloTimeoutMs = 1500;

    explicit BootloaderFinder (Callback callback);
    ~BootloaderFinder() override;

    /** The ports where the port scanner found sensor modules: they are not greeted, and not held. Any thread. */
    void setSensorPorts (std::vector<std::string> ports);

    /** Hands over the conversation held on the port, for the update; null when none is held there. Any thread. */
    std::shared_ptr<BootloaderConversation> take (const std::string& portName);

    /**
        Holds a conversation begun before, as if found now: a boot loader
        answers one hello only, so one a failed update left listening is
        found again only this way. Any thread.
    */
    void keep (std::shared_ptr<BootloaderConversation> conversation);

    /** Greets the ports that did not answer once more: a glove may have restarted into its boot loader. Any thread. */
    void greetSilentPortsAgain();

private:
    void run() override;
    void lookOnce();
    void report();

    const Callback callback;
    std::mutex lock;
    std::set<std::string> sensorPorts;
    std::map<std::string, std::shared_ptr<BootloaderConversation>> held;
    bool forgetSilentPorts = false;

    // The thread's own: when each listed port was first seen, and the ports greeted without an answer.
    std::map<std::string, juce::uint32> firstSeen;
    std::set<std::string> unanswered;
    std::vector<std::string> reported;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BootloaderFinder)
};

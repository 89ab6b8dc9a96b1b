#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

/**
    The maker's version service in software: a small HTTP server on
    127.0.0.1 that answers every GET with the latest version's text, exactly
    as set (no line break added). Tests point the setting
    VersionServiceAddress at getAddress(); a person runs version-service-sim.
*/
class VersionService final : private juce::Thread
{
public:
    /** Listens on an ephemeral port of 127.0.0.1, or on the port given. */
    explicit VersionService (juce::String latestVersionText, int port = 0);
    ~VersionService() override;

    /** "http://127.0.0.1:<port>", without a path; empty when the port could not be taken. */
    juce::String getAddress() const;

    int getPort() const { return listener.getBoundPort(); }

    void setAnswer (const juce::String& latestVersionText);

    /** From now on a request for the service's path is sent through this many redirects (302) before the answer. */
    void setRedirects (int count);

    /** The request lines received so far ("GET /api/korvel_version/ HTTP/1.1"), in order. */
    juce::StringArray getRequestLines() const;

private:
    void run() override;
    void answer (juce::StreamingSocket& client);

    juce::StreamingSocket listener;
    mutable std::mutex lock;
    juce::String latest;
    int redirects = 0;
    juce::StringArray requestLines;
};

/**
    A service that never lets a connection be made: a listener on 127.0.0.1
    whose queue is already full, so that the system leaves every further
    connection attempt unanswered until the client gives up.
*/
class UnreachableService
{
public:
    UnreachableService();
    ~UnreachableService();

    /** "http://127.0.0.1:<port>"; empty when it could not be set up. */
    juce::String getAddress() const;

private:
    int listenerFd = -1;
    int fillerFd = -1;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE (UnreachableService)
};

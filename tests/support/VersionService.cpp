#include "support/VersionService.h"

VersionService::VersionService (juce::String latestVersionText, int port)
    : juce::Thread ("Version service"),
      latest (std::move (latestVersionText))
{
    if (listener.createListener (port, "127.0.0.1"))
        startThread();
}

VersionService::~VersionService()
{
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
}

juce::String VersionService::getAddress() const
{
    return listener.isConnected() ? "http://127.0.0.1:" + juce::String (getPort()) : juce::String();
}

void VersionService::setAnswer (const juce::String& latestVersionText)
{
    const std::scoped_lock sl (lock);
    latest = latestVersionText;
}

juce::StringArray VersionService::getRequestLines() const
{
    const std::scoped_lock sl (lock);
    return requestLines;
}

void VersionService::run()
{
    while (! threadShouldExit())
    {
        if (listener.waitUntilReady (true, 100) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client != nullptr)
            answer (*client);
    }
}

void VersionService::answer (juce::StreamingSocket& client)
{
    // The request head, up to its empty line; a request never carries a body here.
    juce::MemoryBlock head;
    char byte = 0;

    while (head.getSize() < 16384 && ! head.toString().contains ("\r\n\r\n"))
    {
        if (client.waitUntilReady (true, 2000) != 1 || client.read (&byte, 1, true) != 1)
            return;

        head.append (&byte, 1);
    }

    juce::String body;
    {
        const std::scoped_lock sl (lock);
        requestLines.add (head.toString().upToFirstOccurrenceOf ("\r\n", false, false));
        body = latest;
    }

    const auto bytes = body.toUTF8();
    const auto size = (int) bytes.sizeInBytes() - 1;
    const auto response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + juce::String (size) +
                          "\r\nConnection: close\r\n\r\n" + body;
    client.write (response.toRawUTF8(), (int) response.getNumBytesAsUTF8());
}

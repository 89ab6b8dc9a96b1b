/*
 * Answers HTTP requests on a loopback port from one background thread, one client at a time, and
 * separately sets up a port where connecting gets no answer. The thread accepts a connection,
 * reads the request head, notes its first line, then sends either a redirect or the set text. The
 * text, the redirect count and the noted lines are shared with the calling threads under one
 * mutex.
 */
#include "support/VersionService.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

VersionService::VersionService (juce::String latestVersionText, int port)
    : juce::Thread ("Version service"),
      latest (std::move (latestVersionText))
{
    if (listener.createListener (port, "127.0.0.1"))
        startThread();
}

VersionService::~VersionService()
{
    // The exit flag goes up before the listener closes, so that a wait ended by the closing finds
    // the loop over instead of going round again.
    signalThreadShouldExit();
    listener.close();
    stopThread (-1); // its waits are short and it reads a request at most 2 s after the last byte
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

void VersionService::setRedirects (int count)
{
    const std::scoped_lock sl (lock);
    redirects = count;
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
        // The 100 ms limit brings the loop back to its exit check when no client comes.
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

    // Reading byte by byte stops exactly at the empty line. A client that closes or stays silent
    // for 2 s gets no answer, and its request is not noted.
    while (head.getSize() < 16384 && ! head.toString().contains ("\r\n\r\n") && ! threadShouldExit())
    {
        if (client.waitUntilReady (true, 2000) != 1 || client.read (&byte, 1, true) != 1)
            return;

        head.append (&byte, 1);
    }

    juce::String body;
    int hops = 0;
    const auto requestLine = head.toString().upToFirstOccurrenceOf ("\r\n", false, false);
    {
        // Copies are taken so that the lock is not held while writing to the socket. The line is
        // noted before the answer goes out, so a client that has its answer finds its request
        // listed.
        const std::scoped_lock sl (lock);
        requestLines.add (requestLine);
        body = latest;
        hops = redirects;
    }

    // The service's path leads to /redirect/1, which leads to /redirect/2, and so on; the last one answers.
    const auto path = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    // Any other path counts as hop 0. With two redirects, hops 0 and 1 are sent on and /redirect/2
    // gets the text.
    const auto hop = path.startsWith ("/redirect/") ? path.fromLastOccurrenceOf ("/", false, false).getIntValue() : 0;

    if (hop < hops)
    {
        const auto redirect = "HTTP/1.1 302 Found\r\nLocation: " + getAddress() + "/redirect/" +
                              juce::String (hop + 1) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        client.write (redirect.toRawUTF8(), (int) redirect.getNumBytesAsUTF8());
        return;
    }

    const auto bytes = body.toUTF8();
    // sizeInBytes counts the terminating null, which is not sent: "1.2" gives 4 - 1 = 3.
    const auto size = (int) bytes.sizeInBytes() - 1;
    const auto response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + juce::String (size) +
                          "\r\nConnection: close\r\n\r\n" + body;
    client.write (response.toRawUTF8(), (int) response.getNumBytesAsUTF8());
}

//==============================================================================
UnreachableService::UnreachableService()
{
    listenerFd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    // Binding to port 0 lets the system choose; getsockname writes the chosen port back into
    // address, which the connect below needs.
    if (listenerFd < 0 || ::bind (listenerFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 ||
        ::getsockname (listenerFd, reinterpret_cast<sockaddr*> (&address), &length) != 0 ||
        ::listen (listenerFd, 0) != 0)
        return;

    // The one connection the queue holds, never accepted: later ones get no answer at all.
    fillerFd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    // The port is set only once the filler is connected, so getAddress stays empty after any
    // failed step.
    if (fillerFd >= 0 && ::connect (fillerFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
        port = ntohs (address.sin_port);
}

UnreachableService::~UnreachableService()
{
    // Descriptors that were never opened are still negative and are skipped.
    for (const int fd : { fillerFd, listenerFd })
        if (fd >= 0)
            ::close (fd);
}

juce::String UnreachableService::getAddress() const
{
    return port != 0 ? "http://127.0.0.1:" + juce::String (port) : juce::String();
}

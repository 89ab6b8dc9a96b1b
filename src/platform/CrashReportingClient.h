#pragma once

#include <string>

/**
    The crash-reporting client as the program configures it: a set of
    options filled in one call at a time, then started, and closed at exit.
    Paths and texts are UTF-8. The program uses the local crash handler;
    tests install a double that records the calls.
*/
class CrashReportingClient
{
public:
    virtual ~CrashReportingClient() = default;

    /** Begins a new set of options; the calls below fill it in. */
    virtual void newOptions() = 0;
    virtual void setEndpoint (const std::string& endpoint) = 0;
    virtual void setDatabasePath (const std::string& folder) = 0;
    virtual void setHandlerPath (const std::string& handler) = 0;
    virtual void setRelease (const std::string& release) = 0;
    virtual void setDebug (bool debugOutput) = 0;

    /** Starts catching crashes with the options given; 0 when it runs, another value when it could not start. */
    virtual int init() = 0;

    /** Stops catching crashes. */
    virtual void close() = 0;

    /** The local crash handler, which an engine uses unless its seams were handed another. */
    static CrashReportingClient& system() noexcept;
};

/**
    The crash handler of this platform: no crash-reporting service is reached,
    nothing is sent. Once started it catches the fatal signals of the process
    (segmentation fault, bus error, illegal instruction, arithmetic error,
    abort) and writes one text report per crash (the signal, the stack trace
    and the release text) into the database folder, then lets the process end
    as it would have. The endpoint and the handler path are kept but unused.
*/
class LocalCrashHandler final : public CrashReportingClient
{
public:
    ~LocalCrashHandler() override;

    void newOptions() override;
    void setEndpoint (const std::string& endpoint) override;
    void setDatabasePath (const std::string& folder) override;
    void setHandlerPath (const std::string& handler) override;
    void setRelease (const std::string& release) override;
    void setDebug (bool debugOutput) override;

    /** Creates the database folder and installs the signal handlers; 1 when the folder cannot be made. */
    int init() override;

    /** Puts the signal handlers that were there before back. */
    void close() override;

    bool isRunning() const noexcept { return running; }

private:
    std::string databasePath, release;
    bool debug = false;
    bool running = false;
};

#pragma once

#include "platform/CrashReportingClient.h"

#include <functional>
#include <string>
#include <vector>

/**
    A crash-reporting client for tests: records every call
    (name, and the argument where there is one) in order, and answers init
    with initResult. onInit runs inside init, for tests that look at what
    exists at that moment.
*/
class RecordingCrashReportingClient final : public CrashReportingClient
{
public:
    void newOptions() override { calls.push_back ("newOptions"); }
    void setEndpoint (const std::string& text) override { record ("setEndpoint", text); }
    void setDatabasePath (const std::string& text) override { record ("setDatabasePath", text); }
    void setHandlerPath (const std::string& text) override { record ("setHandlerPath", text); }
    void setRelease (const std::string& text) override { record ("setRelease", text); }
    void setDebug (bool on) override { record ("setDebug", on ? "1" : "0"); }

    int init() override
    {
        calls.push_back ("init");

        if (onInit)
            onInit();

        return initResult;
    }

    void close() override { calls.push_back ("close"); }

    /** The calls by name only, in order. */
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;

        for (auto& call : calls)
            result.push_back (call.substr (0, call.find (' ')));

        return result;
    }

    int count (const std::string& name) const
    {
        int n = 0;

        for (auto& call : names())
            n += call == name ? 1 : 0;

        return n;
    }

    /** The argument of the last call of that name, or the empty text. */
    std::string argumentOf (const std::string& name) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->rfind (name + " ", 0) == 0)
                return it->substr (name.size() + 1);

        return {};
    }

    std::vector<std::string> calls;
    int initResult = 0;
    std::function<void()> onInit;

private:
    void record (const char* name, const std::string& argument)
    {
        calls.push_back (std::string (name) + " " + argument);
    }
};

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <iostream>

/**
    Whether the program has begun to shut down. From then on no singleton is
    made again: a late getInstance() gives nullptr rather than bringing back
    an object (and its thread) that nobody would stop. Tests open it again.
*/
class EngineLifetime
{
public:
    static void beginShutdown() noexcept { ended().store (true); }
    static void reopenForTests() noexcept { ended().store (false); }
    static bool hasShutDown() noexcept { return ended().load(); }

    /** What a singleton asked for after shutdown answers: nothing, and a word on standard error. */
    template <typename Type>
    static Type* refuse (const char* name) noexcept
    {
        std::cerr << "Korvel: " << name << " was asked for after shutdown; it is not made again." << std::endl;
        return nullptr;
    }

private:
    static std::atomic<bool>& ended() noexcept
    {
        static std::atomic<bool> flag { false };
        return flag;
    }
};

/**
    Declares a lazily made singleton in the framework's manner (define it with
    JUCE_IMPLEMENT_SINGLETON), except that getInstance() makes nothing once the
    program has begun to shut down.
*/
#define KORVEL_DECLARE_SINGLETON(Classname)                                                                            \
    static juce::SingletonHolder<Classname, juce::CriticalSection, false> singletonHolder;                             \
    friend decltype (singletonHolder);                                                                                 \
                                                                                                                       \
    static Classname* getInstance()                                                                                    \
    {                                                                                                                  \
        if (auto* existing = singletonHolder.instance.load())                                                          \
            return existing;                                                                                           \
                                                                                                                       \
        return EngineLifetime::hasShutDown() ? EngineLifetime::refuse<Classname> (#Classname) : singletonHolder.get(); \
    }                                                                                                                  \
    static Classname* getInstanceWithoutCreating() noexcept { return singletonHolder.instance; }                       \
    static void deleteInstance() { singletonHolder.deleteInstance(); }                                                 \
    void clearSingletonInstance() noexcept { singletonHolder.clear (this); }

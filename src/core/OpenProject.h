#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/**
    The open project as the layers below the model reach it: its KORVEL root
    tree, and reopening it from a changed copy. The model's project is the
    one; while it exists, getCurrent() gives it. Message thread only.
*/
class OpenProject
{
public:
    virtual ~OpenProject() = default;

    virtual juce::ValueTree& getTree() noexcept = 0;

    /** Makes the tree the open project, as opening a file does. */
    virtual void loadProject (juce::ValueTree projectRoot) = 0;

    /** The open project, or nullptr when there is none. */
    static OpenProject* getCurrent() noexcept { return current().load(); }

protected:
    OpenProject() { current().store (this); }

    /** Called by the destructor of the most derived class, before its tree goes. */
    void stopBeingCurrent() noexcept
    {
        auto* self = this;
        current().compare_exchange_strong (self, nullptr);
    }

private:
    static std::atomic<OpenProject*>& current() noexcept
    {
        static std::atomic<OpenProject*> open { nullptr };
        return open;
    }
};

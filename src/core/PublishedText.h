#pragma once

#include "core/GracePeriodReclaimer.h"

#include <atomic>
#include <memory>
#include <string>

/**
    A text that one thread replaces now and then (the message thread storing
    which peer a device listens to) and other threads compare against for
    every message, without a lock and without allocating: each value is
    published whole, and a replaced one is freed only once no reader can
    still be looking at it.
*/
class PublishedText
{
public:
    PublishedText() { set ({}); }

    /** One writer thread at a time. */
    void set (std::string text)
    {
        auto replacement = std::make_shared<const std::string> (std::move (text));
        current.store (replacement.get(), std::memory_order_release);

        if (owned != nullptr)
            reclaimer.retire (std::move (owned));

        owned = std::move (replacement);
        reclaimer.reclaim();
    }

    /** The writer's own view. */
    const std::string& get() const noexcept { return *owned; }

    /** Any thread. */
    bool equals (const std::string& text) const noexcept
    {
        const GracePeriodReclaimer::ReadSection section (reclaimer);
        const auto* published = current.load (std::memory_order_acquire);
        return published != nullptr && *published == text;
    }

private:
    GracePeriodReclaimer reclaimer;
    std::atomic<const std::string*> current { nullptr };
    std::shared_ptr<const std::string> owned;
};

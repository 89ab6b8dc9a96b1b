/*
 * Holds a process-wide, non-owning pointer to the current chooser; get returns null until install
 * has stored one.
 */
#include "devices/GloveTypeChooser.h"

#include <atomic>

namespace
{
std::atomic<GloveTypeChooser*> installedChooser { nullptr };
}

GloveTypeChooser* GloveTypeChooser::get() noexcept
{
    return installedChooser.load();
}

void GloveTypeChooser::install (GloveTypeChooser* chooserToUse) noexcept
{
    installedChooser.store (chooserToUse);
}

/*
 * Holds the process-wide pointer to the function table the wrappers call through. It starts at the
 * library's own functions; each ScopedFlatInterface swaps it and later restores what it found.
 */
#include "devices/sensormodule/SensorModuleFlatInterface.h"

#include <atomic>

namespace sensorlink
{
namespace
{
const FlatInterface libraryFunctions {};
std::atomic<const FlatInterface*> installed { &libraryFunctions }; // process-wide: as the library's functions are
} // namespace

const FlatInterface& flat() noexcept { return *installed.load (std::memory_order_acquire); }

ScopedFlatInterface::ScopedFlatInterface (const FlatInterface& table) : previous (installed.exchange (&table)) {}

ScopedFlatInterface::~ScopedFlatInterface() { installed.store (previous); }
} // namespace sensorlink

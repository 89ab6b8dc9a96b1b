#pragma once

#include "model/DeclareIdentifier.h"

/** Node types and property names of the output devices and transports. */
namespace IDs
{
} // namespace IDs

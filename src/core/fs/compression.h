#pragma once
// The engine's small codecs: CRC-32 (identifiers, interned strings, file
// checksums), packed unit vectors, half floats and the LZ4 packet format of
// packed content and save games.
//
// All functions are reentrant and may be called from any thread.

#include "core/types.h"

namespace compression {

// Feeds bytes into a running CRC-32 (reflected polynomial 0xEDB88320).
u32 crc32_inc(const void* data, size_t size, u32 state);
// ~crc32_inc(data, size, seed): with seed 0xFFFFFFFF the standard CRC-32.
inline u32 crc32(const void* data, size_t size, u32 seed = 0xFFFFFFFFu)
{
    return ~crc32_inc(data, size, seed);
}
// Finishes a CRC built with crc32_inc from 0xFFFFFFFF.
inline u32 crc32_complete(u32 state) { return ~state; }

} // namespace compression

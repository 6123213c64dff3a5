// Arbitrary bytes as a typed-strings file: the loader must check every count
// and name against the data there, never read past it, and on success hold
// exactly the names the file declares.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory/u_memory.h"
#include "core/strings/str_shared.h"
#include "fuzz_target.h"

FUZZ_TARGET(typed_strings)(const uint8_t* data, size_t size)
{
    memory();
    // An exact-size copy, so any overrun lands outside an allocation.
    const std::vector<u8> file(data, data + size);
    const bool loaded = g_string_container->load_stable(file.data(), file.size());
    if (loaded) {
        const u32 count = u32(file[4]) | u32(file[5]) << 8 | u32(file[6]) << 16 | u32(file[7]) << 24;
        if (typed_stable.size() != count)
            __builtin_trap();
    }
    // Keeps the table from growing over the run: loaded names are typed
    // and stay, the rest go.
    typed_stable.clear(true);
    g_string_container->clean();
    return 0;
}

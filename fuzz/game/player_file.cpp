// Player files ("artm") come from the user data folder. The first input
// byte's bit 0 says whether the file carries a build text; the rest is the
// file. What the reader hands on must lie within its own bytes.
#include <cstddef>
#include <cstdint>

#include "core/fs/reader.h"
#include "fuzz_check.h"
#include "game/saves/level_file.h"
#include "fuzz_target.h"

FUZZ_TARGET(player_file)(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* build = (data[0] & 1) ? "PC_1" : nullptr;
    gtl::intrusive_ptr<vfs::ireader> file(new vfs::ireader(data + 1, s32(size - 1)));
    const gtl::intrusive_ptr<vfs::ireader> body = level_file::data_of(level_file::artm_magic, file, build, "fuzz");
    if (!body)
        return 0;
    u32 sum = 0;
    for (s32 i = 0; i < body->elapsed(); ++i)
        sum += body->pointer()[i];
    check(body->elapsed() >= 0 && sum != 0xFFFFFFFFu);
    return 0;
}

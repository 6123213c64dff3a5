// Arbitrary bytes as a fly-path file: the player takes the file only when
// it holds whole 64-byte records (at most 65,535), and plays any matrices
// it holds, NaNs and huge values included, without leaving its keys.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "game/cameras/cflycam.h"
#include "fuzz_target.h"

namespace {

std::string path_base()
{
    static const std::string base = "/tmp/fuzz_fly_path_" + std::to_string(getpid());
    return base;
}

} // namespace

FUZZ_TARGET(fly_path)(const uint8_t* data, size_t size)
{
    const std::string file = path_base() + ".fly";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 0;
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);
    cflycam_player player((path_base() + ".path").c_str(), 30, 2);
    const bool accepted = size != 0 && size % 64 == 0 && size / 64 <= 0xFFFF;
    check(accepted == (player.key_count() != 0));
    for (int frame = 0; frame < 8; ++frame)
        if (!player.update(0.1f))
            break;
    _matrix m;
    player.get_xform(m);
    std::remove(file.c_str());
    return 0;
}

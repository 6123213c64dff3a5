// Arbitrary bytes as a ".dc" sky-coefficient file: a file too short gives
// nothing and leaves the coefficients as they were; a long enough one gives
// exactly its first bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "uRender/backend/textures/texture_server.h"
#include "fuzz_target.h"

FUZZ_TARGET(sky_coefficients)(const uint8_t* data, size_t size)
{
    if (size > 1 << 12)
        return 0;
    const std::vector<u8> bytes(data, data + size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    textures::server::sh_set coefficients;
    std::memset(&coefficients, 0x5A, sizeof coefficients);
    const bool read = textures::read_sky_coefficients(*reader, coefficients);
    check(read == (size >= textures::server::sh_file_bytes));
    if (read) {
        check(std::memcmp(&coefficients, bytes.data(), sizeof coefficients) == 0);
    } else {
        const u8* kept = reinterpret_cast<const u8*>(&coefficients);
        for (size_t i = 0; i < sizeof coefficients; ++i)
            check(kept[i] == 0x5A);
    }
    return 0;
}

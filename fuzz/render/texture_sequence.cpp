// Arbitrary bytes as an ".ani" sequence file: the period must come out even
// and between 2 and 62 ms whatever the rate line says, and every frame
// name must be a trimmed, non-empty line.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uRender/backend/textures/texture_sequence.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

FUZZ_TARGET(texture_sequence)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::vector<u8> bytes(data, data + size);
    textures::sequence_def sequence;
    textures::read_sequence(vfs::reader_base(bytes.data(), s32(bytes.size())), "fuzz", sequence);
    check(sequence.period >= 2 && sequence.period <= 62 && sequence.period % 2 == 0);
    for (const str_shared& frame : sequence.frames) {
        check(frame.size() > 0 && frame.size() < 256);
        check(u8(frame.c_str()[0]) > 32 && u8(frame.c_str()[frame.size() - 1]) > 32);
    }
    return 0;
}

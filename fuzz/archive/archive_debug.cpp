// The archive reader over arbitrary bytes with options 0x01: debug tags before every field.

#include "archive_fuzz.h"
#include "fuzz_target.h"

FUZZ_TARGET(archive_debug)(const uint8_t* data, size_t size)
{
    archive_fuzz::run(0x01, data, size);
    return 0;
}

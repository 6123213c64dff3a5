// The archive reader over arbitrary bytes with options 0x00: sections and records as chunks.

#include "archive_fuzz.h"
#include "fuzz_target.h"

FUZZ_TARGET(archive_chunks)(const uint8_t* data, size_t size)
{
    archive_fuzz::run(0x00, data, size);
    return 0;
}

// The archive reader over arbitrary bytes with options 0x02: links with 16 more bytes.

#include "archive_fuzz.h"
#include "fuzz_target.h"

FUZZ_TARGET(archive_long_links)(const uint8_t* data, size_t size)
{
    archive_fuzz::run(0x02, data, size);
    return 0;
}

// The archive reader over arbitrary bytes with options 0x10: sections in place while bytes remain.

#include "archive_fuzz.h"
#include "fuzz_target.h"

FUZZ_TARGET(archive_inline)(const uint8_t* data, size_t size)
{
    archive_fuzz::run(0x10, data, size);
    return 0;
}

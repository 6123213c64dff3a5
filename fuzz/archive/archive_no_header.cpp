// The archive reader over arbitrary bytes with options 0x08: sections in place without end test.

#include "archive_fuzz.h"
#include "fuzz_target.h"

FUZZ_TARGET(archive_no_header)(const uint8_t* data, size_t size)
{
    archive_fuzz::run(0x08, data, size);
    return 0;
}

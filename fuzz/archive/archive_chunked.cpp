// The archive reader over arbitrary bytes with options 0x34: the game save layout: data chunk and string table.

#include "archive_fuzz.h"
#include "fuzz_target.h"

FUZZ_TARGET(archive_chunked)(const uint8_t* data, size_t size)
{
    archive_fuzz::run(0x34, data, size);
    return 0;
}

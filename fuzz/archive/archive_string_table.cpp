// The archive reader over arbitrary bytes with options 0x14: strings as indices into the table after the data.

#include "archive_fuzz.h"
#include "fuzz_target.h"

FUZZ_TARGET(archive_string_table)(const uint8_t* data, size_t size)
{
    archive_fuzz::run(0x14, data, size);
    return 0;
}

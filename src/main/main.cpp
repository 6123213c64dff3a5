// The vediroz executable. Until the engine shell exists it starts the core
// and reports what it did.
#include <cstdio>

#include "core/fs/compression.h"

int main()
{
    const char text[] = "123456789";
    std::printf("vediroz: core runtime up, CRC-32 self-check %08X\n",
                compression::crc32(text, sizeof text - 1));
    return 0;
}

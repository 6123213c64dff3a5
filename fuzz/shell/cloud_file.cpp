// Arbitrary answers of the platform service's cloud storage: bytes 0 to 3
// are the size it announces (sizes of 1 MiB up to 2 GiB are brought below
// 1 MiB, so the run stays in memory; larger ones are kept and must be
// refused), bytes 4 to 7 the count its read answers (it may lie), the rest
// is what its read copies (at most the buffer's size). A reader comes back
// only for an answer of exactly the announced size, and holds the bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_check.h"
#include "vEdiroz/services/save_content.h"
#include "fuzz_target.h"

namespace {

struct service_answer {
    const u8* data;
    size_t size;
    s32 count;

    s32 read(void* buffer, u32 buffer_size)
    {
        std::memcpy(buffer, data, std::min<size_t>(size, buffer_size));
        return count;
    }
};

u32 le32(const uint8_t* at)
{
    return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24;
}

} // namespace

FUZZ_TARGET(cloud_file)(const uint8_t* data, size_t size)
{
    if (size < 8 || size > 1 << 20)
        return 0;
    u32 announced = le32(data);
    if (announced > 1u << 20 && announced <= u32(INT32_MAX))
        announced %= 1u << 20;
    service_answer answer{data + 8, size - 8, s32(le32(data + 4))};
    const gtl::intrusive_ptr<vfs::ireader> reader =
        cloud_file_reader(announced, cloud_read::bind<&service_answer::read>(&answer));
    const bool whole = announced != 0 && announced <= u32(INT32_MAX) && answer.count == s32(announced);
    check((reader != nullptr) == whole);
    if (reader) {
        check(reader->size() == s32(announced));
        const size_t copied = std::min<size_t>(answer.size, announced);
        check(copied == 0 || std::memcmp(reader->pointer(), answer.data, copied) == 0);
    }
    return 0;
}

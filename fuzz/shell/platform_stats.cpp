// Arbitrary bytes as the platform service's achievements file: the reader
// must stay inside the data and either accept every record or none.

#include <cstddef>
#include <cstdint>

#include "platform/service/service.h"
#include "fuzz_target.h"

FUZZ_TARGET(platform_stats)(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    u_vector<platform_service::achievement_record> records;
    if (!platform_service::parse_achievements(data, u32(size), records) && !records.empty())
        __builtin_trap();
    for (const auto& record : records)
        if (record.name[platform_service::max_name_length] != 0)
            __builtin_trap();
    return 0;
}

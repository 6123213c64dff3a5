// Arbitrary bytes as the platform service's leaderboard file: the reader
// must stay inside the data and never keep rows the data does not hold.

#include <cstddef>
#include <cstdint>

#include "platform/service/service.h"
#include "fuzz_target.h"

FUZZ_TARGET(platform_leaderboard)(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    u_vector<platform_service::board_row> rows;
    const bool ok = platform_service::parse_leaderboard(data, u32(size), rows);
    if ((!ok && !rows.empty()) || u64(rows.size()) * 16 + 8 > (ok ? size : ~0ull))
        __builtin_trap();
    return 0;
}

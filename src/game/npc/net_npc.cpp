#include "game/npc/net_npc.h"

#include "network/net_core.h"

namespace net_npc_detail {

namespace {

// The engine time of the last line about a damaged record; 0 for none yet.
std::atomic<u32> s_last_line{0};

} // namespace

bool network_client() { return unet && unet->is_client(); }

void bad_record(u32 length, u32 now)
{
    const u32 last = s_last_line.load(std::memory_order_relaxed);
    if (last != 0 && now - last < log_interval_ms)
        return;
    s_last_line.store(now == 0 ? 1 : now, std::memory_order_relaxed);
    rlog("! net_npc: a body's snapshot record of %u bytes, not %u: skipped", length, record_bytes);
}

} // namespace net_npc_detail

/*
 * Turns moments and deadlines into values relative to the game time and back, and reads name
 * references. The save functions encode and then write one u32; the load functions read it and
 * decode against their own now.
 */
#include "core/archive/archive_fields.h"

using namespace archive_fields;

str_shared archive_fields::r_reference(archive_stream& ar, u64 key, const char* name, const char* kind)
{
    ar.r_debug_info_impl(key, name, kind);
    return ar.r_str(key, name, 0);
}

// ---- moments and deadlines ------------------------------------------------------

u32 encode_time(u32 moment, u32 now)
{
    if (moment == never)
        return never;
    if (moment == 0)
        return moment_zero;
    // Unsigned wrap keeps moments ahead of now: 150 at now 100 gives age 0xFFFFFFCE, which decodes
    // at 100 to 150.
    const u32 age = now - moment;
    return age >= moment_zero ? moment_zero - 1 : age;
}

u32 decode_time(u32 stored, u32 now)
{
    if (stored == never)
        return never;
    // Tested before the subtraction, which would turn this marker into now + 2.
    if (stored == moment_zero)
        return 0;
    return now - stored;
}

u32 encode_timer(u32 deadline, u32 now)
{
    if (deadline == 0)
        return 0;
    // A deadline equal to now counts as expired, since 0 left would read as unset.
    if (deadline <= now)
        return never;
    // Only a deadline of never at game time 0 would leave never: keep it
    // readable as time left.
    const u32 left = deadline - now;
    return left == never ? never - 1 : left;
}

void decode_timer(u32 stored, u32 now, u32& timer)
{
    if (stored == 0 || stored == never)
        return;
    // Summed in 64 bits so that a far deadline cannot wrap into the past: 0xFFFFFF9B left at now
    // 200 passes 32 bits and becomes never.
    const u64 deadline = u64(now) + stored;
    timer = deadline > never ? never : u32(deadline);
}

void save_time(archive_stream& ar, const char* name, const u32& moment, u32 now)
{
    ar.w_u32(0, name, "u32", encode_time(moment, now));
}

void save_timer(archive_stream& ar, const char* name, u32 deadline, u32 now)
{
    ar.w_u32(0, name, "u32", encode_timer(deadline, now));
}

u32 load_time(archive_stream& ar, const char* name, u32 now)
{
    return decode_time(ar.r_u32(0, name), now);
}

void load_timer(archive_stream& ar, const char* name, u32 now, u32& timer)
{
    decode_timer(ar.r_u32(0, name), now, timer);
}

/*
 * Measures how far a blend has run and archives its two times.
 */
#include "objects/base/ublender.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"

float ublender::ratio(u32 now) const
{
    // Start 1000, finish 1500 and now 1250 give 0.5; the test prevents dividing by zero.
    if (now > finish || finish == start)
        return 1;
    return float(u32(now - start)) / float(u32(finish - start));
}

void ublender::load(u_archive& in, u32 now)
{
    start = load_time(in, "blend_start", now);
    finish = load_time(in, "blend_finish", now);
}

void ublender::save(u_archive& out, u32 now) const
{
    save_time(out, "blend_start", start, now);
    save_time(out, "blend_finish", finish, now);
}

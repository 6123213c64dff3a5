#include "animation/skeleton/ground_pos.h"

#include "core/archive/u_archive.h"

void load_ground_pos(u_archive& in, ground::pos& out)
{
    ground::pos read;
    read.x = in.r_s32(0, "x");
    read.y = in.r_s32(0, "y");
    read.cell = in.r_s32(0, "cell");
    // A damaged record is no position at all rather than a wrong one.
    out = in.failed() ? ground::pos::invalid() : read;
}

void save_ground_pos(u_archive& out, const ground::pos& value)
{
    out.w_s32(0, "x", "s32", value.x);
    out.w_s32(0, "y", "s32", value.y);
    out.w_s32(0, "cell", "s32", value.cell);
}

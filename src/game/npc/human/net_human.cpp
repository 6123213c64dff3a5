/*
 * Adds the shot counter to the networked human's loading and saving, after the base part each time
 * so that reads match writes.
 */
#include "game/npc/human/net_human.h"

#include "core/archive/u_archive.h"

void net_human::load_dynamic(u_archive& in, u16 version)
{
    net_npc<human>::load_dynamic(in, version);
    shots = 0;
}

void net_human::load_active(u_archive& in, u16 version)
{
    net_npc<human>::load_active(in, version);
    shots = in.r_u8(0, "_wpn_shots");
}

void net_human::save_active(u_archive& out)
{
    net_npc<human>::save_active(out);
    out.w_u8(0, "_wpn_shots", "u8", shots);
}

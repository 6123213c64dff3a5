#pragma once
// player_new: the player class the levels and saves make ("PLAYER" and
// "s_actor"), registered as object_manager<player_new, 0, 25> and built as
// uobject_t<player_new, 0, 25>. On top of cplayer it has its record (the
// player's, then six motion names), the network type 3 and the shot and
// reload counters kept in one 16-bit word (the reloads in bits 8-9, the
// shots in bits 13-15). Its network state is cplayer's.
//
// Threads: the game thread.

#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"

class player_new : public cplayer {
public:
    using static_params = player_new_static_params;

    void current_params(const static_params& record) { cplayer::current_params(record); }
    const static_params& new_params() const { return static_cast<const static_params&>(*player_params()); }

    u32 net_type() const override { return 3; }
    bool can_play_xform_motions() const override { return true; }

    // The counters wrap: reloads modulo 4, shots modulo 8.
    u8 net_reload_count() const { return u8((net_word >> 8) & 0x3); }
    void net_reload_count(u8 reloads) { net_word = u16((net_word & ~0x0300u) | (u32(reloads & 0x3) << 8)); }
    u8 net_shot_count() const { return u8((net_word >> 13) & 0x7); }
    void net_shot_count(u8 shots) { net_word = u16((net_word & ~0xE000u) | (u32(shots & 0x7) << 13)); }
    // How many shots past the counter `shots` is, modulo 8.
    u8 net_shots_delta(u8 shots) const { return u8((shots - net_shot_count()) & 0x7); }
    u16 net_word = 0;
};

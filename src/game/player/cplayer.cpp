#include "objects/base/cplayer.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "vEdiroz/console/console.h"

u8 cplayer::difficulty_id() const
{
    return net_core::net_difficulty();
}

const char* cplayer::difficulty_token(u8 difficulty)
{
    static const char* const names[] = {"$game_difficulty_easy", "$game_difficulty_medium", "$game_difficulty_hard"};
    return difficulty <= 5 ? names[difficulty % 3] : nullptr;
}

void cplayer::save_game_difficulty(u32 difficulty)
{
    net_prop(nullptr, difficulty_property, 0xFFFFFFFF, int(difficulty), str_shared(), 0);
}

void cplayer::load_game_difficulty()
{
    const net_player* record = unet ? unet->find_player(object_ref(this)) : nullptr;
    s32 difficulty = 1;
    if (record)
        difficulty = record->props.size() > difficulty_property ? record->props[difficulty_property] : 0;
    console()->execute("g_game_difficulty %d", difficulty);
}

bool cplayer::state_sprint() const
{
    const u32 sprinting_forward = player_state::sprint | player_state::forward;
    return (state_real & sprinting_forward) == sprinting_forward;
}

bool cplayer::state_run() const
{
    return !state_sprint() && is_running();
}

bool cplayer::state_walk() const
{
    return !state_sprint() && is_moving() && !is_running();
}

bool cplayer::state_climb() const
{
    return (state_real & player_state::ladder) != 0 &&
           (state_real & (player_state::forward | player_state::back)) != 0;
}

void cplayer::reset_achievements()
{
    for (achievement_rec& record : achievement_data)
        record.value = 0;
}

bool cplayer::is_friend_idle() const
{
    if (net_core::mp() == 0 && weapon_lowered_for_friend)
        return true;
    return friend_idle_wait;
}

void cplayer::load_automove(u_archive& in)
{
    automove_points.clear();
    const u32 count = in.r_u32(0, "automove");
    const bool fits = count <= decltype(automove_points)::max_count;
    if (!fits)
        rlog("!G player: %u automove points do not fit the list of %u; the walk is dropped", count,
             u32(decltype(automove_points)::max_count));
    // Read point by point, not sized by the count: a count beyond the
    // stream ends where the stream does.
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        automove_point point;
        point.dt = in.r_fp32(0, "dt");
        point.pos = in.r_vec3f(0, "pos");
        if (fits && !in.failed() && !automove_points.push_back(point))
            break;
    }
    if (!fits || in.failed())
        automove_points.clear();
}

void cplayer::save_automove(u_archive& out) const
{
    out.w_u32(0, "automove", "u32", automove_points.size());
    for (const automove_point& point : automove_points) {
        out.w_fp32(0, "dt", "fp32", point.dt);
        out.w_vec3f(0, "pos", "vec3f", point.pos);
    }
}

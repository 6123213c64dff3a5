// The weapon's first-person motions (the motion set of each state, idle,
// friend idle and long idle) and its sounds (nineteen slots, the echo of
// outdoor shots, the deafening layer, the shell drop, the sound events that
// non-player characters hear).

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "animation/motion/motions_value.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/hud/chudmanager.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_hud_item.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/object_sounds.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"

namespace {

// The game's HUD-disabled flag (a cut scene, a menu over the game).
bool hud_disabled()
{
    const chudmanager* hud = game_hud();
    return hud && hud->hud_disabled() != 0;
}

constexpr u32 echo_delay_ms = 110;
constexpr u32 sound_event_pulse = 5000;
constexpr u32 shell_kind = 4;
constexpr u32 deaf_kind = 18;
// Shell drops scatter over 200 ms around the record's delay.
constexpr u32 shell_scatter = 200;
constexpr u32 shell_scatter_half = 100;
constexpr float long_idle_tolerance_riding = 0.01f;
constexpr float long_idle_tolerance = 0.00001f;
constexpr float half_turn = 3.14159265358979f;
constexpr float full_turn = 2 * half_turn;

float wrapped(float angle)
{
    const float turns = angle / full_turn;
    float fraction = turns - std::trunc(turns);
    if (fraction < 0)
        fraction += 1.0f;
    float a = fraction * full_turn;
    if (a >= half_turn)
        a -= full_turn;
    return a;
}

float signed_difference(float a, float b)
{
    float d = wrapped(a) - wrapped(b);
    if (d >= half_turn)
        d -= full_turn;
    else if (d < -half_turn)
        d += full_turn;
    return d;
}

bool differs(const _vec3<float>& a, const _vec3<float>& b, float tolerance)
{
    return std::fabs(a.x - b.x) >= tolerance || std::fabs(a.y - b.y) >= tolerance || std::fabs(a.z - b.z) >= tolerance;
}

} // namespace

_vec3<float> angles_difference_signed(const _vec3<float>& a, const _vec3<float>& b)
{
    return {signed_difference(a.x, b.x), signed_difference(a.y, b.y), signed_difference(a.z, b.z)};
}

// ---- motion sets of the states -----------------------------------------------------------------

const chud_item_container::motions_t* weapon::state2_anim(u8 state) const
{
    const static_params& r = weapon_record();
    switch (state) {
    case 2: return &r.anim_aim_in;
    case 3: return &r.anim_idle_aim;
    case 4: return &r.anim_aim_out;
    case 12: return &r.anim_draw;
    case 13: return &r.anim_holster;
    case 35: return &r.anim_gasmask_clear;
    case 42: return &r.anim_holster_lh;
    case 43: return &r.anim_lh2_fp;
    default: return nullptr;
    }
}

str_shared weapon::state2_anim_str(u8 state) const
{
    if (const motions_t* set = state2_anim(state))
        return set->name;
    return state == 0 || state == 1 ? seq_idle() : str_shared();
}

str_shared weapon::state2_track(u8)
{
    (void)create_hud_item(0);
    return str_shared();
}

str_shared weapon::play_state_motion(const motions_t* set, s32 tag)
{
    return set ? hud_anim_play(hud_visible(), *set, true, tag) : str_shared();
}

// ---- state motions -----------------------------------------------------------------------------

void weapon::play_anim_show() { (void)play_state_motion(state2_anim(current_state()), 12); }
void weapon::play_anim_hide() { (void)play_state_motion(state2_anim(current_state()), 13); }
void weapon::play_anim_hide_lh() { (void)play_state_motion(state2_anim(current_state()), 42); }
void weapon::switch2_aim_in() { (void)play_state_motion(state2_anim(current_state()), 2); }
void weapon::switch2_aim_out() { (void)play_state_motion(state2_anim(current_state()), 4); }

void weapon::play_snd_show()
{
    if (!create_hud_item(0))
        play_sound(5, weapon_record().snd_ignore_ai_type, 0, 1, "weapon::switch2_showing", 0.0f);
}

void weapon::switch2_showing()
{
    uobject* holder = parent.get();
    chud_item_container::activate(holder && holder->dcast_human() ? holder : nullptr);
    play_snd_show();
    play_anim_show();
}

void weapon::switch2_hiding()
{
    fire_end();
    play_sound(6, weapon_record().snd_ignore_ai_type, 0, 1, "weapon::switch2_hiding", 0.0f);
    play_anim_hide();
}

void weapon::switch2_hiding_lh(bool time_flag)
{
    fire_end();
    play_sound(6, weapon_record().snd_ignore_ai_type, 0, 1, "weapon::switch2_hiding", 0.0f);
    if (!left_hand_item())
        play_anim_hide();
    else if (time_flag && in(62))
        switch2_time_out(true, 62);
    else
        play_anim_hide_lh();
}

void weapon::switch2_hidden()
{
    target_state(0);
    input_state(0, false);
    left_hand_slot = slot_none;
    aim_latch = 0;
}

void weapon::switch2_gasmask()
{
    // A person at the window (and its checks) learns from the log that a
    // tap of the mask's key wiped the glass.
    rlog("weapon %s: wipes the gas mask's glass", name().c_str());
    (void)play_state_motion(state2_anim(current_state()), -1);
    if (weapon_hud_item* view = view_model())
        view->on_gasmask_clear(state2_track(current_state()));
}

void weapon::switch_lh2_fp()
{
    (void)play_state_motion(state2_anim(current_state()), -1);
    if (weapon_hud_item* view = view_model())
        view->on_gasmask_clear_lighter(state2_track(current_state()));
}

void weapon::switch2_LH()
{
    play_left_hand();
    if (weapon_hud_item* view = view_model())
        view->on_switch2_drop();
}

void weapon::switch_LH2_idle()
{
    (void)hud_anim_play(hud_visible(), state2_anim_str(0), true, current_state());
}

void weapon::switch2_no_hud() { (void)play_state_motion(&weapon_record().anim_fast_drop, -1); }
void weapon::switch2_flame_in() { (void)play_state_motion(&weapon_record().anim_flame_in, -1); }
void weapon::switch2_flame_out() { (void)play_state_motion(&weapon_record().anim_flame_out, -1); }

void weapon::switch2_flame_idle()
{
    (void)play_state_motion(&weapon_record().anim_flame_idle, -1);
    target_state(no_state);
}

void weapon::switch2_change_special()
{
    fire_end();
    play_sound(6, weapon_record().snd_ignore_ai_type, 0, 1, "weapon::switch2_change_special", 0.0f);
    (void)play_state_motion(state2_anim(42), 56);
}

// ---- idle motions ------------------------------------------------------------------------------

void weapon::play_anim_idle(bool force)
{
    if (is_aimed()) {
        (void)play_state_motion(state2_anim(current_state()), -1);
    } else if (is_friend_idle()) {
        play_anim_friend_idle();
    } else if (owner_is_local_player()) {
        const cplayer* player = owner_player();
        if (force || !(player && player->state_jump()))
            (void)hud_anim_play(hud_visible(), state2_anim_str(current_state()), true, current_state());
    } else {
        (void)play_state_motion(&weapon_record().anim_idle, -1);
    }
}

void weapon::play_anim_friend_idle()
{
    if (!owner_is_local_player())
        return;
    if (is_sprinting())
        (void)hud_anim_play(hud_visible(), state2_anim_str(current_state()), true, current_state());
    else if (is_running())
        (void)play_state_motion(&select_idle_friend_run(), -1);
    else
        (void)play_state_motion(&select_friend_idle(), -1);
}

// ---- long idle ---------------------------------------------------------------------------------

bool weapon::can_long_idle()
{
    human* holder = owner_human();
    if (!holder || !(in(0) || in(1)))
        return false;
    const bool riding = holder->att_bone_id != no_bone && holder->parent.get();
    const cplayer* player = owner_player();
    if (!riding && player && player->state_unsteady())
        return false;
    _vec3<float> now;
    float tolerance = long_idle_tolerance;
    if (riding) {
        now = angles_difference_signed(holder->head, holder->body_angles);
        tolerance = long_idle_tolerance_riding;
    } else {
        now = {holder->xform.k.x, holder->xform.k.y, holder->xform.k.z};
    }
    if (differs(now, long_idle_pos, tolerance)) {
        long_idle_pos = now;
        return false;
    }
    return !(owner_is_local_player() && hud_disabled());
}

void weapon::play_anim_long_idle()
{
    long_idle_playing = true;
    const str_shared name = play_state_motion(&select_long_idle(), -1);
    weapon_hud_item* view = view_model();
    if (!view || name.size() == 0)
        return;
    char track[300];
    std::snprintf(track, sizeof(track), "weapons\\%s", name.c_str());
    view->long_idle_track = str_shared(track);
    play_camera_track(*view, view->long_idle_track, true, 8, 0.0f, -1.0f, -1.0f);
}

void weapon::stop_anim_long_idle()
{
    if (!long_idle_playing)
        return;
    long_idle_playing = false;
    if (in(0))
        do_state_switch(0, 1);
    weapon_hud_item* view = view_model();
    if (view && view->long_idle_track.size() != 0) {
        stop_camera_track(*view, view->long_idle_track);
        view->long_idle_track = str_shared();
    }
}

bool weapon::vs_long_idle()
{
    if (!in(0) && !in(1))
        return false;
    const bool can = can_long_idle();
    if (can && !long_idle_playing && create_hud_item(0)) {
        long_idle_time = 0;
        play_anim_long_idle();
    }
    return can;
}

// ---- bone-part motions -------------------------------------------------------------------------

void weapon::play_bone_part_motion(const motions_t& motions, u16 bone_part, float speed)
{
    chud_item* view = create_hud_item(0);
    urender::model* on = view && view->hud_model ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    const uskeleton::skeleton_value* definition = skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
    if (!definition)
        return;
    // The definition's names are sorted by name handle: a bisection, then
    // the collections for a name that is no motion of its own.
    uskeleton::motion_id id = definition->motions ? definition->motions->find(motions.name) : uskeleton::no_id;
    if (id == uskeleton::no_id)
        id = definition->motion_id_ex(motions.name, nullptr);
    animated_control* player = skeleton->is_animated();
    if (id == uskeleton::no_id || !player || !player->can_play_motion())
        return;
    if (uskeleton::blend* track = player->play_motion(1, bone_part, id, serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f)) {
        track->flags |= 0x10;
        track->speed *= speed;
    }
}

// ---- sounds ------------------------------------------------------------------------------------

namespace {

bool has_resource(const usound::sound* entry)
{
    return entry && entry->definition.get() != nullptr;
}

} // namespace

void weapon::play_sound(u32 kind, u32 event_type, int voice_flag, int restart, const char* tag, float value)
{
    // Kinds name the slots (nineteen, more for the classes that grow the
    // table); 0xFFFFFFFF is none, and no other kind past them is played.
    if (kind >= sounds.size())
        return;
    const usound::sound* entry = select_sound(kind);
    if (!has_resource(entry))
        return;
    usound::sound& slot = sounds[kind];
    weapon_hud_item* view = view_model();
    if (slot.feedback) {
        if (slot.feedback->finished())
            slot.feedback.reset();
        else if (!restart)
            return;
        else
            slot.stop_deferred(view ? 0.2f : 0.1f);
    }
    // The slot keeps its selection state while it plays the same sound, so
    // that a bank of shots does not repeat itself.
    if (!slot.same_sound(*entry)) {
        slot.id = entry->id;
        slot.definition = entry->definition;
    }
    slot.feedback.reset();
    _vector position = xform.c;
    const gtl::weak_ptr<uobject> self(static_cast<uobject*>(this));
    usound::play_params params;
    if (kind == get_echo_sound_id() || kind == deaf_kind) {
        params = obj_play_echo_params(self, 0);
    } else {
        if (is_shoot_sound(kind)) {
            const usound::sound* echo = select_sound(get_echo_sound_id());
            if (has_resource(echo) && g_sound->pick_outdoor({position.x, position.y, position.z}))
                call_later(call_play_echo_sound, echo_delay_ms);
            if (view)
                play_sound(deaf_kind, event_type, voice_flag, restart, "weapon::shoot_deaf", value);
        }
        if (view) {
            _vector at;
            if (is_shoot_sound(kind) && view->get_sound_position(1, at))
                position = at;
            else if (kind == shell_kind && view->get_sound_position(2, at))
                position = at;
        }
        params = obj_play_params(self, voice_flag, 0, value);
        params.flags |= 0x80 | 0x800;
        params.position = {position.x, position.y, position.z};
        params.owner = kind == shell_kind ? nullptr : static_cast<uobject*>(this);
        if (kind == shell_kind) {
            const u32 r = urandom::game.draw();
            // A delay below the scatter starts at once rather than wrapping
            // around to weeks.
            const s64 delay = s64(weapon_record().shell_snd_delay) + s64(r % shell_scatter) - s64(shell_scatter_half);
            params.delay = u32(std::max<s64>(delay, 0));
        }
        if (view)
            params.volume = 2.0f;
    }
    g_sound->play(slot, params);
    if (slot.feedback && !slot.feedback->finished())
        slot.feedback->game_data(create_game_data(this, position, event_type, tag, sound_event_pulse));
}

void weapon::play_echo_sound()
{
    play_sound(get_echo_sound_id(), weapon_record().snd_ignore_ai_type, 0, 1, "weapon::shoot_echo", 0.0f);
}

void weapon::on_my_bullet_fly_by(const _vector& point)
{
    constexpr u32 fly_by_kind = 14;
    const usound::sound* entry = select_sound(fly_by_kind);
    if (!has_resource(entry) || sounds.size() <= fly_by_kind)
        return;
    usound::sound& slot = sounds[fly_by_kind];
    slot.stop();
    slot.id = entry->id;
    slot.definition = entry->definition;
    slot.feedback.reset();
    usound::play_params params = obj_play_params(gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), 0, 0, 0.0f);
    params.flags |= 0x800;
    params.position = {point.x, point.y, point.z};
    params.owner = nullptr;
    g_sound->play(slot, params);
    if (slot.feedback)
        slot.feedback->game_data(create_game_data(this, point, weapon_record().snd_fly_by_camera_type,
                                                  "weapon::on_my_bullet_fly_by", sound_event_pulse));
}

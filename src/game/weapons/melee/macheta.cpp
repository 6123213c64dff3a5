/*
 * Turns fire and aim presses into blows. For those, action() sets a target state, update_fsm() and
 * on_animation_end() move the current state towards it, and do_state_switch() starts the motion,
 * track and sound of the state entered. The blow itself comes later, when a time tag inside the
 * motion reaches on_event(), which fires a cartridge through on_hit(). The fast attack skips the
 * target state: fast_activate() enters it directly, a bullet hit ends it, and a miss goes through
 * the engine's timer queue to on_missed(). The count m_fast_blows ties these together and decides
 * between a retry and putting the blade away.
 */
#include "game/weapons/melee/macheta.h"

#include "animation/motion/time_tag.h"
#include "core/log/log.h"
#include "game/name_tables.h"
#include "game/throwables/shooting_data.h"
#include "objects/base/human.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"

namespace {

constexpr u32 fire_kind = 29;
constexpr u32 aim_kind = 30;
constexpr u32 reload_kind = 31;
constexpr u32 press = 1;
// The hit type of a blow (firearms' shots carry 5).
constexpr u32 blow_hit_type = 3;
// The fast attack tries at most twice.
constexpr u8 last_fast_blow = 2;

// A target that is no machete (a damaged save) is not called.
void on_missed_call(void* target)
{
    if (weapon* w = static_cast<uobject*>(target)->dcast_weapon())
        if (macheta* blade = w->dcast_macheta())
            blade->on_missed();
}

// Runs during static initialisation, so the name is known before a saved queue entry has to be
// resolved. The function registered here must stay the one that on_missed_cb() wraps, or a saved
// retry would not lead back to it.
const bool s_on_missed_registered = serializable_calltarget_registry_instance().append(
    macheta::on_missed_target, &on_missed_call, serializable_callback::kind_object);

} // namespace

// ---- deferred work ------------------------------------------------------------------------------

serializable_callback macheta::on_missed_cb()
{
    // The cast to uobject* matters: the pointer travels as void*, and on_missed_call() casts it
    // back to uobject*. Passing plain `this` could give a different address if uobject is not the
    // first base.
    return serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, &on_missed_call);
}

// Finds the entry by building the same callback again, so add and remove must both go through
// on_missed_cb().
void macheta::cancel_retry() { (void)engine.timing().queue().remove(on_missed_cb()); }

// ---- level data ---------------------------------------------------------------------------------

void macheta::unload_dynamic()
{
    weapon::unload_dynamic();
    // A queued retry refers to this object, so it has to leave the queue when the machete unloads.
    cancel_retry();
    m_fast_blows = 0;
}

void macheta::load_dynamic(u_archive& in, u16 version)
{
    weapon::load_dynamic(in, version);
    for (u32 slot : {macheta_data::knife_sound_slot, macheta_data::melee_sound_slot}) {
        const usound::sound* own = select_sound(slot);
        // With no sound of its own for the slot, the machete keeps what weapon::load_dynamic()
        // left there. The loop must follow that call, as it overwrites the slots the call has
        // filled.
        if (!own || slot >= sounds.size())
            continue;
        sounds[slot].id = own->id;
        sounds[slot].definition = own->definition;
        sounds[slot].feedback.reset();
    }
}

// ---- input and the state machine ----------------------------------------------------------------

bool macheta::action(u32 kind, u32 flags, u32 key)
{
    // Releases are also reported as handled (true), though they change no state; without the press
    // test, one click would advance the combo twice.
    const bool pressed = (flags & press) != 0;
    switch (kind) {
    case reload_kind: return true;
    case aim_kind:
        if (pressed && !is_friend_idle() && in(0))
            target_state(3);
        return true;
    case fire_kind:
        if (pressed && !is_friend_idle()) {
            if (in(0))
                target_state(macheta_data::first_attack);
            else if (target_state() == macheta_data::first_attack)
                target_state(macheta_data::second_attack);
            else if (target_state() == macheta_data::second_attack)
                target_state(macheta_data::third_attack);
        }
        return true;
    default: return (void)key, on_action(kind, flags);
    }
}

void macheta::update_fsm()
{
    if (in(14))
        return;
    // Friend idle overrides a queued combo: the target becomes 1, and end_attack() answers that
    // target by going to rest after the running attack.
    if (is_friend_idle())
        target_state(1);
    const u8 target = target_state();
    if (current_state() == target)
        return;
    if ((in(0) && (target == 3 || target == macheta_data::first_attack)) || (in(3) && target == 0)) {
        switch_to(target);
        return;
    }
    weapon::update_fsm();
}

void macheta::do_state_switch(u8 state, int flag)
{
    // The weapon's switch comes first, and the machete's motion is started on top of it. The fast
    // attack starts no track or sound here, because its start tag does that through
    // on_fast_start().
    weapon::do_state_switch(state, flag);
    using namespace macheta_data;
    switch (state) {
    case first_attack:
        play_attack_motion(anim_attack_0_0, state);
        play_track(track_attack_0_0);
        notify_melee_src();
        play_knife_sound("macheta::attack_first");
        break;
    case first_recovery:
        play_attack_motion(anim_attack_0_1, state);
        play_track(track_attack_0_1);
        break;
    case second_attack:
        play_attack_motion(anim_attack_1_0, state);
        play_track(track_attack_1_0);
        play_knife_sound("macheta::attack_second");
        break;
    case second_recovery:
        play_attack_motion(anim_attack_1_1, state);
        play_track(track_attack_1_1);
        break;
    case third_attack:
        play_attack_motion(anim_attack_2_0, state);
        play_track(track_attack_2_0);
        play_knife_sound("macheta::attack_third");
        break;
    case fast_attack:
        play_attack_motion(anim_fast_attack, state);
        crosshair_auto_aim(1, 0);
        break;
    case out_after_hit: play_attack_motion(anim_out_yes, state); break;
    case out_after_miss: play_attack_motion(anim_out_no, state); break;
    default: break;
    }
}

bool macheta::need_crosshair() const
{
    const u8 s = current_state();
    return s >= macheta_data::fast_attack && s <= macheta_data::out_after_miss;
}

void macheta::to_rest()
{
    // The target is cleared together with the state. If 67 were left as the target, update_fsm()
    // would find state 0 with target 67 and start the combo again without a press.
    target_state(0);
    switch_to(0);
}

// An unchanged target means no further press came, so the attack goes into its recovery. From 67,
// a target of 71 still leads to 69, so the second attack is not skipped; at the end of 69 the same
// target leads on to 71.
bool macheta::end_attack(u8 state)
{
    const u8 target = target_state();
    const u8 recovery = state == macheta_data::first_attack ? macheta_data::first_recovery
                                                            : macheta_data::second_recovery;
    if (target == 0 || target == 1)
        to_rest();
    else if (target == state)
        switch_to(recovery);
    else if (state == macheta_data::first_attack &&
             (target == macheta_data::second_attack || target == macheta_data::third_attack))
        switch_to(macheta_data::second_attack);
    else if (state == macheta_data::second_attack && target == macheta_data::third_attack)
        switch_to(macheta_data::third_attack);
    else {
        rlog("STATE = %d   TARGET_STATE = %d", int(state), int(target));
        return false;
    }
    return true;
}

void macheta::on_animation_end(const str_shared& name, s32 tag)
{
    using namespace macheta_data;
    const u8 s = current_state();
    if (s == first_attack || s == second_attack) {
        if (!end_attack(s))
            weapon::on_animation_end(name, tag);
        return;
    }
    if (s == first_recovery || s == second_recovery || s == third_attack) {
        to_rest();
        return;
    }
    // Put-away motions are recognised by the tag they were started with, not by the current state.
    // Clearing the count here gives the next fast attack its full number of tries, and the auto
    // aim switched on in state 72 is switched off.
    if (tag == out_after_hit || tag == out_after_miss) {
        m_fast_blows = 0;
        crosshair_auto_aim(0, 0);
        switch_to(14);
        return;
    }
    if (s == 3) {
        if (target_state() != 1)
            target_state(0);
        switch_to(0);
        return;
    }
    weapon::on_animation_end(name, tag);
    // Here s is the state from before the weapon's handler ran, so the test catches exactly the
    // step from 13 to 14 made by that call.
    if (s == 13 && in(14))
        inventory_step(parent.get(), macheta_data::hidden_step);
}

void macheta::on_after_hud_item_destroy() { inventory_step(parent.get(), macheta_data::view_gone_step); }

// ---- motions, tracks and sounds -----------------------------------------------------------------

void macheta::play_attack_motion(macheta_data::motion motion, s32 tag)
{
    (void)play_state_motion(&macheta_record().motions[motion], tag);
}

void macheta::play_track(macheta_data::track track)
{
    const str_shared& name = macheta_record().tracks[track];
    if (name.size() == 0)
        return;
    if (chud_item* item = create_hud_item(0))
        (void)play_camera_track(*item, name, false, 0, 0.0f, -1.0f, -1.0f);
}

void macheta::play_knife_sound(const char* label)
{
    play_sound(macheta_data::knife_sound_slot, macheta_record().snd_knife_ai_type, 0, 1, label, 0.0f);
}

void macheta::aim()
{
    const str_shared played = play_state_motion(&macheta_record().motions[macheta_data::anim_attack_hand], 3);
    // The motion played is drawn from a set, so its name tells which variant it was, and the index
    // picks the matching track. For the second variant i is 1 and the track is 5 + 1 = 6,
    // "camera_track_attack_hand_1". The two lists must keep the same order.
    const str_shared* variants[] = {&seqs()->macheta_attack_hand_0, &seqs()->macheta_attack_hand_1,
                                    &seqs()->macheta_attack_hand_2};
    for (u32 i = 0; i < std::size(variants); ++i)
        if (played.size() != 0 && played == *variants[i])
            play_track(macheta_data::track(macheta_data::track_attack_hand_0 + i));
    play_sound(macheta_data::melee_sound_slot, macheta_record().snd_melee_ai_type, 0, 1, "macheta::attack_alt", 0.0f);
}

// ---- the blows ----------------------------------------------------------------------------------

void macheta::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const static_params& r = macheta_record();
    // A tag name left empty in the record matches nothing, so that blow is simply not triggered by
    // tags.
    auto named = [&](const str_shared& name) { return name.size() != 0 && name == tag.name; };
    if (named(r.event_hit_melee))
        on_hit(r.cartridges[macheta_data::blow_knife]);
    else if (named(r.event_hit_alt))
        on_hit(r.cartridges[macheta_data::blow_melee]);
    else if (named(r.event_hit_fast))
        on_hit(r.cartridges[macheta_data::blow_fast]);
    else if (named(r.event_fast_start)) {
        on_fast_start();
        ++m_fast_blows;
    } else
        weapon::on_event(tag, time, late);
}

void macheta::on_hit(const ccartridge& cartridge)
{
    uobject* holder = parent.get();
    if (!holder || !holder->is_alive())
        return;
    _vector position, direction;
    holder->fire_params(position, direction);
    weapon_params shot;
    on_get_shot_params(shot);
    // Set after on_get_shot_params(), which would otherwise have the last word on the hit type.
    shot.hit_type = blow_hit_type;
    const gtl::weak_ptr<uobject> self(static_cast<uobject*>(this));
    // The shooting object tells the holder of the shot (its notify flag).
    fire_bullet(_vec3<float>{position.x, position.y, position.z}, _vec3<float>{direction.x, direction.y, direction.z},
                fire_dispersion(true), cartridge, shot, hit_initiator(), self, net_aiming(), false, true);
}

float macheta::fire_dispersion(float) const { return weapon_data().dispersion_base; }

void macheta::fast_activate()
{
    uobject* holder = parent.get();
    if (!holder || !holder->is_alive())
        return;
    if (owner_is_local_player()) {
        if (human* body = holder->dcast_human())
            body->on_knife_fast_stab();
        // Entered at once, without a target state, so update_fsm() has no part in starting it.
        switch_to(macheta_data::fast_attack);
    }
    else
        play_knife_sound("macheta::net_attack_second");
}

void macheta::on_fast_start()
{
    play_track(macheta_data::track_attack_1_0);
    play_knife_sound("macheta::on_fast_start");
}

void macheta::on_my_bullet_hit(const object_ref&, const _vector&)
{
    if (!in(macheta_data::fast_attack))
        return;
    cancel_retry();
    switch_to(macheta_data::out_after_hit);
    play_knife_sound("macheta::on_my_bullet_hit");
}

void macheta::on_my_bullet_missed()
{
    if (!in(macheta_data::fast_attack))
        return;
    // Removing an earlier entry first keeps at most one retry waiting. The new one is due at the
    // current engine time, so no delay is added.
    cancel_retry();
    engine.timing().queue().add(on_missed_cb(), engine.timing().engine_time());
}

void macheta::on_missed()
{
    if (!in(macheta_data::fast_attack))
        return;
    // The start tag raised the count to 1. The first miss finds 1, raises it to 2 and fires again;
    // the second miss finds 2 and puts the blade away. The count goes up before on_hit(), so the
    // miss of that bullet already sees the new value.
    if (m_fast_blows == last_fast_blow) {
        cancel_retry();
        switch_to(macheta_data::out_after_miss);
        play_knife_sound("macheta::on_missed");
        return;
    }
    ++m_fast_blows;
    on_hit(macheta_record().cartridges[macheta_data::blow_fast]);
}

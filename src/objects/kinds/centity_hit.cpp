// The gameplay entity's health: the hit pipeline's entity steps, damage
// scaling, health caps set by scripts, death and the hit passed on to the
// parent it hangs on.

#include "objects/kinds/centity.h"
#include "objects/kinds/centity_listeners_local.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/compression.h"
#include "core/math/constants.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "physics/shells/physics_shell.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The vs_flags bits of the health caps.
constexpr u32 low_border_for_script_hits = 1u << 0;
// Consulted last in reduce_health, so for a collision it switches the low border off even when
// low_border_for_script_hits has switched it on.
constexpr u32 collisions_uncapped = 1u << 1;
constexpr int hitmark_parent = 5;

// The player the level's view follows, or null.
cplayer* current_player()
{
    // A viewed entity that is not a player also gives null, so callers must check the result
    // before comparing an initiator with it.
    uobject* viewed = g_level ? g_level->viewed_entity() : nullptr;
    return viewed ? viewed->dcast_cplayer() : nullptr;
}

float distance_between(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The parent's hit mark: the current player hit a living human NPC through
// what it carries, and enough of the power came through.
void show_parent_hitmark(const hit_info& h, uobject& holder, float passed, float threshold, float kept)
{
    if (h.has(hit_info::scripted | hit_info::no_hitmark) || h.type == 0 || !g_game || !g_game->hud)
        return;
    cplayer* player = current_player();
    const uobject* initiator = h.initiator.get();
    // The mark needs threshold <= passed <= kept. With power 100, attach_threshold 0.2 and
    // attach_armor 0.3, the window is 20 to 70: a passed power of 50 shows a mark, 10 or 80 does
    // not.
    if (!player || initiator != player || passed < threshold || passed > kept)
        return;
    if (!holder.dcast_human() || !holder.is_alive() || &holder == player)
        return;
    const float d = distance_between(holder.center(), initiator->center());
    if (!centity::check_claymore_hitmark(h.weapon_class, d))
        g_game->hud->show_hitmark(hitmark_parent, d, h.power);
}

} // namespace

bool centity::hit(hit_info& h)
{
    // Kept before the pipeline runs, because process_hit rescales h.power in place. The test below
    // therefore uses the power that arrived, and a hit that immunities reduce to nothing can still
    // reach the health triggers.
    const float arrived = h.power;
    if (!uobject_hit<centity>::hit(h))
        return false;
    if (arrived >= power_floor)
        notify_health_threshold();
    if (h.type == hit_info::type_collision)
        notify_collision(h.initiator);
    return true;
}

bool centity::death_decided_elsewhere()
{
    // Without a network core, as well as on a server, death is decided here.
    return unet && unet->is_client();
}

bool centity::can_be_killed(const hit_info&) const
{
    return true;
}

void centity::notify_hit_triggers(const hit_info& h, int a)
{
    for (vs::itrigger_hit* listener : hit_listeners)
        listener->trigger(this, h, a);
}

void centity::notify_collision(const object_ref& other)
{
    for (vs::trigger_collision* listener : collision_listeners)
        listener->trigger(other.get());
}

void centity::notify_health_threshold()
{
    for_each_listener(health_listeners, [this](vs::trigger_health_threshold* listener) { listener->trigger_out(this, true); });
}

// ---- damage scaling ---------------------------------------------------------------

void centity::process_hit(hit_info& h)
{
    // The factors multiply one after another, so their effects stack: power 100 with a bone factor
    // of 2 and an immunity of 0.5 ends at 100 again. The wound power factor applies only to
    // bullets that the currently viewed player fires at an NPC.
    cplayer* self_player = dcast_cplayer();
    if (!self_player && h.type == hit_info::type_bullet && dcast_base_npc())
        if (cplayer* player = current_player(); player && h.initiator.get() == player)
            h.power *= cplayer::balance(player->wound_power);
    str_shared bone_name;
    h.power *= bone_hit_factor(h.initiator, h.bone, &bone_name);
    float immunity = 1.0f;
    // A script immunity replaces the multiplayer class factor, the two never combine. Hit types
    // 100 to 254 have no class factor.
    if (vs_immunities(u8(h.type), immunity)) {
        h.power *= immunity;
    } else if (self_player && mp_class_type() != 0xFFFFFFFF && (h.type < 100 || h.type > 254) && g_level) {
        // The class's damage factor of the hit type.
        h.power *= g_level->mp_class_immunity(mp_class_type(), h.type);
    }
    // Only a living friend's hit is scaled. If the initiator is gone or already dead, the hit
    // keeps its power.
    if (self_player)
        if (const uobject* initiator = h.initiator.get(); initiator && initiator->is_alive() && is_friend(initiator))
            h.power *= cplayer::balance(self_player->friendly_fire_damage);
}

float centity::bone_hit_factor(const object_ref&, u16 bone, str_shared* name) const
{
    const uskeleton::skeleton* control = skeleton();
    if (bone == no_bone || !control)
        return 1.0f;
    // Bone indices run through the bones first and then the locators: with 60 bones, index 62
    // names locator 2. An index beyond both leaves the name untouched.
    if (name && control->model && control->model->skeleton) {
        const uskeleton::skeleton_value& def = *control->model->skeleton;
        if (bone < def.bones.size())
            *name = def.bones[bone].name;
        else if (u32(bone - def.bones.size()) < def.locators.size())
            *name = def.locators[bone - def.bones.size()].name;
    }
    return control->bone_hit_factor(bone);
}

// ---- health ----------------------------------------------------------------------------

void centity::reduce_health(const hit_info& h, float& value)
{
    // The low border stops a fall that starts at or above it. With a border of 20, health 50 and
    // power 40 give 20 instead of 10, but health already at 15 drops freely. A negative border
    // means none, and a border of 0 leaves health at 0, which is_alive counts as dead.
    const float old = value;
    float now = old - h.power;
    // Scripted and uncapped hits ignore the border unless the script asked for it to cover them
    // too.
    bool applies = (vs_flags & low_border_for_script_hits) || !h.has(hit_info::scripted | hit_info::uncapped);
    if (h.type == hit_info::type_collision && (vs_flags & collisions_uncapped))
        applies = false;
    const float low = vs_low_health_border;
    if (applies && low >= 0 && low > now && old >= low)
        now = low;
    // Stored once, as is_alive reads it on other threads (the HUD's hit
    // markers on the main thread while the hit runs on the physics pass).
    std::atomic_ref<float>(value).store(now, std::memory_order_relaxed);
}

void centity::gain_health(float value, const str_shared&)
{
    // The value is the new health, not an amount to add. With a high border of 80, going from 50
    // to 100 stops at 80, while health already at 90 may go to 100. Triggers hear only of a real
    // rise to a non-negative value.
    const float old = health;
    const float high = vs_high_health_border;
    const float now = high >= 0 && value > high && old <= high ? high : value;
    store_health(now);
    if (now >= 0 && now > old)
        notify_health_threshold();
}

void centity::vs_cap_health(float low, float high, int a, int b)
{
    // A negative border switches that cap off. Only bit 0 of a and of b counts, and the other bits
    // of vs_flags survive.
    vs_low_health_border = low;
    vs_high_health_border = high;
    vs_flags = (vs_flags & ~(low_border_for_script_hits | collisions_uncapped)) | (a & 1 ? low_border_for_script_hits : 0) |
               (b & 1 ? collisions_uncapped : 0);
}

// ---- death -----------------------------------------------------------------------------

bool centity::die(const hit_info& h)
{
    stop_vs_sounds(nullptr, 0, 0);
    stop_default_sound();
    // The die triggers run before health is overwritten below, so they still see what the last hit
    // left.
    for (vs::trigger_die* listener : die_listeners)
        listener->begin(h.initiator);
    dying_mask &= ~1u;
    // Forces is_alive to false whatever health was left, for example when a border had held it
    // above zero.
    store_health(-1.0f);
    type_flags.fetch_and(u16(~query_flag::transient), std::memory_order_relaxed);
    create_physics_shell_on_death();
    return uobject::die(h);
}

void centity::create_physics_shell_on_death()
{
    // Only an entity without a shell that hangs by a bone on a living parent, and has a model,
    // gets a shell here.
    const uobject* up = parent.get();
    if (!up || !up->is_alive() || att_bone_id == no_bone || physics_shell || !skeleton() || !skeleton()->model)
        return;
    entity_flags = (entity_flags & ~entity_flag::sleeping) | entity_flag::runtime_shell;
    create_physics_shell(0, collision_group(), {}, nullptr);
    if (physics_shell)
        physics_shell->wake_up();
    if (!(entity_flags & entity_flag::physics))
        entity_flags |= entity_flag::death_shell;
}

void centity::physics_shell_hit(const hit_info& h)
{
    // Impulses below 20 leave the shell alone, and weapons are never pushed from here.
    if (h.impulse >= run_time_impulse && physics_shell && !dcast_weapon())
        physics_shell->hit(h);
}

// ---- the hit passed on to the parent ----------------------------------------------------

void centity::check_parent_hit(const hit_info& h)
{
    uobject* up = parent.get();
    if (!up || !up->is_alive() || att_bone_id == no_bone || h.has(hit_info::final_hit) ||
        h.type != hit_info::type_bullet)
        return;
    // A copy, so that the material and bone changes meant for the parent do not alter this
    // entity's own hit.
    hit_info passed = h;
    const float power = h.power;
    const static_params& own = entity_params();
    const float threshold = power * own.attach_threshold;
    const float keep = 1.0f - own.attach_armor;
    if (const uskeleton::skeleton* control = skeleton(); control && h.bone != no_bone) {
        const u16 material = control->bone_material(h.bone);
        // 0xFFFF means the bone has no material, and the power passes unchanged. Otherwise the
        // result is kept at 0.01 or more, so even a factor of 0 passes on a positive power.
        if (material != 0xFFFF)
            passed.power = std::max(0.01f, passed.power * game_material::instance().hit_factor(h.material, material));
    }
    // The hit bone indexes this entity's skeleton and means nothing in the parent's, so it is
    // replaced by the bone of the attachment point, or stays no_bone if none is found.
    passed.bone = no_bone;
    if (const uskeleton::skeleton* holder = up->skeleton(); holder && holder->model && holder->model->skeleton) {
        const uskeleton::skeleton_value& def = *holder->model->skeleton;
        const u16 point = def.attp_id(att_bone_name());
        // no_bone is accepted here so that it never reaches the locator arithmetic. A locator is
        // replaced by its parent bone: with 60 bones, point 63 gives the parent of locator 3.
        if (point < def.bones.size() || point == no_bone)
            passed.bone = point;
        else if (u32(point - def.bones.size()) < def.locators.size())
            passed.bone = def.locators[point - def.bones.size()].parent_id;
    }
    // Must come before up->hit, which may kill the parent: the mark is shown only for a living
    // one.
    show_parent_hitmark(h, *up, passed.power, threshold, power * keep);
    up->hit(passed);
}

bool centity::check_claymore_hitmark(u32 class_id, float distance)
{
    // True means the mark is withheld by show_parent_hitmark: a claymore hit at 29 still shows
    // one, at 30 it does not.
    return distance >= hitmark_claymore_distance && class_id == CLSID_WEAPON_CLAYMORE;
}

bool centity::filter_hitmark(const hit_info& h, int a)
{
    // Forced hits are filtered out only when a is non-zero.
    if (h.has(hit_info::scripted | hit_info::no_hitmark) || h.type == 0 || (a != 0 && h.has(hit_info::forced)))
        return false;
    const uobject* initiator = h.initiator.get();
    // The null test matters: without it, a hit with no initiator would match when there is no
    // current player.
    return initiator && initiator == current_player();
}

bool centity::should_send_hits(u16, u16) const
{
    return physics_shell && physics_shell->read_flag(cphysics_shell::phf_breakable_type) &&
           !physics_shell->read_flag(cphysics_shell::phf_breaking_blocked);
}

void centity::play_break_sound()
{
    // Dropped even when there is no sound manager, so an earlier playback is not kept.
    break_sound_death.feedback.reset();
    if (!g_sound)
        return;
    const _vector at = center();
    usound::play_params play;
    play.flags = usound::play_flag::object | usound::play_flag::time_scaled | usound::play_flag::positioned;
    play.volume = 1.0f;
    play.position = {at.x, at.y, at.z};
    g_sound->play(break_sound_death, play);
}

// ---- script hits ---------------------------------------------------------------------------

void centity::vs_hit(const vs::iaction_hit* action)
{
    scripted_hit(action);
}

/*
 * Implements what the monster kinds share on top of the NPC body: the class record, the "passive"
 * animation parameter, throwing, hit scaling and saved state. One field visitor serves both
 * loading and saving of the record, which keeps the two in step. Motion tags enter through
 * on_event and either start a throw or go on to the body and the brain. Role values pass through
 * role_param, where a forced move mode replaces them, and loading a save applies that mode again
 * through vs_move_mode.
 */
#include "game/monsters/monster.h"

#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/name_tables.h"
#include "network/net_core.h"
#include "objects/motion/npc_physics.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr float pi = 3.1415927f;
constexpr u16 no_index = 0xFFFF;

bool names_one_of(const u_vector16<str_shared>& names, const str_shared& name)
{
    for (const str_shared& entry : names)
        if (entry == name)
            return true;
    return false;
}

u16 attp_named(const uskeleton::skeleton& bones, const str_shared& name)
{
    // A body without a model or skeleton definition gives no_index, the same value the callers
    // test for an unknown locator, so they need one check for both.
    const uskeleton::skeleton_value* def = bones.model ? bones.model->skeleton.get() : nullptr;
    return def ? def->attp_id(name) : no_index;
}

// The monster's fields after the body's, in file order. The three angles
// are degrees on file.
template <class Record, class Fields>
void visit_monster_fields(Record& r, Fields& f)
{
    // The order of these calls is the file layout for reader and writer alike. Moving, adding or
    // removing a line changes both at once, and records saved before the change no longer line up.
    f.flag("group_behavior", r.group_behavior);
    f.flag("dbg_pacifist", r.dbg_pacifist);
    f.flag("dbg_show_role", r.dbg_show_role);
    f.flag("dbg_show_orbit", r.dbg_show_orbit);
    f.fp32("orbit_radius", r.orbit_radius);
    f.fp32("orbit_epsilon", r.orbit_epsilon);
    f.degrees("approach_delta", r.approach_delta);
    f.degrees("revolve_delta_min", r.revolve_delta_min);
    f.degrees("revolve_delta_max", r.revolve_delta_max);
    f.fp32("snarl_probability", r.snarl_probability);
    f.fp32("evil_time_min", r.evil_time_min);
    f.fp32("evil_time_max", r.evil_time_max);
    f.fp32("evil_time_back_min", r.evil_time_back_min);
    f.fp32("evil_time_back_max", r.evil_time_back_max);
    f.u32v("group_model_type", r.group_model_type);
    f.names("vulnerable_motions", r.vulnerable_motions);
    f.names("vulnerable_bones", r.vulnerable_bones);
    f.fp32("vulnerability_factor", r.vulnerability_factor);
    f.text("throw_weapon_locator", r.throw_weapon_locator);
    f.u32v("throw_weapon_time", r.throw_weapon_time);
    f.fp32("throw_weapon_speed", r.throw_weapon_speed);
    f.fp32("throw_weapon_height", r.throw_weapon_height);
    f.flag("throw_weapon_force_dir", r.throw_weapon_force_dir);
    f.u32v("crit_switch_aggressor", r.crit_switch_aggressor);
    f.u32v("crit_cooldown", r.crit_cooldown);
}

// Must offer the same method names as field_writer, since visit_monster_fields is compiled against
// either. Angles become radians here: 90 on file is stored as about 1.5708.
struct field_reader {
    u_archive& in;
    void flag(const char* key, bool& v) { v = in.r_bool(0, key); }
    void fp32(const char* key, float& v) { v = in.r_fp32(0, key); }
    void degrees(const char* key, float& v) { v = in.r_fp32(0, key) * (pi / 180.0f); }
    void u32v(const char* key, u32& v) { v = in.r_u32(0, key); }
    void text(const char* key, str_shared& v) { v = in.r_str(0, key); }
    // A count past the data fails the archive (its own "!" line): no names.
    void names(const char* key, u_vector16<str_shared>& v)
    {
        in.do_r_str_array(0, key, v, 0);
        if (in.failed()) {
            rlog("!G monster record: the list \"%s\" runs past the record, read as empty", key);
            // Drops any entries read before the failure, so the record never keeps part of a list.
            v.clear();
        }
    }
};

// Takes values or const references because save() visits a const record, while the reader needs
// references to assign. Angles go back to degrees, 1.5708 to about 90.
struct field_writer {
    u_archive& out;
    void flag(const char* key, bool v) { out.w_bool(0, key, "bool", v); }
    void fp32(const char* key, float v) { out.w_fp32(0, key, "fp32", v); }
    void degrees(const char* key, float v) { out.w_fp32(0, key, "fp32", v * (180.0f / pi)); }
    void u32v(const char* key, u32 v) { out.w_u32(0, key, "u32", v); }
    void text(const char* key, const str_shared& v) { out.w_str(0, key, "stringz", v); }
    void names(const char* key, const u_vector16<str_shared>& v) { out.do_w_str_array(0, key, "str_array16", v); }
};

} // namespace

// ---- the record ---------------------------------------------------------------------

void monster::static_params::load(u_archive& in, u16 version)
{
    // The body's fields come first in the data, so they must be read before the monster's; save()
    // writes in the same order.
    base_npc::static_params::load(in, version);
    field_reader fields{in};
    visit_monster_fields(*this, fields);
}

void monster::static_params::save(u_archive& out) const
{
    base_npc::static_params::save(out);
    field_writer fields{out};
    visit_monster_fields(*this, fields);
}

// ---- life ---------------------------------------------------------------------------

// The triggers are not told: they leave the lists themselves.
monster::~monster() = default;

const monster::static_params& monster::monster_params() const
{
    static const static_params defaults;
    // The cast is unchecked: a record given to a monster has to be a monster::static_params or a
    // type derived from it. Bodies without a record share the one default object.
    return params ? static_cast<const static_params&>(*params) : defaults;
}

const uskeleton::skeleton* monster::own_skeleton() const
{
    return model ? skeleton() : nullptr;
}

// ---- the squad role and the move mode ---------------------------------------------------

bool monster::vs_move_mode(u8 mode)
{
    // This bound relies on mmode_passive being the highest mode; a mode added after it would be
    // refused here and in load_active until both tests change.
    if (mode > mmode_passive)
        return false;
    // Stored before role_param runs, because that reads it: with mode 1 set, the 1.0 of a passive
    // role is written as 0.0.
    vs_mmode = mode;
    const base_brain_unit* brain = base_brains();
    // Role value 2 is the one that counts as passive; a missing brain gives 0.0.
    const float passive = brain && brain->role_value == 2 ? 1.0f : 0.0f;
    // The leading :: picks the global function, as the class has a member of the same name.
    role_param(anim_param_index(::params()->passive), passive);
    return true;
}

void monster::role_param(u16 index, float value)
{
    // Forced modes replace the caller's value whichever parameter `index` names; only mmode_auto
    // lets it through unchanged.
    if (vs_mmode == mmode_passive)
        value = 1.0f;
    else if (vs_mmode == mmode_active)
        value = 0.0f;
    anim_param(index, value);
}

void monster::on_role()
{
    const gtl::weak_ptr<uobject> self(this);
    // An index stays usable if a listener's call makes the array grow, where an iterator could be
    // left dangling.
    for (u32 i = 0; i < role_listeners.size(); ++i)
        role_listeners[i]->do_check(self);
}

void monster::on_pathfind_enemy_failed()
{
    for (u32 i = 0; i < pathfind_enemy_listeners.size(); ++i)
        pathfind_enemy_listeners[i]->signal_failed();
}

// ---- throwing ---------------------------------------------------------------------------

void monster::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    if (tag.name == ::events()->grenade) {
        const static_params& p = monster_params();
        // The result is not looked at: when nothing can be thrown the tag is still used up and
        // reaches neither the body nor the brain.
        do_throw_weapon(1, p.throw_weapon_locator, p.throw_weapon_time, p.throw_weapon_speed);
        return;
    }
    base_npc::on_event(tag, time, late);
    if (base_brain_unit* brain = base_brains())
        brain->on_event(tag, time, late);
}

void monster::on_ai_map_clamping(float squared_distance)
{
    base_npc::on_ai_map_clamping(squared_distance);
    if (base_brain_unit* brain = base_brains())
        brain->on_ai_map_clamping();
}

uobject* monster::free_throwable() const
{
    uobject* found = nullptr;
    for (const object_ref& link : children) {
        uobject* child = link.get();
        if (!child || !child->dcast_dynamite())
            continue;
        // A dynamite on a bone also counts as free once its parent is gone. The loop runs on after
        // a match, so a later child replaces an earlier one.
        if (child->att_bone_id == no_bone || !child->parent.get())
            found = child;
    }
    return found;
}

_vector monster::attp_world_point(const uskeleton::skeleton& bones, u16 id) const
{
    // Only the locator's translation is used; its rotation is dropped. The point is taken from
    // model space to the world through xform, and the final 1 marks it as a position rather than a
    // direction.
    const _matrix local = matrix4::from_43T(bones.attp_transform(id, 1));
    const _vec3<float> t = {local.c.x, local.c.y, local.c.z};
    const _vec3<float> world = transform_point(t, xform);
    return {world.x, world.y, world.z, 1};
}

// The refusals all come before the first side effect, so a throw that is turned down neither asks
// for a copy nor sends anything.
int monster::do_throw_weapon(int, const str_shared& locator, u32 time, float speed)
{
    uobject* item = free_throwable();
    const uskeleton::skeleton* bones = own_skeleton();
    if (!item || !bones)
        return 0;
    if (!item->can_be_thrown(this, 0, 0, 0, 0, 1)) {
        rlog("!G [%u] [%s]->[%s] can not be thrown!", engine.frame(), name().c_str(), item->name().c_str());
        return 0;
    }
    // The locator first: a wrong one must not add a carried copy at every
    // tag.
    const u16 id = attp_named(*bones, locator);
    if (id == no_index) {
        rlog("!G [%u] can not find locator [%s] in [%s]!", engine.frame(), locator.c_str(), name().c_str());
        return 0;
    }
    const gtl::weak_ptr<uobject> self(this);
    const gtl::weak_ptr<uobject> thrown(item);
    // The copy for the next throw is requested before the throw is sent, while the item is still
    // the carried one. Without a level the throw goes on with no copy.
    if (g_level)
        g_level->add_serial_clone(thrown, self, 1, 0, 0);
    const _vector start = attp_world_point(*bones, id);
    if (unet)
        unet->send_throw(self, thrown, {start.x, start.y, start.z}, {0, 0, 0}, time, 0, 0, 0, 0, 1, speed);
    return 1;
}

void monster::fire_params(_vector& position, _vector& direction) const
{
    const static_params& p = monster_params();
    const base_brain_unit* brain = base_brains();
    const uobject* enemy = brain ? brain->enemy.get() : nullptr;
    const uskeleton::skeleton* bones = own_skeleton();
    // Aiming at the enemy needs all three: an enemy that still exists, the record's switch and a
    // skeleton to find the locator on. Failing one of them leads quietly to the body's own aim at
    // the end.
    if (enemy && p.throw_weapon_force_dir && bones) {
        const u16 id = attp_named(*bones, p.throw_weapon_locator);
        if (id != no_index) {
            position = attp_world_point(*bones, id);
            // From the locator to the raised enemy position: a locator at height 2, an enemy at 0
            // and a throw height of 1 give d.y = -1, a throw slightly downward.
            const _vec3<float> d = {brain->enemy_pos.x - position.x,
                                    brain->enemy_pos.y + p.throw_weapon_height - position.y,
                                    brain->enemy_pos.z - position.z};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // Normalized, with w = 0 for a direction. A target exactly at the locator has no
            // direction, so zeros are returned instead of dividing by zero; callers may not count
            // on unit length.
            direction = length > 0 ? _vector{d.x / length, d.y / length, d.z / length, 0} : _vector{0, 0, 0, 0};
            return;
        }
        rlog("!G [%u] cannot find locator [%s] in [%s]!", engine.frame(), p.throw_weapon_locator.c_str(),
             name().c_str());
    }
    uobject::fire_params(position, direction);
}

// ---- hits -------------------------------------------------------------------------------

bool monster::hit(hit_info& h)
{
    // Full scale is 65535: a power of 100 with a fraction of 32768 becomes about 50. The hit
    // itself is changed, and before the body's handling, so everything after this sees the scaled
    // power.
    if (!h.has(hit_info::forced))
        h.power = float(double(h.power) * (double(h.fraction) / 65535.0));
    return base_npc::hit(h);
}

float monster::bone_hit_factor(const object_ref& initiator, u16 bone, str_shared* name) const
{
    // The entity's rule is asked first on every path, so `name` is passed on to it even when the
    // monster's own rule does not apply.
    const float factor = centity::bone_hit_factor(initiator, bone, name);
    if (bone == no_bone || !g_level)
        return factor;
    // The player's hit, or nobody's while nobody is controlled.
    if (initiator.get() != g_level->controlled_entity())
        return factor;
    const static_params& p = monster_params();
    const uskeleton::skeleton* bones = own_skeleton();
    // A dead monster keeps the plain factor, and so does one whose record lists no vulnerable
    // motions. The model and its definition are checked here because the bone table is read from
    // them below.
    if (health <= 0 || !bones || !bones->model || !bones->model->skeleton || p.vulnerable_motions.empty())
        return factor;
    // The brain's scripted task plays the body's request.
    base_brain_unit* brain = const_cast<monster*>(this)->base_brains();
    // Vulnerability is tied to the motion being requested, not to the bone alone: without a
    // scripted task, or during a motion that is not listed, the same bone takes the plain factor.
    if (!brain || !brain->scripted_task() || !names_one_of(p.vulnerable_motions, tracked_request()))
        return factor;
    static const str_shared no_name;
    const uskeleton::skeleton_value& def = *bones->model->skeleton;
    // A bone index past the table falls back to the empty name instead of reading outside it.
    const str_shared& bone_name = bone < def.bones.size() ? def.bones[bone].name : no_name;
    // The two factors multiply: an entity factor of 1.5 and a vulnerability of 2 give 3.
    return names_one_of(p.vulnerable_bones, bone_name) ? factor * p.vulnerability_factor : factor;
}

// ---- level data and the save state ---------------------------------------------------------------------

void monster::load_dynamic(u_archive& in, u16 version)
{
    base_npc::load_dynamic(in, version);
    // Asked after the body has loaded, so the answer rests on the loaded state; a monster that is
    // dead by then gets no capsule here.
    if (is_alive())
        physics_body()->activate_capsule(1);
}

void monster::load_active(u_archive& in, u16 version)
{
    base_npc::load_active(in, version);
    u8 mode = in.r_u8(0, "_vs_mmode");
    // Checked here because vs_move_mode would simply refuse such a value and leave the earlier
    // mode standing; a bad byte has to end as mmode_auto.
    if (mode > mmode_passive) {
        rlog("! monster '%s': saved move mode %u is not one, read as 0", name().c_str(), mode);
        mode = mmode_auto;
    }
    // Applied through the setter rather than assigned, so that the "passive" parameter is written
    // again to match the loaded mode.
    vs_move_mode(mode);
}

void monster::save_active(u_archive& out)
{
    // The body's state goes first, matching the order load_active reads in.
    base_npc::save_active(out);
    out.w_u8(0, "_vs_mmode", "u8", vs_mmode);
}

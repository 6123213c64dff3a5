// The enemy memory's game side: the game's usefulness and evaluation rules,
// the enemy choice with its post-enemy wait, the script's lock and the
// saved state.

#include <cmath>

#include "ai/memory/memory_managers.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float two_pi = 6.28318531f;

// Heading and pitch of an offset (heading 0, pitch -+pi/2 straight up or
// down when it has no horizontal part).
void heading_pitch(float x, float y, float z, float& heading, float& pitch)
{
    if (x == 0 && z == 0) {
        heading = 0;
        pitch = y > 0 ? -pi / 2 : (y < 0 ? pi / 2 : 0);
        return;
    }
    heading = std::atan2(x, z);
    pitch = std::atan2(-y, std::sqrt(x * x + z * z));
}

// 65,536 steps per turn.
float quantised(float angle)
{
    // The cast to u16 brings negative angles into one turn: -0.1 becomes -1043 steps, then 64493,
    // or about 6.183.
    return float(u16(s32(angle * 10430.378f))) * 9.58738e-5f;
}

float wrapped(float a)
{
    return a >= pi ? a - two_pi : a;
}

// |a - b| with both and the difference brought into [-pi, pi).
float angle_difference(float a, float b)
{
    // One correction on each side is enough for inputs between -pi and two pi. For 0.1 and 6.2,
    // the second wraps to -0.083 and the result is 0.183, not 6.1.
    float d = wrapped(wrapped(a) - wrapped(b));
    if (d < -pi)
        d += two_pi;
    return std::fabs(d);
}

gtl::weak_ptr<uobject> load_entity(u_archive& in, const char* name)
{
    const u16 id = in.r_u16(0, name);
    return id == uobject::no_id ? gtl::weak_ptr<uobject>() : a_find_entity(id);
}

void save_entity(u_archive& out, const char* name, const gtl::weak_ptr<uobject>& object)
{
    // A link whose object is gone is saved as no_id, so load_entity gives back an empty link.
    const uobject* live = object.get();
    out.w_u16(0, name, "u16", live ? live->id : uobject::no_id);
}

} // namespace

// Asks the brain's current enemy, not this manager's own, whether it is locked to the owner.
// enemy_out is written only when the answer is true.
bool base_enemy_memory_manager::holds_owner_locked(const uobject** enemy_out) const
{
    if (!brain)
        return false;
    const gtl::weak_ptr<uobject> current = brain->current_enemy();
    uobject* live = current.get();
    if (!live || !owner() || !live->locked_as_enemy(gtl::weak_ptr<uobject>(owner())))
        return false;
    *enemy_out = live;
    return true;
}

// A dead locked enemy no longer counts, though locked_enemy still points at it; callers go by this
// test, not by the link alone.
bool base_enemy_memory_manager::locked_alive() const
{
    const uobject* locked = locked_enemy.get();
    return locked && locked->is_alive();
}

bool base_enemy_memory_manager::useful(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info& info) const
{
    const char* reason = nullptr;
    return useful_reason(key, info, 0, reason);
}

bool base_enemy_memory_manager::useful_reason(const gtl::weak_ptr<uobject>& key,
                                              const memory_space::memory_info& info, int quick,
                                              const char*& reason) const
{
    // These two checks come before the locks, so even a locked enemy is refused while the brain is
    // off the graph or the map. A quick call skips both.
    if (!quick && (!brain || !brain->graph_valid())) {
        reason = "object's graph is not valid";
        return false;
    }
    if (!quick && !brain->on_ai_map()) {
        reason = "object is not on AI map";
        return false;
    }
    const uobject* current = nullptr;
    // Either lock accepts the enemy outright, past the base rules, the danger test and the turning
    // test below.
    if (holds_owner_locked(&current) && key.get() == current) {
        reason = "enemy is my current enemy and locked as my current enemy :)";
        return true;
    }
    if (locked_alive() && key.get() == locked_enemy.get()) {
        reason = "enemy is locked by VS";
        return true;
    }
    if (!enemy_memory_manager::useful_reason(key, info, quick, reason))
        return false;
    if (danger_type(key, info) == 0) {
        reason = "enemy's danger_type == none";
        return false;
    }
    // An NPC that cannot turn its body accepts only enemies already within its heading and pitch
    // limits.
    if ((brain && brain->can_turn_body()) || process_cannot_turn_body(key))
        return true;
    reason = "object cannot turn body";
    return false;
}

int base_enemy_memory_manager::danger_type(const gtl::weak_ptr<uobject>& key,
                                           const memory_space::memory_info& info) const
{
    // Only an enemy known by sound and not by sight can come out as 0. Whatever is seen counts as
    // dangerous without a look at the sound records.
    if (info.visual || !info.sound)
        return 1;
    const sound_memory_manager* sound = memory() ? memory()->sound_memory() : nullptr;
    if (!sound || !sound->object_list)
        return 1;
    // The sound list is held locked for the whole scan. The first record of this object that the
    // member mask admits decides: type 4 gives 1, another type 0. With no such record the answer
    // is 1.
    threading::scoped_lock hold(sound->object_list->lock);
    for (const memory_space::sound_object& r : *sound->object_list)
        if ((r.squad_mask & sound->member_mask) != 0 && r.object == key)
            return r.type == 4 ? 1 : 0;
    return 1;
}

bool base_enemy_memory_manager::process_cannot_turn_body(const gtl::weak_ptr<uobject>& key) const
{
    const uobject* target = key.get();
    const uobject* self = owner();
    if (!target || !self || !brain)
        return false;
    const _vector to = target->eye_position(), from = self->eye_position();
    float ht, pt, hf, pf;
    // The offset runs from eye to eye, but it is compared with the body's forward axis, since the
    // body is what cannot turn.
    heading_pitch(to.x - from.x, to.y - from.y, to.z - from.z, ht, pt);
    const _vector& f = self->xform.k;
    heading_pitch(f.x, f.y, f.z, hf, pf);
    if (angle_difference(quantised(ht), quantised(hf)) > brain->max_heading())
        return false;
    return angle_difference(quantised(pt), quantised(pf)) <= brain->max_pitch();
}

// Adds to a score in which lower is better. The brain must not be null; evaluate checks that
// before the call.
float base_enemy_memory_manager::target_terms(const uobject& target, const memory_space::memory_info& info) const
{
    uobject& other = const_cast<uobject&>(target);
    const uobject* self = owner();
    const bool living_player = other.dcast_cplayer() && other.is_alive();
    float v = 0;
    if (brain->melee()) {
        // The recorded ground position is used only for an at_feel motion; for another kind it is
        // invalid and left to ground_valid to judge. A target that a melee NPC cannot reach costs
        // 1000, far more than the bonus of 100 for the current enemy can make up.
        const ground::pos at = info.motion_kind == memory_space::object_data::at_feel ? info.ground
                                                                                     : ground::pos::invalid();
        if (!brain->ground_valid(at) || brain->not_on_map(target) ||
            !const_cast<memory_brain*>(brain)->region_reachable(info.region))
            v += 1000;
    }
    if (!living_player && other.enemy().get() == self)
        v -= 100;
    if (engine.network_mode == 0 && living_player && brain->current_enemy().get() == &target) {
        const _vec3<float> a = memory_position(*self), b = memory_position(target);
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        const _vector eye = target.eye_direction();
        // The offset points from the NPC to the player, so a positive dot means the player looks
        // away from it. Within 3 units that costs 500; the test d2 > 0 leaves out a zero offset.
        if (d2 < 9 && d2 > 0 && (eye.x * dx + eye.y * dy + eye.z * dz) > 0)
            v += 500;
    }
    return v;
}

float base_enemy_memory_manager::evaluate(const gtl::weak_ptr<uobject>& key,
                                          const memory_space::memory_info& info) const
{
    const uobject* current = nullptr;
    // While the owner is held by a locked enemy, that enemy gets the best score and all others the
    // worst, so the terms below no longer matter. The script's lock works the same way but comes
    // second.
    if (holds_owner_locked(&current))
        return key.get() == current ? -worst : worst;
    if (locked_alive())
        return key.get() == locked_enemy.get() ? -worst : worst;
    float v = enemy_memory_manager::evaluate(key, info);
    uobject* target = key.get();
    const uobject* self = owner();
    if (!target || !self)
        return v;
    if (target->dcast_cplayer())
        v -= 1;
    if (const_cast<uobject*>(self)->dcast_base_npc() && brain)
        v += target_terms(*target, info);
    // Keeps the choice from flickering. With equal base scores and no other terms, a current enemy
    // right behind scores about -96.9 and still beats a new one straight ahead at 0.
    if (brain && brain->current_enemy().get() == target)
        v -= 100;
    // The turn needed adds from 0 to pi, so it mostly settles near ties. An enemy at the NPC's own
    // x and z counts as heading 0.
    const float dx = info.real_pos.x - self->xform.c.x, dz = info.real_pos.z - self->xform.c.z;
    const float heading = dx == 0 && dz == 0 ? 0.0f : std::atan2(dx, dz);
    _vec3<float> angles = {0, 0, 0};
    self->dir_angles(angles);
    return v + angle_difference(heading, angles.y);
}

bool base_enemy_memory_manager::should_remove(const gtl::weak_ptr<uobject>& key, u32 time,
                                              const memory_space::memory_info& info) const
{
    (void)info;
    const uobject* current = nullptr;
    // This keeps every record, not just that of the locked enemy; the script's lock below protects
    // only its own.
    if (holds_owner_locked(&current))
        return false;
    if (locked_alive() && key.get() == locked_enemy.get())
        return false;
    // A remember time longer than the clock has run would wrap round and
    // drop every record at once: nothing is that old yet.
    const u32 now = memory_now();
    // With a remember time of 30000, nothing goes at a clock of 20000. At 40000 the limit is
    // 10000, so a record of 5000 goes and one of 10000 stays.
    return now > enemy_remember_time && time < now - enemy_remember_time;
}

void base_enemy_memory_manager::on_changed(const gtl::weak_ptr<uobject>* old_key,
                                           const gtl::weak_ptr<uobject>* new_key)
{
    if (brain)
        brain->on_enemy_changed(old_key ? old_key->get() : nullptr, new_key ? new_key->get() : nullptr);
}

bool base_enemy_memory_manager::lock_enemy(const gtl::weak_ptr<uobject>& key, const char*& reason)
{
    // The quick form lets a lock be set while the brain is off the graph or the map, where the
    // full test would refuse. A refused key leaves an earlier lock in place.
    if (!useful_reason(key, memory_space::memory_info{}, 1, reason))
        return false;
    locked_enemy = key;
    return true;
}

void base_enemy_memory_manager::keep_or_change(const gtl::weak_ptr<uobject>& candidate,
                                               const memory_space::memory_info& info)
{
    const bool has_candidate = candidate.get() != nullptr, has_current = enemy.get() != nullptr;
    const u32 now = memory_now();
    if (has_candidate && has_current && candidate == enemy) {
        // Only strictly newer knowledge replaces the stored memory and ends a running wait.
        // Otherwise the stored memory is written back into the selected record, so both carry the
        // same data.
        if (info.level_time > enemy_memory.level_time) {
            enemy_memory = info;
            target_time = none;
        } else if (m_selected != none) {
            static_cast<memory_space::memory_object&>(m_records[m_selected].info) = enemy_memory;
        }
    } else if (has_candidate) {
        // A different candidate takes over at once: the wait applies only when there is no
        // candidate at all.
        enemy = candidate;
        enemy_memory = info;
        target_time = none;
    } else if (has_current) {
        // The deadline is drawn once per loss, when target_time is still none; drawing again on
        // each update would keep moving it. A last selection at 10000, a static part of 3000 and a
        // random part of 500 give 13500. The zero test avoids a modulo by zero.
        if (target_time == none) {
            const u32 r = post_enemy_wait_interval_random > 0 ? urandom::game.draw() % post_enemy_wait_interval_random
                                                               : 0;
            target_time = last_selection_time + post_enemy_wait_interval_static + r;
        }
        // Until the deadline a living enemy is put back as the selected one, so the rest of the
        // brain keeps seeing it. A dead enemy is dropped without waiting.
        if (target_time > now && enemy.get()->is_alive()) {
            memory_space::memory_info kept;
            static_cast<memory_space::memory_object&>(kept) = enemy_memory;
            make_selected(enemy, kept);
        } else {
            enemy = nullptr;
            enemy_memory = memory_space::memory_object{};
            target_time = none;
        }
    }
}

void base_enemy_memory_manager::update(unsigned delta)
{
    // The base update must come first, since selected() is read below and may then be overruled by
    // the lock.
    enemy_memory_manager::update(delta);
    gtl::weak_ptr<uobject> candidate;
    memory_space::memory_info info;
    const record* sel = selected();
    // A living locked enemy is forced in even when the base update chose another or none. Its
    // knowledge comes from the memory as a whole, or is blank when there is no memory.
    if (locked_alive() && !(sel && sel->key == locked_enemy)) {
        candidate = locked_enemy;
        info = memory() ? memory()->memory_object(locked_enemy, 0, 0) : memory_space::memory_info{};
        make_selected(locked_enemy, info);
    } else if (sel) {
        candidate = sel->key;
        info = sel->info;
    }
    keep_or_change(candidate, info);
    // Copied after keep_or_change, so chosen also covers an enemy held only by the wait.
    chosen = enemy;
    chosen_identity = enemy.get();
    // The brain's last update knew the enemy: the first one after the load
    // sees no enemy appear.
    has_enemy = chosen_identity && chosen_identity->is_alive();
}

void base_enemy_memory_manager::force_free_state()
{
    clear();
    locked_enemy = nullptr;
    enemy = nullptr;
    enemy_memory = memory_space::memory_object{};
    chosen = nullptr;
    chosen_identity = nullptr;
    has_enemy = false;
}

void base_enemy_memory_manager::load_dynamic(u_archive& in)
{
    has_enemy = false;
    // Names and order match save_dynamic; change the two together.
    post_enemy_wait_interval_static = in.r_u32(0, "post_enemy_wait_interval_static");
    post_enemy_wait_interval_random = in.r_u32(0, "post_enemy_wait_interval_random");
    enemy_inertia_time = in.r_u32(0, "enemy_inertia_time");
    enemy_remember_time = in.r_u32(0, "enemy_remember_time");
}

void base_enemy_memory_manager::save_dynamic(u_archive& out) const
{
    out.w_u32(0, "post_enemy_wait_interval_static", "u32", post_enemy_wait_interval_static);
    out.w_u32(0, "post_enemy_wait_interval_random", "u32", post_enemy_wait_interval_random);
    out.w_u32(0, "enemy_inertia_time", "u32", enemy_inertia_time);
    out.w_u32(0, "enemy_remember_time", "u32", enemy_remember_time);
}

void base_enemy_memory_manager::load_active(u_archive& in, u32 now)
{
    target_time = load_time(in, "_target_time", now);
    post_enemy_wait_interval_static = in.r_u32(0, "_post_enemy_wait_interval_static");
    post_enemy_wait_interval_random = in.r_u32(0, "_post_enemy_wait_interval_random");
    enemy_inertia_time = in.r_u32(0, "_enemy_inertia_time");
    enemy_remember_time = in.r_u32(0, "_enemy_remember_time");
    locked_enemy = load_entity(in, "_locked_enemy");
    enemy = load_entity(in, "_enemy");
    enemy_memory.load_active(in, now);
    // Tested once, after all the reads, so that a state damaged at any point yields no enemy and
    // no running wait instead of a half-read one.
    if (in.failed()) {
        rlog("! enemy memory: the saved state is damaged; the enemy is forgotten");
        locked_enemy = nullptr;
        enemy = nullptr;
        enemy_memory = memory_space::memory_object{};
        target_time = none;
    }
    // These three are not saved but rebuilt from enemy, also after a failed load, where they come
    // out empty.
    chosen = enemy;
    chosen_identity = enemy.get();
    // The brain's last update knew the enemy: the first one after the load
    // sees no enemy appear.
    has_enemy = chosen_identity && chosen_identity->is_alive();
}

void base_enemy_memory_manager::save_active(u_archive& out, u32 now) const
{
    // The deadline goes through save_time with the current clock, and load_active reads it through
    // load_time with its own. The names carry a leading underscore that those of save_dynamic
    // lack, so the two forms are not interchangeable.
    save_time(out, "_target_time", target_time, now);
    out.w_u32(0, "_post_enemy_wait_interval_static", "u32", post_enemy_wait_interval_static);
    out.w_u32(0, "_post_enemy_wait_interval_random", "u32", post_enemy_wait_interval_random);
    out.w_u32(0, "_enemy_inertia_time", "u32", enemy_inertia_time);
    out.w_u32(0, "_enemy_remember_time", "u32", enemy_remember_time);
    save_entity(out, "_locked_enemy", locked_enemy);
    save_entity(out, "_enemy", enemy);
    enemy_memory.save_active(out, now);
}

/*
 * Keeps the lurker's brain state in step with its lair, its enemy and the running script. Each
 * update refreshes the preconditions that scripts are chosen by, and a newly started script in
 * turn sets the flags of the attack cycle, which later updates, the melee test and the cover
 * search read. Results reach the animation graph through a slot lookup that yields null when a
 * parameter can't be written, so writers need no checks of their own. State changes go through one
 * setter that raises a precondition, except on loading, where the fields are written directly.
 */
#include "game/monsters/lurker/lurker_brain_unit.h"

#include <cmath>
#include <memory>

#include "ai/ai_animation.h"
#include "ai/motors/ai_motor.h"
#include "ai/scripts/ai_script.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/monsters/lurker/lurker.h"
#include "game/monsters/lurker/lurker_group_brain_unit.h"
#include "game/monsters/lurker/lurker_scripted_task.h"

namespace {

// The name is built on the first call and returned by reference, so it doesn't depend on the order
// in which static objects of different files are initialised. C++ also makes that first call safe
// when brains update on several threads. The five functions below work the same way.
const str_shared& name_cover_lair()
{
    static const str_shared name("cover_lair");
    return name;
}
const str_shared& name_cover_lookout()
{
    static const str_shared name("cover_lookout");
    return name;
}
const str_shared& name_anim_lair()
{
    static const str_shared name("anim_lair");
    return name;
}
const str_shared& name_anim_lookout()
{
    static const str_shared name("anim_lookout");
    return name;
}
const str_shared& name_success()
{
    static const str_shared name("success");
    return name;
}
const str_shared& name_retreat_yaw()
{
    static const str_shared name("retreat_yaw");
    return name;
}

// Sums all three axes, height included, and leaves out the square root, so the result must be
// compared with a squared limit such as home_distance_sq.
float squared_flat_distance(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// One shared draw seeds the private generator; later look-back rolls leave urandom::game alone and
// so don't shift the sequence its other users get.
lurker_brain_unit::lurker_brain_unit() : lookback_random(urandom::game.draw()) {}

lurker_brain_unit::~lurker_brain_unit()
{
    lair_locker.unlock(0);
    lair.reset();
}

// Null both without an owner and when the owner is no lurker, so callers test the result before
// they use the body.
lurker* lurker_brain_unit::object() const
{
    uobject* self = owner();
    return self ? self->dcast_lurker() : nullptr;
}

lurker_scripted_task* lurker_brain_unit::lurker_task() const
{
    // construct put the lurker's task in the slot (it is never replaced).
    return static_cast<lurker_scripted_task*>(default_task());
}

class scripted_task* lurker_brain_unit::scripted_task()
{
    return lurker_task();
}

void lurker_brain_unit::construct(uobject* self, ground::holder* holder)
{
    // The slot must be filled before the base construction runs. A task that is already there is
    // kept, and because lurker_task() casts without a check, it has to be a lurker_scripted_task.
    if (!default_task())
        default_task(std::make_unique<lurker_scripted_task>());
    monster_brain_unit::construct(self, holder);
}

// ---- the state ---------------------------------------------------------------------------------

void lurker_brain_unit::state(e_state s)
{
    // Setting the same state again must not raise the precondition, or scripts would react to a
    // change that didn't happen.
    if (lurker_state == u32(s))
        return;
    lurker_state = s;
    preconds.set(ai::precond_group_state_changed);
    // A wish to change lairs belongs to the old state and is dropped with it.
    preconds.reset(ai::precond_lurker_need_change_lair);
}

void lurker_brain_unit::vs_state(e_state s, int force)
{
    base_group_brain_unit* pack = megabrain(0);
    lurker_group_brain_unit* squad = pack ? pack->is_lurker_group_brain() : nullptr;
    // Without a lurker squad the method leaves before force_nolair_attack is touched, so both
    // arguments are ignored together.
    if (!squad)
        return;
    squad->broadcast_state(s);
    force_nolair_attack = u32(force);
}

bool lurker_brain_unit::stop_lookout() const
{
    // Any one of the four ends the lookout: the first is raised by state(), the second is
    // refreshed by update_preconds.
    return preconds.test(ai::precond_group_state_changed) || preconds.test(ai::precond_being_aimed) ||
           preconds.test(ai::precond_light_damage) || preconds.test(ai::precond_heavy_damage);
}

void lurker_brain_unit::safe(bool on)
{
    if (on)
        script_flags |= lurker::safety_flag;
    else
        script_flags &= ~lurker::safety_flag;
    // Relaxed order is enough for a lone flag, but it orders no other memory: a reader on another
    // thread must not conclude anything about the brain's other fields from it.
    in_safety_copy.store(on, std::memory_order_relaxed);
}

bool lurker_brain_unit::owner_alive_now() const
{
    const lurker* body = object();
    return body && body->health > 0;
}

// ---- level data and saves ----------------------------------------------------------------------

void lurker_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    monster_brain_unit::load_dynamic(in, version);
    // Written directly and not through state(), so a level load raises no
    // precond_group_state_changed.
    lurker_state = lurker::hidden;
    attack_ctr = 0;
    can_attack = escaping = test_lookback = false;
}

void lurker_brain_unit::save_dynamic(u_archive& out)
{
    monster_brain_unit::save_dynamic(out);
}

void lurker_brain_unit::on_after_load_dynamic()
{
    monster_brain_unit::on_after_load_dynamic();
    const lurker* body = object();
    // Without a lurker body all six indices become no_param.
    const auto index = [&](const str_shared& name) { return body ? body->anim_param_index(name) : no_param; };
    param_cover_lair = index(name_cover_lair());
    param_cover_lookout = index(name_cover_lookout());
    param_anim_lair = index(name_anim_lair());
    param_anim_lookout = index(name_anim_lookout());
    param_success = index(name_success());
    param_retreat_yaw = index(name_retreat_yaw());
}

// Reads the fields in the order save_active writes them; a field added to one must be added to the
// other at the same place.
void lurker_brain_unit::load_active(u_archive& in, u16 version)
{
    monster_brain_unit::load_active(in, version);
    const u16 id = in.r_u16(0, "_lair");
    if (id != ucover::cover::no_id) {
        lair = ucover_manager->find(id);
        if (!lair.get())
            rlog("! lurker: saved lair %u is no cover of the level, loaded without a lair", id);
    }
    lair_locker.load_active(in, version);
    const u8 s = in.r_u8(0, "_state");
    if (s > lurker::aggressive)
        rlog("! lurker: saved state %u is not one, loaded as hidden", s);
    // The range check keeps the value inside e_state, whose tokens are an array of three: a saved
    // 2 stays aggressive, a saved 3 becomes hidden.
    lurker_state = s > lurker::aggressive ? u32(lurker::hidden) : u32(s);
    attack_ctr = in.r_u8(0, "_attack_ctr");
    can_attack = in.r_bool(0, "_can_attack");
    escaping = in.r_bool(0, "_escaping");
    test_lookback = in.r_bool(0, "_test_lookback");
    force_nolair_attack = in.r_bool(0, "_force_nolair_attack") ? 1u : 0u;
}

void lurker_brain_unit::save_active(u_archive& out)
{
    monster_brain_unit::save_active(out);
    const ucover::cover* home = lair.get();
    // The weak reference yields null once the cover is gone, so a lost lair is saved as no lair.
    out.w_u16(0, "_lair", "u16", home ? home->cover_id : ucover::cover::no_id);
    lair_locker.save_active(out);
    out.w_u8(0, "_state", "u8", u8(lurker_state));
    out.w_u8(0, "_attack_ctr", "u8", attack_ctr);
    out.w_bool(0, "_can_attack", "bool", can_attack);
    out.w_bool(0, "_escaping", "bool", escaping);
    out.w_bool(0, "_test_lookback", "bool", test_lookback);
    out.w_bool(0, "_force_nolair_attack", "bool", force_nolair_attack != 0);
}

// ---- the update ----------------------------------------------------------------------------------

void lurker_brain_unit::on_frame(u32 delta)
{
    monster_brain_unit::on_frame(delta);
    // can_attack limits the hurry to a chase: on_new_scr clears it as soon as a melee attack, a
    // flinch or an escape starts.
    if (!owner_alive_now() || !live_enemy() || !can_attack)
        return;
    if (enemy_distance(view().at(view().enemy), 0) < attack_hurry_distance)
        uprise_priority_script();
}

void lurker_brain_unit::update_lair_preconds()
{
    // Cleared before the early return, so a lurker without a lair doesn't keep an old "far"
    // answer.
    preconds.reset(ai::precond_lurker_far_from_lair);
    const ucover::cover* home = lair.get();
    const lurker* body = object();
    if (!home || !body)
        return;
    // Exactly one metre still counts as home. An offset of 0.8 in x and 0.7 in y gives 0.64 + 0.49
    // = 1.13, which is above 1.0, so the lurker is far.
    if (squared_flat_distance(body->xform.c, home->position) > home_distance_sq)
        preconds.set(ai::precond_lurker_far_from_lair);
    else
        escaping = false;
}

// Rolls at most once per chase whether the lurker, caught in its enemy's aim, breaks off and
// retreats. on_new_scr arms the roll through test_lookback.
void lurker_brain_unit::update_lookback()
{
    if (!can_attack || !test_lookback || need_complete_movement() || !preconds.test(ai::precond_being_aimed))
        return;
    // Spent before the speed is tested, so a lurker that is too slow at this moment loses the roll
    // for this chase and draws no number.
    test_lookback = false;
    const float speed = animation.motor ? animation.motor->move_speed() : 0.0f;
    if (speed <= lookback_speed)
        return;
    const lurker* body = object();
    const float chance = body ? body->lurker_params().lookback_retreat_chance : 0.0f;
    // With a chance of 0.25 a draw of 8000 gives 0.244 and retreats, while 9000 gives 0.275 and
    // doesn't. The strict comparison means a chance of 0 can't succeed, even on a draw of 0.
    if (chance > float(lookback_draw()) / 32767.0f)
        preconds.set(ai::precond_lurker_lookback_retreat);
}

u32 lurker_brain_unit::lookback_draw()
{
    // A linear congruential step that relies on unsigned wraparound. The result takes 15 of the
    // upper bits, as the low bits of such a generator repeat quickly. From a state of 0 the next
    // state is 2531011, and the draw is 38.
    lookback_random = lookback_random * 214013u + 2531011u;
    return (lookback_random >> 16) & 0x7FFFu;
}

void lurker_brain_unit::update_preconds(u32 step)
{
    monster_brain_unit::update_preconds(step);
    // Runs after the base update so that the reject has the last word over a melee precondition
    // set there.
    if (preconds.test(ai::precond_lurker_reject_attack))
        preconds.reset(ai::precond_can_melee_attack);
    // An enemy that can't be reached sends only this lurker back to hidden; unlike vs_state,
    // nothing is broadcast to the squad.
    if ((preconds.test(ai::precond_enemy_not_on_map) || preconds.test(ai::precond_enemy_unreachable)) &&
        lurker_state != lurker::hidden)
        state(lurker::hidden);
    update_lair_preconds();
    uobject* foe = live_enemy();
    // The memory is the memory job's while one is in flight.
    if (preconds.test(ai::precond_enemy_appear) && memory.complete() && foe && !memory_job_in_flight()) {
        const char* reason = "me is lurker, me makes af-af";
        (void)memory.enemy()->lock_enemy(enemy, reason);
    }
    // Must come before update_lookback, which tests this bit and would otherwise act on the aim of
    // the previous update.
    if (is_being_aimed())
        preconds.set(ai::precond_being_aimed);
    else
        preconds.reset(ai::precond_being_aimed);
    update_lookback();
}

void lurker_brain_unit::enemy_place(const uobject& foe, _vector& at, _vector& forward) const
{
    const sighted_object* seen = view().find(&foe);
    if (!seen) {
        at = foe.xform.c;
        forward = foe.xform.k;
        return;
    }
    // The fourth component is 1 for a position and 0 for a direction.
    at = {seen->center.x, seen->center.y, seen->center.z, 1};
    forward = {seen->forward.x, seen->forward.y, seen->forward.z, 0};
}

// The yaw (degrees) at which the enemy sees the lurker: the enemy's facing
// against its way to the lurker.
float lurker_brain_unit::yaw_seen_by(const uobject& foe, const uobject& self) const
{
    _vector at, forward;
    enemy_place(foe, at, forward);
    return turn_angle(at, forward, self.xform.c);
}

void lurker_brain_unit::on_new_scr(const ai_script* script)
{
    monster_brain_unit::on_new_scr(script);
    uobject* foe = live_enemy();
    const lurker* body = object();
    // Without a live enemy the flags keep their values whatever script starts. A living owner also
    // means that object() returned a body, which the chase case dereferences.
    if (!script || !foe || !owner_alive_now())
        return;
    switch (script->_id) {
    case ai::scr_small_flinch:
    case ai::scr_big_flinch:
    case ai::scr_lurker_lair_to_lair:
    case ai::scr_lurker_escape:
    case ai::scr_lurker_retreat:
        // These scripts break off the attack, and escaping then holds until update_lair_preconds
        // finds the lurker at home.
        can_attack = false;
        escaping = true;
        break;
    case ai::scr_lurker_rechase_enemy:
    case ai::scr_lurker_nolair_chase_enemy:
        can_attack = true;
        // These two chases allow an attack but never arm the look-back roll.
        test_lookback = false;
        break;
    case ai::scr_lurker_chase_enemy:
        // A retreat granted in an earlier chase must not cut this one short.
        preconds.reset(ai::precond_lurker_lookback_retreat);
        // The sign only tells the side, so the size is compared: seen at -120 degrees the lurker
        // arms the roll, at 30 degrees it doesn't.
        test_lookback = std::fabs(yaw_seen_by(*foe, *body)) > lookback_yaw;
        attack_ctr = 0;
        can_attack = true;
        break;
    case ai::scr_melee_attack:
        // Each attack starts as a miss, and on_kick raises the value to 1 if the blow lands.
        write_float(param_success, 0.0f);
        ++attack_ctr;
        // Ends the melee tests and the climb-out search until a chase script allows them again.
        can_attack = false;
        break;
    default:
        break;
    }
}

void lurker_brain_unit::on_death_begin()
{
    // Death passes the locker's reuse_delay, where the destructor passes 0.
    if (lair_locker.locked())
        lair_locker.unlock(lair_locker.reuse_delay);
}

void lurker_brain_unit::on_kick()
{
    write_float(param_success, 1.0f);
}

// ---- the squad -------------------------------------------------------------------------------------

gtl::intrusive_ptr<brain_unit_group> lurker_brain_unit::create_group()
{
    return gtl::intrusive_ptr<brain_unit_group>(new lurker_group_brain_unit(group_name_value));
}

base_group_brain_unit* lurker_brain_unit::is_valid_group_brain(base_group_brain_unit* group) const
{
    // The group itself for a lurker squad and null for any other, which can_be_in_group turns into
    // its yes or no.
    return group ? group->is_lurker_group_brain() : nullptr;
}

bool lurker_brain_unit::can_be_in_group(brain_unit_group& squad) const
{
    return is_valid_group_brain(squad.pack_brain()) != nullptr;
}

// ---- the animation graph ---------------------------------------------------------------------------

uskeleton::variant_t<6>* lurker_brain_unit::param_slot(u16 index)
{
    lurker* body = object();
    if (!body || !body->runner())
        return nullptr;
    scripted_control::params& values = body->graph_values();
    // Points into the body's live table, so the callers here write through it at once and don't
    // keep it.
    return index < values.size() ? &values[index] : nullptr;
}

void lurker_brain_unit::write_float(u16 index, float value)
{
    if (uskeleton::variant_t<6>* slot = param_slot(index))
        *slot = uskeleton::variant_t<6>::number(value);
}

void lurker_brain_unit::set_params(const gtl::weak_ptr<ucover::cover>& lair_cover,
                                   const gtl::weak_ptr<ucover::cover>& lookout, const str_shared& anim_lair,
                                   const str_shared& anim_lookout)
{
    lurker* body = object();
    uskeleton::skeleton* bones = body ? body->skeleton() : nullptr;
    // Any missing link from body to skeleton data leaves this null, and both motions are then
    // packed as 0xFFFF.
    const uskeleton::skeleton_value* def = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    const auto motion_value = [&](const str_shared& name) {
        uskeleton::variant_packed_record record;
        record.v16 = def ? u16(def->find_motion(name)) : u16(0xFFFF);
        return uskeleton::variant_t<6>::packed(record);
    };
    // Each slot is looked up on its own, so a graph that lacks one parameter still gets the
    // others.
    if (uskeleton::variant_t<6>* slot = param_slot(param_cover_lair))
        slot->assign(lair_cover);
    if (uskeleton::variant_t<6>* slot = param_slot(param_cover_lookout))
        slot->assign(lookout);
    if (uskeleton::variant_t<6>* slot = param_slot(param_anim_lair))
        *slot = motion_value(anim_lair);
    if (uskeleton::variant_t<6>* slot = param_slot(param_anim_lookout))
        *slot = motion_value(anim_lookout);
}

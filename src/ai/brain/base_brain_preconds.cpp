// The preconditions: the brain stage of the heavy update and the memory
// stage of the memory job, with the rules the base brain owns.

#include <cmath>
#include <cstddef>

#include "ai/brain/base_brain_unit.h"
#include "ai/brain/brain_local.h"
#include "ai/ground/ground_graph.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/scripted_task.h"
#include "ai/weapon_queries.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

// Keeps two sets of precondition bits and moves news from one to the other. The memory job runs
// update_mem, which works from the view in m_view, updates the memory, picks the enemy and threat
// and writes memory_preconds. The brain update runs update_preconds, which, once no job is in
// flight, merges that set into preconds, adds the ammo, map and melee bits and then tells the body
// what changed. Both stages share the memory, so the brain stage must not touch it while a job
// runs. A previous copy of the bits is taken before each stage rewrites them, because several
// events exist only as a difference between old and new.
iai_weapons* g_ai_weapons = nullptr;

namespace ai {

// The bits the memory job owns in the brain's set: a merge wipes these and takes the job's values,
// while bits outside the list survive a merge unless the job sets them. precond_invalid must stay
// last, since the walk over the list stops there. A bit listed twice has no further effect.
const precond memory_preconds[] = {
    precond_illuminated,          precond_fake_illuminated,     precond_threat_uber_appear,
    precond_see_threat,           precond_hear_threat,          precond_threat_appear,
    precond_threat_lost,          precond_threat_uber_appear,   precond_have_enemy_los,
    precond_see_enemy,            precond_see_enemy_strict,     precond_see_player,
    precond_hear_player,          precond_lost_player,          precond_enemy_appear,
    precond_enemy_lost,           precond_enemy_disappeared,    precond_enemy_unreachable,
    precond_enemy_dead,           precond_enemy_facing_me,      precond_enemy_moving,
    precond_behind_enemy,         precond_close_combat,         precond_need_jump_back,
    precond_player_pushing,       precond_can_range_attack,     precond_can_melee_attack,
    precond_too_close_to_attack,  precond_too_far_to_attack,    precond_not_facing_attack,
    precond_weapon_blocked_by_friend, precond_weapon_has_los,   precond_weapon_aimed,
    precond_weapon_blocked_by_friend, precond_weapon_sight_occluded, precond_enemy_is_really_close,
    precond_enemy_not_on_map,     precond_danger_nearby,        precond_invalid,
};

} // namespace ai

using namespace brain_local;

namespace {

// Bits that describe the world or the body rather than the running script, so preserve_preconds
// carries their old values over into the new set.
constexpr ai::precond preserved[] = {
    ai::precond_in_pvs,          ai::precond_being_aimed,       ai::precond_player_pushing,
    ai::precond_illuminated,     ai::precond_fake_illuminated,  ai::precond_heavy_damage,
    ai::precond_long_crit,       ai::precond_flinch_interrupt,  ai::precond_no_ammo,
    ai::precond_low_ammo,        ai::precond_see_threat,        ai::precond_hear_threat,
    ai::precond_have_enemy_los,  ai::precond_see_enemy,         ai::precond_see_enemy_strict,
    ai::precond_enemy_hidden,    ai::precond_see_player,        ai::precond_hear_player,
    ai::precond_lost_player,     ai::precond_enemy_disappeared, ai::precond_close_combat,
    ai::precond_cover_is_invalid, ai::precond_cover_changed,    ai::precond_cover_changed_due_danger,
    ai::precond_overpower,       ai::precond_overpower_interrupt, ai::precond_avoid,
    ai::precond_too_close_in_melee, ai::precond_aqua_monster_hide,
};
// One-time events. preserve_preconds drops them from the result even if the old or the new set
// holds them, so an event is not seen again after the change. The set wins over the preserved one,
// should a bit ever be in both.
constexpr ai::precond cleared_on_change[] = {ai::precond_threat_appear, ai::precond_threat_lost,
                                             ai::precond_threat_uber_appear, ai::precond_enemy_appear,
                                             ai::precond_enemy_lost};

// The two lists as sets, so that a script change (every NPC, often several
// times a brain update) copies and clears them a word at a time.
template <size_t n>
constexpr ai::preconds set_of(const ai::precond (&bits)[n])
{
    // Bit 37, for example, lands in word 37 / 32 = 1 as 1u << 5. The layout has to match the words
    // that preserve_preconds combines.
    ai::preconds made;
    for (ai::precond bit : bits)
        made.words[bit / 32] |= 1u << (bit % 32);
    return made;
}
constexpr ai::preconds preserved_set = set_of(preserved);
constexpr ai::preconds cleared_on_change_set = set_of(cleared_on_change);

// The memory list as a set, to clear it a word at a time.
const ai::preconds& memory_mask()
{
    // Built on the first call and kept, so later calls only return the reference. Initialisation
    // of a local static is also guarded by the language if two threads arrive at once.
    static const ai::preconds mask = [] {
        ai::preconds made;
        for (const ai::precond* bit = ai::memory_preconds; *bit != ai::precond_invalid; ++bit)
            made.set(*bit);
        return made;
    }();
    return mask;
}

// Clears just the listed bits; both stages use it, update_mem on its own set and the merge on the
// brain's.
void clear_memory_bits(ai::preconds& set)
{
    const ai::preconds& mask = memory_mask();
    for (u32 w = 0; w < ai::preconds::word_count; ++w)
        set.words[w] &= ~mask.words[w];
}

} // namespace

// ---- the sets ---------------------------------------------------------------------

void base_brain_unit::preconds_clear(ai::preconds& set, const ai::precond* list)
{
    // The list must end with precond_invalid, as no length is passed. A list holding only that
    // terminator clears nothing.
    for (; *list != ai::precond_invalid; ++list)
        set.reset(*list);
}

void base_brain_unit::clear_temp_preconds()
{
    preconds.reset(ai::precond_light_damage);
    preconds.reset(ai::precond_player_pushing);
}

// Combines the set from before a script change with the one after it: preserved bits come from
// old, the rest from now, and the event bits are removed last.
void base_brain_unit::preserve_preconds(const ai::preconds& old, ai::preconds& now) const
{
    for (u32 w = 0; w < ai::preconds::word_count; ++w) {
        const u32 kept = preserved_set.words[w];
        // With kept = 0b0110, old = 0b0011 and now = 0b1100, the parts are 0b1000 from now and
        // 0b0010 from old, giving 0b1010 before the events are masked out. A preserved bit that is
        // clear in old is therefore cleared in now as well.
        now.words[w] = ((now.words[w] & ~kept) | (old.words[w] & kept)) & ~cleared_on_change_set.words[w];
    }
}

// ---- the brain stage --------------------------------------------------------------

void base_brain_unit::update_preconds(u32 step)
{
    // Set before the early returns, so it says the stage was run, not that the bits were
    // refreshed.
    preconds_updated = 1;
    const uobject* self = owner();
    if (!self || !self->is_alive() || !memory.complete())
        return;
    // A job still in flight owns the memory: the last merged set stands.
    if (memory_job_in_flight())
        return;
    // The memory was built for another group mask, so its results are not merged. The old bits
    // stand and an update is asked for through uprise_priority_ai instead.
    if (memory.group_mask() != current_group_mask()) {
        uprise_priority_ai(0);
        return;
    }
    // Must be copied before the merge overwrites the bits: notify_body compares this copy with the
    // finished set to find what changed.
    const ai::preconds old = preconds;
    merge_memory_preconds();
    // Callbacks gathered by the memory job are queued on the brain here and the job's list is
    // emptied, so a second brain update before the next job does not queue them twice.
    for (const serializable_callback& call : memory_callbacks)
        (void)callbacks.push_back(call);
    memory_callbacks.clear();
    if (target.get())
        update_target_pos(step);
    update_mental_state();
    update_ammo_preconds();
    memory.visual()->update_vision_triggers();
    update_map_preconds();
    update_melee_preconds();
    check_cover_alive();
    // Last, so that the AI map's bits the body reports are this update's.
    notify_body(old);
}

void base_brain_unit::merge_memory_preconds()
{
    // Clearing comes first so that a bit the job no longer sets goes away; a plain OR could only
    // ever add bits.
    clear_memory_bits(preconds);
    for (u32 w = 0; w < ai::preconds::word_count; ++w)
        preconds.words[w] |= memory_preconds.words[w];
}

void base_brain_unit::update_mental_state()
{
    const uobject* foe = memory.enemy()->chosen.get();
    const base_threat_memory_manager& threat_memory = *memory.threat();
    // A chosen enemy means danger whatever the threat memory says; the threat memory's own state
    // counts only without one.
    const u8 state = foe ? u8(ai::mental_danger) : threat_memory.mental_state();
    if (state == mental_state)
        return;
    // The enemy is the cause when there is one, otherwise the current threat's object. With
    // neither, the empty enemy pointer is passed on.
    gtl::weak_ptr<uobject> cause = memory.enemy()->chosen;
    if (!foe && threat_memory.current())
        cause = threat_memory.current()->object;
    // Called before the fields change, so during the call mental_state still holds the old state
    // and mental_state_time the time it began.
    on_mental_state_change(ai::emental_state(state), cause);
    prev_mental_state = mental_state;
    mental_state = state;
    mental_state_time = now_ms();
}

void base_brain_unit::update_ammo_preconds()
{
    // Both bits are cleared up front, so an NPC with no active item, or with one that reports no
    // magazine, ends with neither set.
    preconds.reset(ai::precond_low_ammo);
    preconds.reset(ai::precond_no_ammo);
    uobject* item = owner()->active_child(0);
    u32 loaded = 0, size = 0;
    if (!item || !g_ai_weapons || !g_ai_weapons->magazine(*item, loaded, size))
        return;
    if (loaded == 0)
        preconds.set(ai::precond_no_ammo);
    // Integer division sets the limit: a magazine of 30 gives 7, so 7 rounds are low and 8 are
    // not. An empty magazine is always low too, so precond_no_ammo never stands without
    // precond_low_ammo after this method.
    if (size / 4 >= loaded)
        preconds.set(ai::precond_low_ammo);
}

void base_brain_unit::notify_body(const ai::preconds& old)
{
    base_npc* npc = body();
    if (!npc)
        return;
    // The memory's event bits stand until its next job: a brain update
    // between two jobs merges the same ones again, which is no news.
    const bool fresh = mem_update_count != notified_mem_update;
    // Stored after the comparison above and only when there is a body. If the count goes from 6 to
    // 7, the first update finds 7 against 6 and reports the events; the next finds 7 against 7 and
    // stays quiet.
    notified_mem_update = mem_update_count;
    const auto news = [&](ai::precond bit) { return fresh && preconds.test(bit); };
    if (news(ai::precond_enemy_appear))
        npc->on_enemy_appear(enemy);
    if (news(ai::precond_enemy_lost))
        npc->on_enemy_lost(prv_enemy);
    // Not tied to fresh: it compares old and new bits, so merging the same memory bits again
    // causes no second call.
    notify_enemy_map(*npc, old);
    if (has_threat && news(ai::precond_threat_appear))
        npc->on_threat_appear(threat);
    if (has_threat && news(ai::precond_threat_uber_appear))
        npc->on_threat_uber(threat);
    // Needs no has_threat test: copy_threat has cleared that flag by the time a threat is lost but
    // leaves threat itself in place, so its object still names the one that was lost.
    if (news(ai::precond_threat_lost))
        npc->on_threat_lost(threat.object);
    // Called on each notification, changed or not; the body gets both states and does its own
    // comparison.
    npc->on_illuminated(old.test(ai::precond_illuminated), preconds.test(ai::precond_illuminated));
}

void base_brain_unit::notify_enemy_map(base_npc& npc, const ai::preconds& old)
{
    // Two separate reasons keep an enemy out of reach, off the map or cut off on it. Entering
    // requires both to be clear now and at least one to have been set before.
    const bool off_was = old.test(ai::precond_enemy_not_on_map), off_now = preconds.test(ai::precond_enemy_not_on_map);
    const bool cut_was = old.test(ai::precond_enemy_unreachable),
               cut_now = preconds.test(ai::precond_enemy_unreachable);
    // Left: one of the two has just come while the other stays away.
    if ((off_now && !off_was && !cut_now) || (cut_now && !cut_was && !off_now))
        npc.on_enemy_aimap_leave(enemy);
    else if (!off_now && !cut_now && (off_was || cut_was))
        npc.on_enemy_aimap_enter(enemy);
}

void base_brain_unit::set_off_map(bool off)
{
    // The bit and m_off_map hold the same fact and are written together here, so changing one
    // alone would let them disagree.
    put(preconds, ai::precond_not_on_map, off);
    m_off_map = off;
}

void base_brain_unit::update_map_preconds()
{
    // No body asks for a check distance yet: a position off its ground
    // point by a metre or more counts as off the map.
    constexpr float check_ai_map_dist = 1.0f;
    const bool was = preconds.test(ai::precond_not_on_map);
    const ground::pos& ground = ground_position();
    const uobject* self = owner();
    // Off the map is the default, so an invalid ground position or a missing graph counts as off.
    bool off = true;
    const ground::holder* map = graph();
    if (ground.valid() && map) {
        const _vector at = map->position(ground);
        const float dx = self->xform.c.x - at.x, dy = self->xform.c.y - at.y, dz = self->xform.c.z - at.z;
        // Squares are compared to avoid a root. An offset of 0.5 on each axis gives 0.75 and is on
        // the map; 0.6 on each axis gives 1.08 and is off. Height counts as much as the flat
        // offset.
        off = dx * dx + dy * dy + dz * dz >= check_ai_map_dist * check_ai_map_dist;
    }
    set_off_map(off);
    (void)was;
}

void base_brain_unit::update_melee_preconds()
{
    const base_task* current = tasks.cur_task();
    const class scripted_task* scripted = current ? current->is_scripted_task() : nullptr;
    // While the script that answers this condition is running, the bit and its timer are held
    // clear, so the condition is not raised again by what is already being dealt with.
    if (scripted && scripted->script() && scripted->script()->_id == ai::scr_too_close_in_melee) {
        preconds.reset(ai::precond_too_close_in_melee);
        too_close_timer = 0;
    }
    // Setting 136 needs the body's "break_attack_distance", which comes with
    // the NPC bodies' parameters.
    const u32 time = now_ms();
    // long_crit_timer is a deadline on the now_ms clock, with 0 meaning that none is set. The bit,
    // the state and the timer end together, so this runs once per deadline.
    if (long_crit_timer != 0 && time >= long_crit_timer) {
        long_crit_timer = 0;
        long_crit_state = 0;
        preconds.reset(ai::precond_long_crit);
    }
}

// ---- the memory stage -------------------------------------------------------------

void base_brain_unit::update_mem(u32 delta)
{
    ai::preconds& set = memory_preconds;
    // Kept because the next line wipes the job's bits; update_player_preconds needs the former
    // precond_see_player to tell that the player was lost.
    const ai::preconds before = set;
    clear_memory_bits(set);
    const sighted_object* current = m_view.at(m_view.enemy);
    // Taken before the memory update: a living current enemy that locks its owner may be kept by
    // choose_enemy even if the update forgets it.
    const bool locked = current && current->alive && current->locks_owner;
    base_enemy_memory_manager& enemies = *memory.enemy();
    // had and s0 must be read before memory.update, since the appear and lost events below are the
    // difference between the values on either side of it.
    const bool had = enemies.has_enemy;
    const u8 s0 = memory.threat()->mental_state();
    memory.update(delta, memory_callbacks, m_view,
                  fastdelegate::MakeDelegate<&base_brain_unit::sight_line>(this));

    const sighted_object* selected = m_view.find(enemies.chosen_identity);
    // A selected enemy that is dead counts as none, so its death raises precond_enemy_lost in the
    // job that first finds it dead.
    const bool has = selected && selected->alive;
    if (has && !had)
        set.set(ai::precond_enemy_appear);
    if (!has && had)
        set.set(ai::precond_enemy_lost);
    enemies.has_enemy = has;

    const u8 s1 = memory.threat()->mental_state();
    put(set, ai::precond_threat_appear, s1 > 0 && s0 == 0);
    put(set, ai::precond_threat_lost, s0 > 0 && s1 == 0);
    // Fires only on crossing from 39 or less to 40 or more. A jump from 0 to 45 raises both appear
    // events, 20 to 45 only this one, and 40 to 60 neither.
    if (s1 >= 40 && s0 <= 39)
        set.set(ai::precond_threat_uber_appear);

    update_player_preconds(before);
    const sighted_object* chosen = choose_enemy(locked);
    const base_visual_memory_manager& visual = *memory.visual();
    if (chosen) {
        // A foe with no visual record, one known by sound for instance, gets all three sight bits
        // cleared. They must be settled before update_enemy_preconds, which chooses its branches
        // by them.
        const visual_record* sight = visual.find(chosen->identity);
        put(set, ai::precond_have_enemy_los, sight && sight->los);
        put(set, ai::precond_see_enemy, sight && sight->visible);
        put(set, ai::precond_see_enemy_strict, sight && sight->visible_strict);
    } else {
        script_flags &= ~2u;
    }
    copy_threat();
    // Exactly one of the two is set: a threat the visual memory does not confirm is treated as
    // heard.
    if (s1 > 0 && memory.threat()->current())
        set.set(visual.valid_threat(*memory.threat()->current()) ? ai::precond_see_threat : ai::precond_hear_threat);
    const bool previous_died = current && !current->alive;
    update_enemy_change(chosen, previous_died);
    if (chosen) {
        // Looked up again rather than assumed, because a locked enemy can be chosen without being
        // remembered, and then the enemy rules are skipped.
        const memory_space::memory_info& info = memory.memory_object(chosen->identity);
        if (info.remembered())
            update_enemy_preconds(delta, *chosen, info);
    }
    // 51 needs the squad's danger locations, which come with the squad brain.
}

void base_brain_unit::update_player_preconds(const ai::preconds& before)
{
    ai::preconds& set = memory_preconds;
    const sighted_object* player = m_view.at(m_view.player);
    if (player && player->npc_body && player->identity != m_view.self.identity && player->alive) {
        const visual_record* sight = memory.visual()->find(player->identity);
        // The visual record's data is preferred; the general memory lookup serves a player who has
        // no such record.
        const memory_space::memory_info& info = sight ? sight->data : memory.memory_object(player->identity);
        // A memory counts for less than 1000 ms: at time 5000 one from 4200 passes (5000 < 5200)
        // and one from 4000 does not. The sum is made in 64 bits so that it cannot wrap near the
        // top of a 32-bit clock.
        if (u64(m_view.time) < u64(info.level_time) + 1000) {
            if (info.visual && sight && sight->visible)
                set.set(ai::precond_see_player);
            if (info.sound)
                set.set(ai::precond_hear_player);
        }
        if (!m_view.player_is_enemy) {
            const float dy = std::fabs(player->position.y - m_view.self.position.y);
            // The 0.65 is a squared flat distance, about 0.81 in length. Height is tested
            // separately, so a player on the floor above does not count as pushing.
            if (dy < valid_y_offset() && flat_dist_sq(player->position, m_view.self.position) < 0.65f)
                set.set(ai::precond_player_pushing);
        }
        // The player's light on the body comes with the player's lighting
        // query; until then nothing lights it.
        if (m_view.self.npc_body && m_view.player_is_enemy)
            illuminate_timer = 0;
    }
    // Stands outside the block above so that a player who died or left the view is also reported
    // lost. It lasts one job, because the next one finds precond_see_player already clear in
    // before.
    if (before.test(ai::precond_see_player) && !set.test(ai::precond_see_player))
        set.set(ai::precond_lost_player);
}

const sighted_object* base_brain_unit::choose_enemy(bool locked)
{
    const sighted_object* candidate = m_view.find(memory.enemy()->chosen_identity);
    if (candidate && !candidate->alive)
        candidate = nullptr;
    const sighted_object* current = m_view.at(m_view.enemy);
    // A living enemy that locks its owner overrides the memory's choice, but only when that choice
    // is itself alive; with no candidate the lock brings nothing back.
    if (candidate && current && current->alive && current->identity != candidate->identity && current->locks_owner)
        candidate = current;
    if (candidate && !candidate->alive)
        candidate = nullptr;
    // The lock also waives the need to be remembered. If memory picks B while A holds the lock, A
    // is returned even when memory has dropped it.
    if (candidate && !locked && !memory.memory_object(candidate->identity).remembered())
        candidate = nullptr;
    return candidate;
}

void base_brain_unit::copy_threat()
{
    base_threat_memory_manager& threats = *memory.threat();
    if (threats.mental_state() == 0) {
        // Only the flag is cleared. threat keeps its last value for the lost notification in
        // notify_body.
        has_threat = 0;
        return;
    }
    if (!threats.current())
        return;
    has_threat = 1;
    // prv_threat changes only when the object does, so fresh data about the same threat does not
    // overwrite the one before it. It has to be saved before threat is replaced.
    if (threats.current()->object.get() != threat.object.get())
        prv_threat = threat.object;
    threat = *threats.current();
}

void base_brain_unit::update_enemy_change(const sighted_object* chosen, bool previous_died)
{
    ai::preconds& set = memory_preconds;
    if (previous_died) {
        set.set(ai::precond_enemy_dead);
        set.reset(ai::precond_have_enemy_los);
    }
    const sighted_object* current = m_view.at(m_view.enemy);
    const uobject* was = current ? current->identity : nullptr;
    const uobject* now = chosen ? chosen->identity : nullptr;
    // Identities are compared, so having no enemy both before and now is no change either, and
    // set_enemy is not called.
    if (was == now)
        return;
    set_enemy(chosen ? chosen->object : gtl::weak_ptr<uobject>(), now);
    if (chosen)
        script_flags |= 2u;
    else if (!previous_died)
        set.set(ai::precond_enemy_disappeared);
}

// ---- the enemy and attack rules ---------------------------------------------------

void base_brain_unit::update_enemy_preconds(u32 delta, const sighted_object& foe, const memory_space::memory_info& info)
{
    (void)delta;
    ai::preconds& set = memory_preconds;
    for (ai::precond bit : {ai::precond_enemy_moving, ai::precond_enemy_facing_me, ai::precond_behind_enemy,
                            ai::precond_close_combat, ai::precond_need_jump_back})
        set.reset(bit);
    if (set.test(ai::precond_see_enemy) || set.test(ai::precond_enemy_appear) || set.test(ai::precond_have_enemy_los))
        set.reset(ai::precond_enemy_hidden);
    const float dist = enemy_distance(&foe, 0);
    // The ground point is used only when the remembered motion is of the at_feel kind; otherwise
    // an invalid one is passed on with the position.
    const ground::pos ground = info.motion_kind == memory_space::object_data::at_feel ? info.ground : ground::pos::invalid();
    if (set.test(ai::precond_see_enemy)) {
        const _vec3<float>& v = foe.velocity;
        // A ghosted or practically motionless foe is stored exactly where memory has it; the small
        // limit keeps float noise from counting as movement.
        if (memory.visual()->ghost_time(foe.identity) || std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 0.001f) {
            update_enemy_memory(info.real_pos, ground);
        } else {
            // A moving foe is placed slightly behind its motion by a random share of 0.05. With
            // unit() at 0.5 and a speed of 4, the point shifts back by 0.025 * 4 = 0.1. It no
            // longer matches the remembered ground point, hence the invalid one.
            const float r = urandom::game.unit() * 0.05f;
            update_enemy_memory({info.real_pos.x - r * v.x, info.real_pos.y - r * v.y, info.real_pos.z - r * v.z},
                                ground::pos::invalid());
            set.set(ai::precond_enemy_moving);
        }
        // One of the two is set for a visible foe. Behind means only that the foe is not known to
        // see the owner, not that the angle was measured.
        set.set(foe.has_memory && foe.sees_owner ? ai::precond_enemy_facing_me : ai::precond_behind_enemy);
    } else if (set.test(ai::precond_have_enemy_los) && dist <= 5) {
        update_enemy_memory(info.real_pos, ground);
    } else if (info.remembered()) {
        update_enemy_memory(info.real_pos, ground);
        // The NPC stands within about 1.41 of the remembered place while the foe is farther than
        // that from it: the place was reached and the foe is not there. Both limits are squared
        // flat distances.
        if (flat_dist_sq(info.real_pos, foe.position) > 2 && flat_dist_sq(info.real_pos, m_view.self.position) < 2)
            set.set(ai::precond_enemy_hidden);
    }
    put(set, ai::precond_enemy_too_far, dist >= 300);
    put(set, ai::precond_enemy_too_close, dist <= 1.5f);
    const float mx = enemy_pos.x - enemy_map_pos.x, my = enemy_pos.y - enemy_map_pos.y,
                mz = enemy_pos.z - enemy_map_pos.z;
    // On the map takes both the flag and less than 1 between the enemy's position and its map
    // position; failing either sets the bit.
    put(set, ai::precond_enemy_not_on_map, !(enemy_on_map && mx * mx + my * my + mz * mz < 1));
    if (set.test(ai::precond_see_enemy_strict)) {
        last_enemy_visible_strict_time = m_view.time;
        last_enemy_visible_strict_pos = enemy_pos;
    }
    // Comes after the sight bits are settled, because the attack rules read them to decide on line
    // of sight.
    if (can_attack(foe))
        update_attack_preconds(delta, foe, info, dist);
    if ((capabilities & 1u) && dist < 5 && !attack_disabled)
        set.set(ai::precond_close_combat);
    update_enemy_pos();
    if (is_unreachable(foe))
        set.set(ai::precond_enemy_unreachable);
    // melee_need_dodge is a deadline against the view's time, with 0 for none, so the bit is
    // raised again by each job until then.
    if (melee_need_dodge != 0 && m_view.time < melee_need_dodge)
        set.set(ai::precond_need_jump_back);
}

void base_brain_unit::update_attack_preconds(u32 delta, const sighted_object& foe,
                                             const memory_space::memory_info& info, float dist)
{
    ai::preconds& set = memory_preconds;
    const _vec3<float> aim = info.position_at(m_view.time);
    _vec3<float> dir;
    const float dot = los_dot(m_view.self.position, m_view.self.forward, aim, dir, 0);
    // Has to run before has_los is worked out, which reads the bit it concerns. A really close
    // enemy counts as in line of sight without any sight bit.
    check_enemy_is_really_close();
    const bool has_los = set.test(ai::precond_enemy_is_really_close) ||
                         set.test(foe.human ? ai::precond_see_enemy_strict : ai::precond_see_enemy);
    put(set, ai::precond_weapon_has_los, has_los);
    set.reset(ai::precond_can_range_attack);
    if ((capabilities & 2u) && !attack_disabled) {
        // The range rules return a single verdict, the permission or the reason against it, and
        // that bit is set as it is. Aiming is checked only once the verdict allows the shot.
        const ai::precond chosen = update_range_attack_preconds(delta, dir, dot, dist, foe, info);
        set.set(chosen);
        if (chosen == ai::precond_can_range_attack && weapon_is_aimed(has_los ? 1 : 0, suppress_fire() ? 1 : 0))
            set.set(ai::precond_weapon_aimed);
    }
    set.reset(ai::precond_can_melee_attack);
    set.reset(ai::precond_monster_local_melee_obstruction);
    if ((capabilities & 1u) && !attack_disabled)
        set.set(update_melee_attack_preconds(delta, dir, dot, dist, foe, info));
    // One possible attack is enough, so the other's refusals are withdrawn. A foe too near to
    // shoot but within melee reach would otherwise carry both precond_too_close_to_attack and
    // precond_can_melee_attack.
    if (set.test(ai::precond_can_range_attack) || set.test(ai::precond_can_melee_attack))
        for (ai::precond bit : {ai::precond_too_close_to_attack, ai::precond_too_far_to_attack,
                                ai::precond_not_facing_attack, ai::precond_weapon_blocked_by_friend})
            set.reset(bit);
}

ai::precond base_brain_unit::update_range_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                                          const sighted_object& foe,
                                                          const memory_space::memory_info& info)
{
    (void)delta, (void)dir, (void)foe, (void)info;
    // Distance is judged before facing, so a foe out of range is never reported as a facing
    // problem. Both limits are inclusive: with a range of 2 to 30, a distance of 30 passes and
    // 30.5 is too far.
    if (dist < attack_min_distance())
        return ai::precond_too_close_to_attack;
    if (dist > attack_max_distance())
        return ai::precond_too_far_to_attack;
    // The dot must exceed the limit; one equal to it still means not facing.
    return dot > attack_dot() ? ai::precond_can_range_attack : ai::precond_not_facing_attack;
}

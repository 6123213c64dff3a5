#pragma once
// This room, ai/brain/, holds the brain of every non-player character and
// monster (base_brain_unit, below) and the parts it owns by value that
// are its own: the voice (base_sound_player.h), the look manager
// (ai/look/ai_look_manager.h), the hit record (objects/kinds/npc_hit_processor.h,
// the body's burning count is one too) and the asynchronous line-of-sight
// query (is_visible_mt.h); and the AI brain's melee attacks with their box
// pick (melee_attacks.cpp, melee_box_pick.h). Its tasks are in ai/tasks/, its memory and
// squad in ai/memory/, its locomotion layer in ai/ai_animation.h.
//
// A brain lives inside its body (base_npc owns it through ibrain_unit),
// which calls on_frame each frame between its AI position steps and
// commit_update_mem at the end of its update. Each frame runs the light
// work: the drawn test, the light update, the locomotion layer, the look
// manager, the voice. A heavy update follows 100 to 499 ms after the
// previous one (one draw of the brains' own shared_random), or sooner when
// something raises the brain's priority, or at once when the enemy died;
// during the level's first five frames the schedule moves on without
// heavy updates, except a forced one (a due time of 0). A heavy update
// lets the task manager select and run a task; a forced one then asks for
// the memory job, which commit_update_mem queues on the task pool.
//
//   body.brain(std::make_unique<simple_brain_unit>());
//   brain->on_frame(delta);        // base_npc::ai_update, each frame
//   brain->commit_update_mem();    // base_npc::update_end
//   brain->uprise_priority_ai(0);  // the next heavy update a second sooner
//
// Deadlines are u32 engine ms and saturate at 0xFFFFFFFF (ai::deadline).
//
// Preconditions (ai::preconds): the brain stage (update_preconds, first in
// every heavy update) merges the memory preconditions that the last memory
// job computed and adds the rules of the brain's own state; script parts
// and tasks read and write the set between.
//
// Threads: the brain runs on the thread that updates its body. Its memory
// job is deferred at commit_update_mem to the frame's safe point
// (ai/memory/perception_world.h), where, on the game thread with no object
// updating, it takes its perception_view (m_view: the owner, the objects
// within reach, its weapon) and is queued; the job (update_mem_mt, on a
// task-pool thread) then reads only that view, its own memory and the
// brain, and writes only the memory (memory_managers.h), the memory
// preconditions, the enemy, previous enemy, threat, enemy-memory and
// feel-deadline fields and the memory callbacks. The brain's thread reads
// and writes those only while no job is in flight (memory_job_in_flight,
// acquire): a heavy update due meanwhile merges nothing and keeps the last
// merged set. The visibility query works the same way (is_visible_mt.h).
// The brain withdraws both (from the safe point's list, the entity
// registry's remove_ser_task, the pool's blank) and waits for a running
// one before it changes or destroys the memory or itself. shared_random is
// shared by every brain without a lock: it only spreads heavy updates.
// `initiator` has its own spin lock (memory_records.h).

#include <atomic>

#include "ai/ai_animation.h"
#include "ai/scripts/ai_parts.h"
#include "ai/scripts/ai_scripts.h"
#include "ai/ai_types.h"
#include "ai/look/ai_look_manager.h"
#include "ai/brain/base_sound_player.h"
#include "ai/brain/is_visible_mt.h"
#include "ai/cover/ucover.h"
#include "ai/squads/brain_unit_group.h"
#include "ai/memory/memory_managers.h"
#include "ai/memory/memory_records.h"
#include "ai/memory/perception_view.h"
#include "ai/memory/perception_world.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/brain_unit.h"
#include "animation/skeleton/ground_pos.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/relaxed.h"
#include "objects/kinds/npc_hit_processor.h"

class ai_brain_unit;
class woman_brain_unit;
class ai_cover_evaluator;
struct base_brain_unit_static_params;
struct hit_info;
namespace uskeleton {
struct time_tag;
}

// What the alert-search path kinds ask of a squad's search task: how long
// a searched cover stays held and where a member walks beside the lead.
class alert_search {
public:
    virtual u32 get_timeout() const = 0;
    virtual _vector squad_get_role_offset(const _vector& direction, int scale, int role) const = 0;
    // Whether the NPC's threat memory may fall back to the free state now
    // (not in the middle of a search).
    virtual bool free_state_allowed() const { return true; }

protected:
    ~alert_search() = default;
};
class ai_motor;
class ai_script;
class monster_brain_unit;
class human_brain_unit;
class base_npc;
class base_task;
class do_nothing_task;
class patrol_path_task;
class follow_task;
class flinch_task;
class scripted_task;
struct ai_script_part;
class vs_callback_list;

namespace ai {
// The preconditions the memory stage owns, 0-terminated (9 and 39 come
// twice, as the scripts' tables list them).
extern const precond memory_preconds[];
} // namespace ai

class base_brain_unit : public uai::brain_unit, public squad_unit, private safe_point_job {
public:
    // One pending callback list: two entries inline, the heap beyond.
    using callback_list = u_hvector<serializable_callback, 2>;
    // The action the brain last asked for, with its three options.
    struct action_request {
        str_shared name;
        int a = 0, b = 0, c = 0;
    };

    // The brains' own generator (x = x * 214013 + 2531011), shared by all
    // and stepped without a lock by brains updated on several threads (a
    // relaxed load and store: draws may repeat, which only spreads heavy
    // updates a little less).
    static std::atomic<u32> shared_random;
    static u32 shared_draw();

    base_brain_unit();
    // The queued memory job and visibility test are taken back first.
    ~base_brain_unit() override;
    base_brain_unit(const base_brain_unit&) = delete;
    base_brain_unit& operator=(const base_brain_unit&) = delete;

    // ---- ibrain_unit ----
    base_brain_unit* base_brain() override { return this; }
    void commit_update_mem() override;
    // Through the visual memory while the memory is complete.
    bool add_interest(uobject* target, u16 attp, float distance, float fov, float seconds, bool reload, bool repeat,
                      const serializable_callback& callback, const void* key) override;
    bool remove_interest(const uobject* target, const void* key) override;
    bool faces_enemy(u32 game_time, float& turn_rate) const override;
    uobject* held_enemy(_vec3<float>& last_known, bool& combat) const override;
    void on_touch(uobject& other) override { (void)other; }
    // Hearing: the sound memory takes the sound, its source's record and,
    // for a sound of nobody, the level's player as its initiator; an
    // enemy's sound in danger is graded up, and the three state flags come
    // from the delayed mental state. (The source brain's enemy and threat
    // records are left empty.)
    void on_sound(uobject* source, const _vec3<float>* real, const _vec3<float>& position, u32 motion_time,
                  u32 valid_until, u32 type, float power) override;
    // The sound memory has no switch of its own yet: a complete memory
    // hears.
    bool hears() const override { return memory.complete(); }
    void on_body_deactivated() override;

    // ---- 2. events from the body and the world ----
    void on_frame(u32 delta) override;
    virtual u32 on_role(u32 old_role, u32 new_role) { return (void)old_role, new_role; }
    virtual void on_cover_blocked() {}
    virtual void on_danger_location_add() {}
    // A hit the body took (by `who`, none for nobody, from `from`): the hit
    // memory keeps the attacker, or the place, for 2 s. Any thread: the
    // memory's lists have their locks.
    void on_hit(const gtl::weak_ptr<uobject>& who, const _vec3<float>& from, float amount, u32 type);
    // The brain's reaction to a hit the body took by someone else while it
    // lives (base_npc::hit): the hit memory keeps where it came from, the
    // hit record `hits` adds it up (decaying by "crit_damage_falloff" a
    // second), and a heavy hit stamps heavy_damage_time and, unless the
    // body is controlled or its preset plays crits as deltas, sets
    // precond_heavy_damage. Kinds that react to a heavy hit call this
    // first. The body's hit thread (the game thread's deferred actions).
    virtual void on_hit(const hit_info& h);
    // Whether `damage` (the hit record's sum) is a heavy hit now by the
    // body's damage-handling preset: above its "crit_damage" ("crit_damage_
    // falloff" for the first preset) once "crit_cooldown" ms have passed
    // since the last one. `play_as_delta` takes the preset's
    // "play_crit_as_delta". No preset: never heavy.
    bool is_heavy_damage(float damage, int& play_as_delta) const;

    // ---- 3. persistence and life ----
    virtual void unload_dynamic();
    // The level's placement of the brain, read after the run-time reset:
    // "anim_state", "movement_type", "min_movement_type",
    // "max_movement_type", "body_state" (u8 each), "step_acceleration",
    // "group" (the squad's name), "flags0" (bit 0 in the squad: it joins at
    // once; bit 1 the memory's parameters follow, without it the memory is
    // destroyed; bit 2 turn_body; bit 3 no_combat_mode), the locomotion
    // layer's data, "max_heading" and "max_pitch" (angles). The kinds
    // append their own after it.
    virtual void load_dynamic(u_archive& in, u16 version);
    void save_dynamic(u_archive& out) override;
    // The task manager's "_cur_task", the two precondition sets, the enemy
    // ("_prv_enemy", "_enemy", then its node and places when there is one),
    // the locomotion layer's state (goal, route, motors) and the memory's
    // active data (base_memory_manager); the brain's other fields come with
    // the brain's persistence.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void load_enemy(u_archive& in);
    void save_enemy(u_archive& out) const;
    // A "valid vector": its flag ("<name>_valid"), then the vector only
    // when the flag is set (else the field keeps its value).
    static void load_valid_vector(u_archive& in, const char* flag, const char* name, _vec3<float>& field);
    static void save_valid_vector(u_archive& out, const char* flag, const char* name, const _vec3<float>& field);
    // The base's, then the layers bound to the body, capability bit 8 and
    // the kind's tasks (add_tasks).
    void construct(uobject* owner, ground::holder* holder) override;
    void destroy() override;
    // The squad checks the holder, then the base's reset.
    void reset(uobject* owner, const ground::holder* holder) override;
    // The squad's cover-group sets (none without a squad), and its news of
    // them, handed to the navigation slots.
    const group_bits* allow_cover_group_set() const override
    {
        return group ? &group->allowed_cover_groups : nullptr;
    }
    const group_bits* forbid_cover_group_set() const override
    {
        return group ? &group->forbidden_cover_groups : nullptr;
    }
    const ground::holder* squad_ground_holder() const override { return ground_holder(); }
    // The obstacle ids its squad closed, which the region search honours.
    const obstacle_bits* obstacle_set() const override { return &closed_obstacles; }
    void on_obstacle_add(u8 id) override { closed_obstacles.set(id); }
    void on_obstacle_remove(u8 id) override { closed_obstacles.reset(id); }
    void squad_obstacle_add(u8 id) override { on_obstacle_add(id); }
    void squad_obstacle_remove(u8 id) override { on_obstacle_remove(id); }
    void squad_cover_group_add(u8 id) override { on_cover_group_add(id); }
    void squad_cover_group_remove(u8 id) override { on_cover_group_remove(id); }
    // A cover group taken away: the body's cover-locking listeners hear it
    // when the held cover belongs to the group (base_brain_cover.cpp).
    void on_cover_group_remove(u8 id) override;
    void squad_danger_location_add(danger_location& location) override
    {
        (void)location;
        on_danger_location_add();
    }
    uai::brain_unit* squad_brain() override { return this; }
    // The body died (at `at`): its squad
    // keeps its corpse and avoids the place for a while. Revived: the
    // corpse leaves the squad's list.
    void on_death(const _vec3<float>& at);
    void on_revive();

    // ---- 4. navigation queries ----
    base_visual_memory_manager* visual_memory() { return memory.complete() ? memory.visual() : nullptr; }
    virtual float y_offset_mul() const { return 1.0f; }
    virtual bool overfought() const { return false; }
    virtual u32 group_model() const { return 0; }

    // ---- 5. the task accessors (null: the brain has no task of the kind) ----
    virtual class scripted_task* scripted_task() { return nullptr; }
    virtual class patrol_path_task* patrol_path_task() { return nullptr; }
    virtual class follow_task* follow_task() { return nullptr; }
    virtual class lead_task* lead_task() { return nullptr; }
    virtual class flinch_task* flinch_task() { return nullptr; }
    virtual class do_nothing_task* do_nothing_task() { return nullptr; }
    virtual class approach_task* approach_task() { return nullptr; }
    virtual class move_away_task* move_away_task() { return nullptr; }
    // The howl of the kinds that howl (a dying watchman asks whether it runs).
    virtual base_task* howl_task() { return nullptr; }

    // ---- 6. task and script hooks ----
    virtual void on_task_changed(base_task* prev, base_task* next) { (void)prev, (void)next; }
    virtual void on_deactivate() {}
    // A scripted task began `script` (null: it holds none now).
    virtual void on_new_scr(const ai_script* script) { (void)script; }
    // The action system's step, which the scripted tasks call around their
    // parts; the bodies' action graph is not here yet, so it does nothing.
    virtual void update_actions() {}
    // What the body's script and physics hooks hand on: the brain's own
    // script graphs (listed after the body's, cleared with them), and a
    // bump by another NPC (an enemy's or another's).
    virtual void enum_vs(vs_callback_list& list) const { (void)list; }
    virtual void clear_vs_vs() {}
    virtual void on_movement_hit_enemy(const gtl::weak_ptr<uobject>& other) { (void)other; }
    virtual void on_movement_hit(const gtl::weak_ptr<uobject>& other) { (void)other; }

    // ---- 7. combat distances ----
    virtual float attack_min_distance() const { return 0; }
    virtual float attack_max_distance() const { return 3.4028235e38f; }
    float get_aloof_dist_min() const;
    float get_aloof_dist_max() const;
    virtual float calc_aloof_dist_min() const { return 3.0f; }
    virtual float calc_aloof_dist_max() const { return 3.0f; }
    virtual float optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const { return (void)target, 1.0f; }

    // ---- 8. ----
    virtual void heavy_update(u32 step);
    // The brain's cover search, run by the tactical manager on a task-pool
    // worker (ai_tactical_manager.h): the cover nearest its live enemy,
    // facing it, within its attack distances (at most cover_search_range),
    // held in cover_lock and named by `cover`. Nothing without an enemy.
    virtual void mt_cover_find();
    // That search; the found cover's rate (no_cover_weight without one).
    float search_cover_near_enemy();
    static constexpr float cover_search_range = 30.0f;
    static constexpr float no_cover_weight = -1.7014117e38f;

    // ---- the brain's cover (base_brain_cover.cpp) ----
    // Each operation that changes the cover fields takes the owner's game
    // lock (game_shared_lock); a thread that already holds it goes on
    // without taking it. Every change clears precond_cover_is_invalid.
    //
    //   if (brain.find_set_cover(locker, 0, 30, any, any, 0, 1, rate, nullptr, {}, 0, 0, 0, 0))
    //       brain.lock_cover(0);       // another NPC's lock or reservation refuses
    //   brain.clear_cover(1000);       // reserved for this brain one more second
    //
    // False without a cover. Otherwise the lock is let go with the cover
    // reserved `ms` more (cover_locker::unlock), the fields cleared.
    bool clear_cover(u32 ms);
    // True when the locker holds a live cover already. Otherwise the brain's
    // cover is locked unless another live holder has it, or, with no
    // holder, its reservation end is still ahead.
    bool lock_cover(u32 ms);
    // Takes `c` (the lock let go at once): its human combat cover, score
    // and flag.
    void cover(const gtl::weak_ptr<ucover::cover>& c, const ucover::human_combat_cover* hc, float score, int flag);
    virtual void cover(const gtl::weak_ptr<ucover::cover>& c, float score, int flag);
    const gtl::weak_ptr<ucover::cover>& cover() const { return held_cover; }
    // A held cover let go with `ms` of reservation, then `c` taken.
    void set_cover(const gtl::weak_ptr<ucover::cover>& c, u32 ms, int flag);
    // True at once for the held cover with the same flag; otherwise a live
    // `c` replaces the held one (locked when `lock` is set). Without a
    // cover then, `cb` (when set) joins the pending callbacks: false.
    bool set_hc_cover(const gtl::weak_ptr<ucover::cover>& c, const ucover::human_combat_cover* hc, float score,
                      const serializable_callback& cb, u32 ms, int flag, int lock);
    // A search by `eval` (prepared with the owner, the enemy or else the
    // level's player, min and max) around the owner: the cover types, and
    // the query's flag bits c (same shape), b (lock rules), a (ask the NPC)
    // and ret (the NPC's flag). A found cover replaces a held one (let go
    // with `ms`); false, `cb` queued when set, when the brain has none.
    bool find_set_cover(ucover::cover_locker& locker, float min, float max, u8 type1, u8 type2, int a, int b,
                        ai_cover_evaluator& eval, const float* params, const serializable_callback& cb, int c, u32 ms,
                        int flag, int ret);
    // The cover parts' search (part_find_cover and the locking ones):
    // `locked_by_other` set when the found cover could not be locked.
    bool run_part_find_lock_cover(base_task& task, const ai_script_part& part, int& locked_by_other, int c, int a);
    // The cover evaluator of a script that names none (null: none).
    virtual ai_cover_evaluator* dynamic_cover_eval(ai::scripts script) { return (void)script, nullptr; }
    // The human combat cover nearest `p` (squared distances): the given
    // one, the brain's own, its cover task's and its tracked cover when
    // strictly closer (skipped while another thread holds the owner's
    // lock); the manager is asked only when none lies within `radius` and
    // `p` moved brute_force_delta or more from `last`, which it updates.
    static void nearest_cover(const base_brain_unit* brain, const _vector& p, gtl::weak_ptr<ucover::cover>& c,
                              const ucover::human_combat_cover*& hc, float radius, _vector& last);
    // The cover system's position tolerance (m), 2.0 at start.
    static float brute_force_delta;
    // The cover the brain follows without holding it (the player's brain:
    // the one the player stands in); false for none.
    virtual bool tracked_cover(gtl::weak_ptr<ucover::cover>& c, const ucover::human_combat_cover*& hc)
    {
        return (void)c, (void)hc, false;
    }
    // The cover of the brain's cover task (empty: none).
    virtual gtl::weak_ptr<ucover::cover> cover_task_cover() const { return {}; }
    // A cover the level destroyed while the brain held it: the fields read
    // as none and precond_cover_is_invalid is set.
    void check_cover_alive();
    // The brain's place on the graph refreshed at the owner's position.
    void refresh_ground();

    // ---- 9. hooks ----
    virtual void on_after_load_dynamic() {}
    virtual void on_mental_state_change(ai::emental_state state, const gtl::weak_ptr<uobject>& object);
    virtual void on_signal(const str_shared& signal) { (void)signal; }
    // The body's step was clamped onto the AI map.
    virtual void on_ai_map_clamping() {}
    // A motion's time tag, from the body's skeleton update: "jump_crit_on"
    // opens the jump-crit window for jump_crit_window ms, "jump_crit_off"
    // closes it. Kinds with their own tags extend it.
    virtual void on_event(const uskeleton::time_tag& tag, float time, float late);
    static constexpr u32 jump_crit_window = 1000;
    bool in_jump_crit_window() const;
    virtual bool catchup_mode() const { return false; }

    // ---- 10. movement ----
    virtual void complete_movement() {}
    // The motors of the brain's locomotion driver: every brain gets the
    // scripted motor as primary, which plans its speeds and turns along the
    // path and asks override_move_facing how to face on each step. The
    // human brains add a secondary one.
    virtual void create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                               ai_motor*& sec);
    // The driver's reports: a movement failed (with the reason the current
    // task hears), the turning bit cleared.
    virtual void on_movement_failed() {}
    virtual void on_movement_failed(const char* reason);
    virtual void stop_turning() { state_bits &= ~1u; }
    // A turn in place by `angle` radians through the body's "turn" action
    // (its "turn_yaw" parameter takes the angle in degrees), which sets the
    // turning bit. False when the body has no such parameter or action;
    // true without a turn when the angle is within max_yaw_delta.
    bool start_turning(float angle);
    bool turning() const { return (state_bits & 1u) != 0; }
    // The running turn is the one toward the search path, which the search
    // task's walk waits for (not saved: a loaded walk sets out at once).
    bool turning_to_search_path = false;
    // One turning step of the body toward `target` (by the frame step, or
    // by the time since the brain's last update when that is longer), once
    // a turn action has finished; true when the body then faces it (the
    // turning stopped). Between the steps the driver's frames go on turning
    // it toward the same yaw (ai_animation::updated_yaw).
    bool target_yaw_update(const _vec3<float>& target, const char* who);
    // The action the path manager plays is under way.
    virtual bool is_action_started1() const { return action_started(); }
    // Whether the current action has finished, whatever `name` says: the
    // body's tracked motion request has ended, or it tracks none.
    virtual bool is_action_finished(const str_shared& name) const;
    // The largest turning rate (rad/s) of the brain's animation state at
    // `speed` (m/s): its console rate w0 at rest, less as the body moves
    // faster (1 / (1/w0 + l speed), l the state's console factor).
    virtual float max_body_ang_vel(float speed) const;
    // The turning rate the driver turns the body at: the rate at rest (the
    // slow-down with the locomotion's speed waits for the locomotion's own
    // velocity).
    virtual float max_yaw_speed() const;
    virtual bool yaw_speed_fixed() const { return false; }
    virtual void clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const
    {
        (void)speed, (void)torso_yaw, (void)legs_yaw;
    }
    // Non-zero when the brain turns the body itself this frame.
    virtual int override_update_yaw(float delta) { return (void)delta, 0; }
    virtual bool can_turn_body() const { return turn_body != 0; }
    virtual int aimap_clamp_mode() const { return 0; }
    virtual bool only_cover_route(int flags) const { return (void)flags, false; }
    virtual bool only_cover_route() const { return false; }
    virtual bool interrupt_ground_jumping() const { return false; }
    // Whether a step clamped to the navigation map takes the map's height:
    // with clamp flags, outside a melee attack, for a body on the map.
    virtual bool trace_ai_map_height(u32 flags) const;
    // The script the current task runs (scr_none for a task that runs
    // none).
    ai::scripts running_script() const;
    // The body has its navigation agents, or hangs on a parent that still
    // exists.
    bool owner_on_ai_map() const;
    // A patrol point reached on a walk: its state becomes the brain's.
    virtual void on_patrol_path_point(uobject* point);
    // Takes on a patrol state: its body and animation states and movement
    // type where named (255 keeps the brain's).
    void patrol_state(const struct patrol_state& state);
    // The path's movement action "move" and the requested movement type.
    void move_path(u8 type);
    // ---- the movement step's questions ----
    // Non-zero: a blocked step's proposed result stands (else the step
    // goes on as clear). A scripted body's always stands; a free one's is
    // the current task's answer (none: it goes on), and brings the next
    // heavy update forward. A chaser that touches the enemy it runs to is
    // blocked only when its task says so.
    virtual int on_move_calc(ai_local_movement_goal& goal);
    // Non-zero when the brain dealt with the blocked step itself
    // (`result` perhaps changed).
    virtual int on_move_blocked(s32& result) { return (void)result, 0; }
    // The facing of one walking step: non-zero when the brain took the
    // facing over. First the current task's answer; then a goal with its
    // own facing (0x04, a waypoint's yaw near it) is faced, or left as it
    // is when the planner faces it (0x80); then a look that holds the body
    // on its point (the look's `facing`, neither hold flag) strafes toward
    // it. Zero leaves the body facing its way.
    virtual int override_move_facing(ai_local_movement_goal& goal, float dt);
    // The motor faces the goal's facing while walking the goal's way for
    // `dt` s; nothing when the planner faces it (0x80).
    void apply_move_facing(const ai_local_movement_goal& goal, float dt, const char* who);
    // Facing the enemy while walking: false without a live enemy or from
    // `far` m on. Nearer than `near` the body faces the enemy; between the
    // two the facing goes from the step's way toward the enemy's with the
    // nearness. The goal's facing takes it, and unless the goal has its
    // planner's facing (0x80) the motor turns toward it for `dt` s.
    bool apply_enemy_strafing(ai_local_movement_goal& goal, float near, float far, float dt, const char* who);
    // The same toward any point (a look point): false from `far` m on.
    bool apply_strafing(ai_local_movement_goal& goal, const _vec3<float>& point, float near, float far, float dt,
                        const char* who);
    // How the current task last chose to face the walking steps: the mode
    // (0 the walk's own way, 1 toward the look point, 2 toward the
    // threat), how strongly it holds to it, and the constant text of who
    // chose it (debugging). Not saved: the task sets them again on its
    // next step.
    void move_facing(u8 mode, const char* who)
    {
        facing_mode = mode;
        facing_label = who;
    }
    u8 facing_mode = 0;
    u8 facing_priority = 0;
    const char* facing_label = "";
    virtual void on_move_stalled(const ai_local_movement_goal& goal) { (void)goal; }
    // The movement check's conditions: a scripted brain traces when the
    // player may push it, a free one when it may avoid.
    virtual bool can_push() const { return false; }
    virtual bool can_avoid() const { return true; }
    // Whether the body's scripted movement may push the player aside.
    virtual bool can_push_player() const { return true; }
    // The body's idle noise while it lives, with its loudness level and
    // four thresholds. The base brain's breathing by animation state is
    // not built: it makes none.
    virtual void on_alive_noise(float level, float t1, float t2, float t3, float t4)
    {
        (void)level, (void)t1, (void)t2, (void)t3, (void)t4;
    }
    // On the host, the brain's packed state for a network snapshot: what
    // the current task writes into it (the caller starts it with no
    // object in the top 16 bits).
    virtual void save_network(ai::state_data& state) const;
    // The stopping path: cut at the motor's stopping distance, or skipped.
    virtual bool ground_stopping_path() const { return true; }
    virtual bool can_skip_stopping_path() const { return false; }
    // The action a body plays when its movement stops or has no path.
    virtual str_shared stopped_action() const { return str_shared("idle"); }
    // The speed a goal of the driver asks for (m/s; 0: the animation's);
    // mode 0 the walk, 1 the sprint.
    virtual float target_speed(int mode) const { return (void)mode, 0.0f; }
    // ---- the scripted motor's questions ----
    // The acceleration (m/s^2) toward target_speed(mode); 0: the motor's.
    virtual float accel(int mode) const { return (void)mode, 0.0f; }
    virtual bool can_sprint() const { return false; }
    virtual bool must_sprint() const { return false; }
    // Speed factors of a walk sideways and backward to the facing, and the
    // speed above which a body slows for a turn rather than strafe
    // through it. By default a body walks every way alike and never slows.
    virtual float strafe_coef() const { return 1.0f; }
    virtual float backward_coef() const { return 1.0f; }
    virtual float nostrafe_speed() const { return 3.40282e+38f; }
    virtual bool should_reset_speed_on_stop() const { return true; }
    // The share of its way the graph's "move_yaw" goes toward the walking
    // direction in a frame of `dt` s at `speed` m/s (1: at once).
    virtual float move_yaw_ang_speed(float speed, float dt) const { return (void)speed, move_yaw_blend_rate * dt; }
    static constexpr float move_yaw_blend_rate = 10.0f;
    // The body's speed (m/s) for a movement type (1 walk slowly .. 5
    // sprint; the run takes the sprint's with `sprint`) in its current
    // animation state, times its animation speed factor: 0.01 of it for
    // type 0, 0 for another type or without a body.
    float anim_state_speed(u8 type, int sprint) const;
    // The speed of a gait (emovement_type) handed to path searches: the
    // animation state's (kinds with their own gaits override it).
    virtual float movement_type_speed(u32 type, int sprint) const { return anim_state_speed(u8(type), sprint); }
    // Whether the body turns to its target before it walks (a kind that
    // cannot turn while walking says so).
    virtual bool need_turn_before_move() const { return false; }
    // Whether the brain goes to a cover from cover to cover when it starts
    // beside one.
    virtual bool check_cover_by_cover() const { return false; }
    // A goal's point and node adjusted for the movement type and target.
    virtual void check_pathfind_goal(ai::movementtype type, const uobject* target, _vector& point,
                                     ground::pos& node) const
    {
        (void)type, (void)target, (void)point, (void)node;
    }
    // The per-link cost of the jump script's cover-link search (empty:
    // the links' own).
    virtual ground::graph::link_cost link_cost() const { return {}; }
    // The squad's alert search this brain takes part in (null: none).
    virtual alert_search* search_task() const { return nullptr; }
    // The threat memory may return to the free state: always without a
    // search task, else as the search task says.
    bool free_state_allowed() const;
    // ---- path queries ----
    // The collision contexts of path queries: the squad's when it has its
    // own, else the graph's (normal), or for bodies that may not avoid the
    // graph's scripted-things context while it holds any (else none).
    nav::iCollisionContext* pathfind_cc() const;
    nav::iCollisionContext* pathfind_scripted_cc() const;
    // The context of the vector goals' direction tests: the squad's, or the
    // graph's moving-things context while it holds any (else none).
    nav::iCollisionContext* pathfind_direction_cc() const;
    // The locomotion driver's reports of a goal's path.
    virtual void on_path_completed() {}
    virtual void on_path_found() {}
    virtual void on_pathfind_failed() {}
    // Twice the depth (z extent) of the body's physics box.
    virtual float default_mov_goal_tolerance() const;
    // The state bit of a failed path waiting to be rebuilt (the driver's).
    static constexpr u32 state_rebuilding = 0x4;
    // The state bits the scripted tasks use: the body turns (bit 0), a
    // script was set in the step loop's pass (bit 3); and the inner-state
    // bit that asks the selector for a new choice.
    static constexpr u32 state_turning = 0x1;
    static constexpr u32 state_script_set = 0x8;
    static constexpr u8 inner_reselect = 0x1;
    // Whether another object's agent blocks this brain's path queries (the
    // route filter asks once the general rules have not decided).
    virtual bool check_pathfind_agent(const uobject& owner) const { return (void)owner, true; }
    // The cover pairs a route may jump between (empty: any): the interim
    // one for reachability, the other for the cost of each pe link.
    virtual cover_filter interim_link_validator() const { return {}; }
    virtual cover_filter pathfind_link_validator() const { return {}; }
    // A cover to land on in place of `to` (empty: none).
    virtual gtl::weak_ptr<ucover::cover> dynamic_cover_path(const ucover::cover* to) const
    {
        return (void)to, gtl::weak_ptr<ucover::cover>();
    }
    // Non-zero when the jump along `link` may go on; `mode` the jump's mode
    // (non-zero: in attack mode).
    virtual int on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag)
    {
        return (void)link, (void)near_end, (void)mode, (void)flag, 1;
    }

    // ---- 11. perception ----
    virtual bool is_valid_for_me(const uobject* object);
    virtual bool is_interested() const { return false; }

    // ---- 12. update stages ----
    // The brain stage of the preconditions (the heavy update's first step).
    virtual void update_preconds(u32 step);
    // The memory stage, on the memory job's thread, from m_view.
    virtual void update_mem(u32 step);

    // ---- 13. actions ----
    virtual void cur_action(const str_shared& name, int a, int b, int c) { current_action = {name, a, b, c}; }
    virtual float max_yaw_delta() const { return 0.34906587f; }

    // ---- 14. script and network ----
    // The base interpretation of a part (waits, script and flag control,
    // actions and attacks, sounds, weapon, facing); a code it does not know
    // does nothing at its start and completes at its first run. True when
    // the part finished in the call. A parameter of another type than the
    // part reads counts as absent.
    virtual int part_start(base_task& task, const ai_script_part& part);
    virtual int part_run(base_task& task, const ai_script_part& part);
    // The face-look-target part (the AI brains' and the dark child's): only
    // in aim mode 3 with a live look target; a target within 45 degrees
    // completes at once while the ignore-angle timer runs, else the timer
    // moves on by its timeout (an hour for 0) and the body turns until it
    // faces the view target.
    bool facing_look_target() const;
    int face_look_target_start(base_task& task);
    int face_look_target_step(base_task& task);
    virtual void client_update(u32 delta, const ai::state_data& state, float a, float b)
    {
        (void)delta, (void)state, (void)a, (void)b;
    }
    // A network client's frame of the brain: the task the word names
    // becomes current without hooks and replays the word (a word that
    // carries no target also gives the brain its part and jump counters),
    // or without one the brain's own client_update does; then the body's
    // "move_speed" and "move_yaw" follow the host's `speed` and `yaw`.
    void client_step(u32 delta, const ai::state_data& state, float speed, float yaw);

    // ---- 15. preconditions, enemy and aiming (the memory stage's rules) ----
    static void preconds_clear(ai::preconds& set, const ai::precond* list);
    // The temporary preconditions (54, 58) cleared: last in a heavy update.
    void clear_temp_preconds();
    // The bits a script change carries from `old` into `now`.
    virtual void preserve_preconds(const ai::preconds& old, ai::preconds& now) const;
    // The enemy rules and the attack rules, on the memory preconditions.
    void update_enemy_preconds(u32 delta, const sighted_object& foe, const memory_space::memory_info& info);
    void update_attack_preconds(u32 delta, const sighted_object& foe, const memory_space::memory_info& info,
                                float dist);
    // The one precondition the range and melee rules set (0: none).
    virtual ai::precond update_range_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                                     const sighted_object& foe, const memory_space::memory_info& info);
    virtual ai::precond update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot, float dist,
                                                     const sighted_object& foe, const memory_space::memory_info& info)
    {
        return (void)delta, (void)dir, (void)dot, (void)dist, (void)foe, (void)info, ai::precond_invalid;
    }
    virtual bool can_attack(const sighted_object& foe) const { return (void)foe, !need_complete_movement(); }
    virtual bool need_complete_movement() const { return false; }
    virtual float attack_dot() const { return 0.866025f; }
    virtual bool is_sniper() const { return false; }
    virtual bool suppress_fire() const { return false; }
    virtual bool is_unreachable(const sighted_object& foe) const { return (void)foe, false; }
    // A path to `object` could not be built (the AI brains keep it).
    virtual void mark_as_unreachable(const gtl::weak_ptr<uobject>& object) { (void)object; }

    // The enemy switched to `wp` (19 and a sooner heavy update for a new
    // valid one); the same enemy changes nothing.
    virtual void set_enemy(const gtl::weak_ptr<uobject>& wp, const uobject* identity);
    // The remembered place of the enemy and its place on the navigation
    // map: `ground` when valid, else the enemy's own brain's (as the view
    // saw it) when it stands there, else the nearest mesh place for this
    // body's path shape, moved clear of agents in the way; off the map the
    // remembered point itself.
    void update_enemy_memory(const _vec3<float>& pos, const ground::pos& ground);
    // Distances, feel and real positions, times and angles of the enemy
    // (the view's, on the memory job; the live objects', on the brain's
    // thread between jobs).
    float enemy_distance(const sighted_object* obj, int real) const;
    _vec3<float> calc_feel_pos(const memory_space::memory_info& info, const sighted_object* object,
                               const _vec3<float>& fallback);
    _vec3<float> enemy_feel_pos();
    _vec3<float> enemy_real_pos() const;
    _vec3<float> threat_feel_pos(const memory_space::object_data* data);
    u32 enemy_valid_time() const;
    u32 threat_valid_time() const;
    // At the safe point: what this brain, alarmed by a living threat, hands
    // to the friends that see it (perception_view.h).
    void take_alarm(sighted_object& seen, u32 now) const;
    u32 enemy_ghost_time() const;
    float enemy_yaw(const sighted_object* obj, int real) const;
    float enemy_pitch(const sighted_object* obj, int real) const;
    // Chasing the enemy and following the scripted target.
    void update_enemy_pos();
    void update_target_pos(u32 delta);
    float goal_repath_tolerance(bool target_is_player, const _vec3<float>& goal_pos, float goal_tolerance) const;
    virtual void mark_for_refind();
    // The heavy update's re-plan of the goal that mark_for_refind asked for.
    void refind_path_to_goal();
    bool refind_ground_path(const _vector& pos);
    // One ray from `from` to `to` that only looker and target may meet.
    static bool is_visible(const _vec3<float>& from, const _vec3<float>& to, const gtl::weak_ptr<uobject>& looker,
                           const gtl::weak_ptr<uobject>& target, gtl::weak_ptr<uobject>* blocker);
    void enemy_los_process();
    // The dot of the direction to `point` (flat: heights ignored) with
    // obj's horizontal forward axis; 0 for a zero vector.
    static float los_dot(const _vec3<float>& obj_pos, const _vec3<float>& obj_forward, const _vec3<float>& point,
                         _vec3<float>& dir, int flat);
    bool in_aim_cone(const _vec3<float>& p) const;
    bool in_aim_cone(const _vec3<float>& p, float cos) const;
    virtual float weapon_aimed_dot(float dist) const;
    bool weapon_is_aimed(int los, int suppress);
    bool weapon_has_LOS() const;
    bool is_being_aimed() const;
    void check_enemy_is_really_close();
    static bool check_on_ai_map(const _vec3<float>& a, const _vec3<float>& b, float radius, float height);
    bool check_on_ai_map(const ground::pos& a, const _vec3<float>& b, float radius, float height) const;
    // The view the memory job works from (the last one taken).
    const perception_view& view() const { return m_view; }

    // ---- 16. kind queries ----
    virtual void add_tasks() {}
    virtual ai_brain_unit* is_ai_brains() { return nullptr; }
    virtual const ai_brain_unit* is_ai_brains() const { return nullptr; }
    virtual monster_brain_unit* is_monster_brains() { return nullptr; }
    virtual const monster_brain_unit* is_monster_brains() const { return nullptr; }
    virtual human_brain_unit* is_human_brains() { return nullptr; }
    virtual const human_brain_unit* is_human_brains() const { return nullptr; }
    virtual woman_brain_unit* is_woman_brains() { return nullptr; }
    virtual bool is_player() const { return false; }
    virtual bool need_auto_movement() const { return true; }
    // Whether the body flinches while nobody sees it (else only when it
    // was drawn in the previous frame).
    virtual bool play_invisible_flinch() const { return false; }
    virtual void debug_draw() {}

    // ---- non-virtual operations ----
    // The frame update: `net` and a, b only on a network client.
    void update(u32 delta, const ai::state_data* net, float* a, float* b);
    u32 uprise_priority_ai(u32 ms) override;
    void uprise_priority_script() { heavy_update_time.store(0, std::memory_order_relaxed); }
    // Runs the pending callbacks, last in first out, those they add too;
    // the count at entry.
    u32 process_callbacks();
    ai::emental_state delayed_mental_state() const;
    void role(u32 wanted);
    _vec3<float> group_pos() const;
    void vs_force_free_state();
    // Told by the enemy and threat memories after their selections changed
    // (null for none); the base counts the enemy's changes.
    virtual void on_enemy_changed(const uobject* old_enemy, const uobject* new_enemy);
    virtual void on_threat_changed(const memory_space::object_data* old_threat,
                                   const memory_space::object_data* new_threat);
    u32 enemy_changes = 0;
    bool is_scripted() const;
    void on_new_part() { part_counter = u8((part_counter + 1) % 32); }
    void on_new_jump() { jump_counter = u8((jump_counter + 1) % 32); }
    // The body is driven from outside the brain (scripted, attached, the
    // player's, dying); the body no longer lives.
    int controlled() const;
    // Whether the look manager may aim the weapon: without a scripted task,
    // or while the scripted task cannot become active.
    bool can_aim();
    int dead() const;

    // Squads.
    brain_unit_group* group_ptr() const { return group.get(); }
    agent_manager_member* group_members() { return group ? &group->members() : nullptr; }
    // The squad has flagged an incoming grenade for this member (its
    // record's explosive news), until react_on_grenades takes the flag.
    bool grenade_news() const;
    // The heavy update's answer to that flag: a live charge an enemy threw
    // starts speech activity 24; another one nearer than 5 m that no longer
    // flies, 25; one that threw itself, none. Whatever it was, the record's
    // charge, time and flag are cleared. The charge is read as the last
    // safe point saw it (its sighted_object), never itself: it updates on
    // another thread meanwhile.
    void react_on_grenades();
    void group_name(const str_shared& name);
    void add_to_group();
    // The squad brain this brain forms when its squad's name has none yet
    // (the caller constructs it): a plain squad brain; the pack kinds make
    // their pack brain.
    virtual gtl::intrusive_ptr<brain_unit_group> create_group();
    // Whether this brain may join the squad of its name that another kind
    // formed (the pack kinds join only their own packs); a refused brain
    // joins no squad.
    virtual bool can_be_in_group(brain_unit_group& squad) const { return (void)squad, true; }
    // The brain joined a squad or left it (`group` says which).
    virtual void on_group_changed() {}
    void remove_from_group();
    void remove_from_group_begin();
    void remove_from_group_final();

    // The memory job: asked for by the frame (schedule_update_mem), deferred
    // by commit_update_mem to the safe point, which takes its view and
    // queues it; run by update_mem_mt on a task-pool thread. Its end is
    // taken into mem_update_count on the brain's thread, by the next frame
    // or commit.
    void schedule_update_mem();
    void update_mem_mt();
    // The queued memory job blanked and a running one waited for.
    void remove_update_mem_job();
    // The memory as of its last finished job: a queued job is withdrawn
    // (its step left for the next), a running one waited for.
    void settle_memory_job();
    bool memory_job_in_flight() const { return m_mem_jobs.load(std::memory_order_acquire) != 0; }

    // Debug descriptions into the caller's buffer (never a shared one:
    // memory jobs of other brains format theirs meanwhile).
    const char* parse_info(char (&out)[1024]) const;

    // The owner as an NPC body (null for another owner), as construct found it.
    base_npc* body() const { return m_body; }

    // What the enemy and threat memories ask of this brain (the memory
    // job calls it; it reads what the job and the brain's thread write
    // only between jobs).
    class memory_side final : public memory_brain {
    public:
        explicit memory_side(base_brain_unit& brain) : m_brain(brain) {}
        gtl::weak_ptr<uobject> current_enemy() const override { return m_brain.enemy; }
        bool graph_valid() const override { return m_brain.uai::brain_unit::graph_valid(); }
        bool on_ai_map() const override;
        // This build's bodies all turn.
        bool can_turn_body() const override { return true; }
        float max_heading() const override { return m_brain.max_heading; }
        float max_pitch() const override { return m_brain.max_pitch; }
        bool free_state_allowed() const override { return m_brain.m_free_state; }
        bool ground_valid(const ground::pos& at) const override;
        bool not_on_map(const uobject& target) const override;
        bool region_reachable(u16 region) override;
        bool melee() const override;
        void on_enemy_changed(const uobject* old_enemy, const uobject* new_enemy) override;
        void on_threat_changed(const memory_space::object_data* old_threat,
                               const memory_space::object_data* new_threat) override;
        // The squad's explosive manager (the squad changes only between
        // the memory jobs).
        squad_explosives* explosive_watch() const override;

    private:
        base_brain_unit& m_brain;
    };

    // ---- the brain's data, in this order ----
    memory_side memory_brain_side{*this};
    base_memory_manager memory{&memory_brain_side};
    u32 last_enemy_visible_strict_time = 0;
    _vec3<float> last_enemy_visible_strict_pos = {0, 0, 0};
    u32 light_damage_time = 0;
    u32 heavy_damage_time = 0;
    // `cur_action`: the action last asked for (the name is shared with the
    // virtual cur_action above).
    action_request current_action;
    str_shared target_action;
    float face_enemy_stand_speed = 0;
    float anim_state_change_speed = 3.4028235e38f;
    float body_state_change_speed = 2.0f;
    u32 mental_state_time = 0;
    u8 prev_mental_state = 0;
    u8 mental_state = 0;
    u8 anim_state = 0;
    u8 body_state = 0;
    u8 movement_type = 0;
    u8 min_movement_type = 255;
    u8 max_movement_type = 255;
    // Movement points a script handed over for the next walk; a stop part
    // that asks for it empties the list (the small aqua male's).
    u_vector<_vector> pending_move_points;
    u8 inner_state = 0;
    u8 stored_flag_a = 0;
    u32 check_on_ground_timer = 0;
    str_shared group_name_value;
    gtl::intrusive_ptr<brain_unit_group> group;
    u32 capabilities = 0;
    base_task_manager tasks;
    base_sound_player voice;
    u32 last_vis_time = 0;
    u32 last_heavy_update_time = 0;
    // When the next heavy update is due: set by the brain's update, moved
    // sooner by its memory job and by the game thread's hit and contact
    // handlers (uprise_priority_ai), all without a lock.
    std::atomic<u32> heavy_update_time{0};
    u32 last_update = 0;
    u32 script_flags = 0;
    u32 several_attackers = 0;
    // Set by a pack brain that made this brain its aggressor among several
    // attackers; never cleared.
    bool has_been_aggressor = false;
    u32 role_value = 0;
    u8 turn_body = 1;
    u8 no_combat_mode = 0;
    // The level gave the memory its parameters (its level data carries them
    // back when saved).
    bool memory_from_level = false;
    u8 preconds_updated = 0;
    ai::preconds preconds = {};
    // Whether the body stood off its navigation map at its last
    // precondition update: the copy of precond_not_on_map that other
    // brains read (a memory job's reach test, an enemy's choice of script)
    // while this brain's update rewrites `preconds`.
    bool off_map() const { return m_off_map; }
    // The precondition and its copy, as the map test found them.
    void set_off_map(bool off);
    initiator_info initiator;
    u8 silent_death = 0;
    u8 part_counter = 0;
    u8 jump_counter = 0;
    u8 stored_flag_b = 0;
    ai::preconds memory_preconds = {};
    u32 last_mem_update = 0xFFFFFFFF;
    u32 mem_update_step = 0;
    gtl::weak_ptr<uobject> prv_enemy;
    gtl::weak_ptr<uobject> enemy;
    // Who locked the owner as its enemy (a melee attacker); empty for
    // nobody. Written by the owner's body under its body lock, with its
    // identity beside it for the other bodies' brains, which ask from
    // their own workers whether the owner is locked and by whom (only
    // compared, never followed; an attacker removed from the level before
    // it let go still counts until it is replaced or let go).
    gtl::weak_ptr<uobject> locked_enemy;
    std::atomic<const uobject*> locked_enemy_identity{nullptr};
    ground::pos enemy_node = ground::pos::invalid();
    _vec3<float> enemy_pos = {0, 0, 0};
    _vec3<float> enemy_valid_pos = {0, 0, 0};
    gtl::weak_ptr<uobject> prv_threat;
    memory_space::object_data threat;
    u32 has_threat = 0;
    is_visible_mt<100u, 500u> visibility_query;
    u8 enemy_node_valid = 0;
    u8 facing_flag = 0;
    // The face-enemy switch (the monster face-enemy script block turns it
    // on), the game time from which it holds, and the facing turn rate
    // (rad/s).
    u8 face_enemy = 0;
    u32 face_enemy_start = 0;
    float facing_turn_rate = 0;
    u8 stored_flag_c = 0;
    u8 refind_path = 0;
    u32 refind_path_timer = 0;
    u32 refind_avoid_timer = 0;
    _vector refind_obstacle_pos = {0, 0, 0, 0};
    u32 refind_path_elapsed = 0;
    u32 refind_path_interval = 100;
    gtl::weak_ptr<uobject> target;
    _vec3<float> target_pos = {0, 0, 0};
    ai_animation animation;
    ai_look_manager look{*this};
    _vec3<float> last_position = {0, 0, 0};
    ground::pos last_node = ground::pos::invalid();
    // Engine ms: when the running movement part started.
    u32 part_timer = 0;
    u32 wait_timer = 0;
    float max_heading = 3.14159265f;
    float max_pitch = 3.14159265f;
    npc_hit_processor hits;
    u32 crit_timer = 0;
    u8 crit_state = 0;
    u32 in_jump_timer = 0;
    u32 net_last_state = 0;
    callback_list callbacks;
    callback_list memory_callbacks;
    str_shared action_attack;
    gtl::weak_ptr<uobject> owner_as_enemy;
    // The brain's cover (base_brain_cover.cpp): the cover it holds, the
    // locker that keeps it locked, its human combat cover (null: none), its
    // score and flag. Written by the cover operations under the owner's
    // game lock, on the game thread and on the task-pool worker of the
    // body's cover search; read there under the same lock.
    gtl::weak_ptr<ucover::cover> held_cover;
    ucover::cover_locker cover_lock;
    // Set and cleared on the game thread by the squad's news.
    obstacle_bits closed_obstacles;
    const ucover::human_combat_cover* cover_hcc = nullptr;
    float cover_weight = 0;
    u32 cover_flag = 0;
    // A cover was taken and not let go: when held_cover reads empty
    // meanwhile, the level destroyed it (check_cover_alive).
    bool cover_taken = false;
    u32 melee_active = 0;
    float melee_yaw_enemy = 0;
    float melee_dist_xform = 0;
    float melee_dist_enemy = 0;
    u32 melee_chain = 0;
    u32 melee_need_dodge = 0;
    _vec3<float> melee_pos_mine = {0, 0, 0};
    float melee_yaw_mine = 0;
    u32 mem_update_count = 0;
    // The memory job whose event bits the body last heard (notify_body).
    u32 notified_mem_update = 0xFFFFFFFF;
    gtl::weak_ptr<uobject> part_object;
    float step_acceleration = 0;
    // The brain's state bits ("_mem"): bit 0 turning, bit 2 a failed path
    // waiting for its rebuild.
    u32 state_bits = 0;
    // The class's brain record (null: none), set by the body, which then
    // calls on_load_static_data.
    const base_brain_unit_static_params* params = nullptr;
    virtual void on_load_static_data() {}

    // Heavy updates run since construction (the demo walk reads it).
    u32 heavy_updates = 0;

    // Script parts: the weapon's orders, the action system's answers. The
    // action graph of the bodies is not here yet: an action asked for is
    // reached and finished at once, and no body has "jumpback".
    virtual void play_attack_sound() {}
    virtual bool has_action(const str_shared& name) const { return (void)name, false; }
    // Whether the body's motion graph takes a request for `name` with
    // `flags` (1: as a delta); false without a body or a graph.
    bool can_action(const str_shared& name, int flags) const;
    bool part_weapon_reload();
    bool part_run_attack() const;
    virtual void target_action_request(const str_shared& name, int a, int b);
    bool action_started() const { return current_action.name == target_action; }
    bool action_finished(const str_shared& name) const;
    int on_part_completed(base_task& task, bool ok);
    int on_part_failed(base_task& task, const char* reason);
    int chain_part_start(base_task& task, const ai_script_part& part);
    int chain_part_run(base_task& task, const ai_script_part& part);
    int chain_part_start(base_task& task, ai::parts code, u32 value, const str_shared& text);

    // The fields of the memory stage and the parts.
    u32 illuminate_timer = 0;
    u32 too_close_timer = 0;
    u32 long_crit_timer = 0;
    // Engine ms until which the jump-crit window is open (0: closed).
    // Written by on_event on the body's update, read by the brain's update
    // of the same body, never at once.
    u32 jump_crit_until = 0;
    u8 long_crit_state = 0;
    u32 feel_timer = 0;
    u32 action_timer = 0;
    str_shared face_alert_action;
    u8 turn_wait = 0;
    u8 attack_disabled = 0;
    u8 enemy_on_map = 0;
    _vec3<float> enemy_map_pos = {0, 0, 0};
    u32 refind_next_time = 0;
    u32 refind_last_time = 0;
    u32 refind_interval = 0;
    _vector refind_pos = {0, 0, 0, 0};
    const uobject* enemy_identity = nullptr;
    const uobject* prv_enemy_identity = nullptr;

protected:
    // The enemy is dead (as the last view saw it): the enemy's own update
    // may be changing its health on another thread meanwhile.
    bool enemy_died() const;

private:
    static u32 now();
    // The safe point: the view taken, the job queued (perception_world.h).
    void at_safe_point() override { take_view(); }
    void start_job() override;
    void take_view();
    // The owner's bit in its squad now: 1 shifted by its index (by the
    // member count, modulo 32, when it is not listed); 1 without a squad
    // or in an empty one.
    u32 current_group_mask() const;
    // The steps of the memory stage.
    void update_player_preconds(const ai::preconds& before);
    const sighted_object* choose_enemy(bool locked);
    void copy_threat();
    void update_enemy_change(const sighted_object* chosen, bool previous_died);
    // The enemy's place on the navigation map for update_enemy_memory;
    // false when it has none.
    bool place_enemy_on_map(const _vec3<float>& pos, ground::pos& node) const;
    bool sight_line(const _vec3<float>& from, const _vec3<float>& to, const sighted_object& looker,
                    const sighted_object& target);
    // The brain stage's steps.
    void merge_memory_preconds();
    void update_mental_state();
    void update_ammo_preconds();
    // The body hears of the enemy, threat, AI-map and light edges of this
    // update (old: the set before it).
    void notify_body(const ai::preconds& old);
    void notify_enemy_map(base_npc& npc, const ai::preconds& old);
    void update_map_preconds();
    void update_melee_preconds();
    // The part families.
    int part_start_wait(base_task& task, const ai_script_part& part);
    int part_start_control(base_task& task, const ai_script_part& part);
    int part_start_action(base_task& task, const ai_script_part& part);
    int part_start_weapon(base_task& task, const ai_script_part& part);
    int part_start_script_action(base_task& task, const ai_script_part& part);
    int part_start_jump_back(base_task& task, const ai_script_part& part);
    bool part_pvs_reached(u32 time) const;
    int part_run_special_attack(base_task& task, u32 time);
    // The movement and path parts (base_brain_move_parts.cpp).
    int part_start_move(base_task& task, const ai_script_part& part);
    int part_run_move(base_task& task, const ai_script_part& part);
    int part_start_move_for(const ai_script_part& part);
    int part_start_chase(base_task& task, const ai_script_part& part);
    int part_start_wait_for_movement(base_task& task);
    int part_start_stop_moving(base_task& task, const ai_script_part& part);
    void stand_without_path();
    // The wait for the movement's run; a goal still without a path stands.
    int part_run_wait_or_stand(base_task& task, u32 limit_ms);
    int part_run_wait_for_movement(base_task& task, u32 limit_ms);
    int part_run_for_meters(base_task& task, const ai_script_part& part);
    // A goal to the enemy or its remembered place; false after the part
    // failed with its text.
    bool part_path_to_enemy(base_task& task);
    bool part_path_to_enemy_lkp(base_task& task);
    int part_start_path_to_target(base_task& task);
    bool has_goal() const;
    bool path_empty() const;
    // The cover and last-position parts (base_brain_cover_parts.cpp).
    int part_start_cover(base_task& task, const ai_script_part& part);
    int part_run_cover(base_task& task, const ai_script_part& part);
    int part_start_set_lock_cover(base_task& task, const ai_script_part& part);
    int part_start_path_to_cover(base_task& task, const ai_script_part& part);
    int part_start_cover_path(base_task& task, const uskeleton::variant_t<6u>& from,
                              const uskeleton::variant_t<6u>& to, bool extended);
    int part_start_teleport_to_cover(base_task& task);
    int part_start_path_to_last_position(base_task& task);
    // The owner's place and mesh position as the last position.
    void store_last_position();
    // The time the rules go by: the view's on the memory job (which never
    // reads the engine's clock), the engine's otherwise.
    u32 rules_time() const;

    perception_view m_view;
    // Set by the memory job while it runs.
    bool m_in_job = false;
    // A finished memory job's end taken into the brain's fields.
    void merge_memory_job();
    void drawn_test(u32 now, const base_npc* npc);
    // The body's off-map listeners hear how far it stands from its ground
    // point (squared, above 0.001 m²).
    void tell_off_map_distance();
    void react_on_member_death();
    // The speech activity a squad mate's news of `charge` starts (0xFF:
    // none), as react_on_grenades says.
    u8 grenade_activity(const uobject* charge) const;
    // The run-time fields to their reset values (load_dynamic).
    void reset_run_time();

    // Memory jobs queued or running (the job drops its count when done).
    std::atomic<u32> m_mem_jobs{0};
    // What the queued job works with: its step (written before it is
    // deferred, zeroed by the job); whether its end is still to be merged.
    u32 m_job_step = 0;
    bool m_job_pending = false;
    base_npc* m_body = nullptr;
    // Written by the brain's thread with precond_not_on_map (off_map).
    threading::relaxed<bool> m_off_map{false};
    // free_state_allowed as the brain's thread found it after its last
    // task step, for the memory job (the tasks change meanwhile).
    threading::relaxed<bool> m_free_state{true};
};

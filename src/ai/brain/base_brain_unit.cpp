/*
 * Runs an NPC's brain: its frame update, movement facing and speed, reactions to hits, sounds and
 * squad news, squad membership, saving and loading. update() merges a finished memory job, then,
 * when the heavy time has come, heavy_update() refreshes the preconditions and lets the tasks
 * choose; animation, look and voice follow. The memory is renewed beside that path:
 * schedule_update_mem() notes the elapsed time, commit_update_mem() hands over a job, start_job()
 * runs or queues it, and a later merge takes up the result. Code that destroys, loads or saves the
 * memory must first finish or withdraw that job.
 */
#include "ai/brain/base_brain_unit.h"

#include <cmath>
#include <cstdio>

#include "ai/brain/base_group_brain_unit.h"
#include "ai/squads/brain_group_storage.h"
#include "ai/motors/ai_motor.h"
#include "ai/motors/ai_scripted_motor.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/script_selector_task.h"
#include "ai/tasks/scripted_task.h"
#include "animation/motion/time_tag.h"
#include "animation/skeleton/ground_pos.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/threading/taskpool.h"
#include "objects/base/base_npc.h"
#include "physics/world/hit_info.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u8 var_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;
// The turning speeds of the three animation states, read by the movement
// parameters.
uconsole::c_fp s_free_speed_coef_w0("free_speed_coef_w0", var_flags, 0.001f, 100.0f, 1.5707964f);
// The l coefficients say how strongly walking speed slows the turn: max_body_ang_vel adds l times
// the speed to 1 / w0, so a larger l means slower turning on the move.
uconsole::c_fp s_free_speed_coef_l("free_speed_coef_l", var_flags, 0.001f, 100.0f, 0.15915494f);
uconsole::c_fp s_alert_speed_coef_w0("alert_speed_coef_w0", var_flags, 0.001f, 100.0f, 1.5707964f);
uconsole::c_fp s_alert_speed_coef_l("alert_speed_coef_l", var_flags, 0.001f, 100.0f, 0.15915494f);
uconsole::c_fp s_danger_speed_coef_w0("danger_speed_coef_w0", var_flags, 0.001f, 100.0f, 4.5f);
uconsole::c_fp s_danger_speed_coef_l("danger_speed_coef_l", var_flags, 0.001f, 100.0f, 0.25f);
// Registered for the configuration files that set it; nothing reads it.
uconsole::c_int s_cri_debug("cri_debug", var_flags, 0, 1, 0);

// The speech activities of the mental states 0, 10, 20, 30, 40, 50.
constexpr u8 mental_activities[6] = {0, 3, 4, 2, 1, 14};
// The speech activities of the squad's news: a mate died, an enemy's
// grenade, a grenade near; and none.
constexpr u8 activity_member_died = 20, activity_enemy_grenade = 24, activity_grenade_near = 25;
constexpr u8 no_activity = 0xFF;
// A charge nearer than this (m) is near.
constexpr float grenade_near_distance = 5.0f;

// Withdrawing finds a queued job by comparing it with a freshly built one, so the job must be
// built here both for queueing and for withdrawing. It holds a plain reference to the brain and
// does not keep it alive.
threading::taskpool::job memory_job(base_brain_unit& brain)
{
    return fastdelegate::MakeDelegate<&base_brain_unit::update_mem_mt>(&brain);
}

} // namespace

std::atomic<u32> base_brain_unit::shared_random{1};

// A linear congruential step over a state shared by the brains; the answer is bits 16 to 30, so 0
// to 32767. From the initial state 1 the next state is 2745024, and 2745024 >> 16 gives 41.
u32 base_brain_unit::shared_draw()
{
    const u32 state = shared_random.load(std::memory_order_relaxed) * 214013u + 2531011u;
    shared_random.store(state, std::memory_order_relaxed);
    return (state >> 16) & 0x7FFFu;
}

u32 base_brain_unit::now()
{
    return engine.timing().engine_time();
}

base_brain_unit::base_brain_unit() : tasks(*this), animation(*this) {}

// The queued memory job points at this brain, so it has to be withdrawn or finished before the
// members it works on are destroyed.
base_brain_unit::~base_brain_unit()
{
    remove_update_mem_job();
    visibility_query.withdraw();
}

// ---- life -------------------------------------------------------------------------

void base_brain_unit::construct(uobject* owner, ground::holder* holder)
{
    uai::brain_unit::construct(owner, holder);
    // Capability bits set before construct() are lost here. Bit 10, without which update() leaves
    // the look alone, therefore has to be set after this point.
    capabilities = 0;
    // Null when there is no owner or the owner is not an NPC; the methods that use m_body test for
    // that.
    m_body = owner ? owner->dcast_base_npc() : nullptr;
    animation.construct(m_body, holder);
    look.construct(m_body);
    voice.construct(gtl::weak_ptr<uobject>(owner));
    capabilities |= 1u << 8;
    add_tasks();
}

// The default pair: one scripted motor and no second one, so the code that receives the pair must
// accept a null sec.
void base_brain_unit::create_motors(base_npc* body, base_brain_unit& brain, ai_animation& driver, ai_motor*& pri,
                                    ai_motor*& sec)
{
    pri = (new ai_scripted_motor(brain, driver))->construct(body);
    sec = nullptr;
}

void base_brain_unit::on_movement_failed(const char* reason)
{
    if (base_task* task = tasks.cur_task())
        task->on_movement_failed(reason);
}

// Offers the facing in order of priority: the current task first, whose nonzero answer ends the
// matter, then a goal that carries its own yaw, then a full body look. With 0 the goal's facing
// has not been replaced by the brain.
int base_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    if (base_task* task = tasks.cur_task())
        if (const int answer = task->on_move_facing(goal, dt))
            return answer;
    if (goal.flags & ai_local_movement_goal::facing_from_yaw) {
        apply_move_facing(goal, dt, "base_brain_unit::override_move_facing");
        return 1;
    }
    // With near and far both 100 there is no blending zone: a look point closer than 100 is faced
    // fully, one at 100 or beyond is ignored and 0 is returned.
    if (look.facing && !look.look_hold && !look.interest_none)
        return apply_strafing(goal, look.point, 100, 100, dt,
                              "base_brain_unit::override_move_facing2 - full body look")
                   ? 1
                   : 0;
    return 0;
}

// Hands the goal's facing and direction to the motor as yaws. A goal marked planner_facing is
// skipped, because its facing is not the motor's to change here.
void base_brain_unit::apply_move_facing(const ai_local_movement_goal& goal, float dt, const char* who)
{
    ai_motor* motor = animation.motor;
    if (!motor || (goal.flags & ai_local_movement_goal::planner_facing))
        return;
    motor->apply_move_facing(ai_motor::yaw_of(goal.facing.x, goal.facing.z),
                             ai_motor::yaw_of(goal.direction.x, goal.direction.z), dt, who);
}

// Strafes around enemy_pos, the position the brain has on record, not the enemy's actual
// transform. A missing or dead enemy gives false and leaves the goal as it was.
bool base_brain_unit::apply_enemy_strafing(ai_local_movement_goal& goal, float near, float far, float dt,
                                           const char* who)
{
    const uobject* foe = enemy.get();
    if (!foe || !foe->is_alive())
        return false;
    return apply_strafing(goal, enemy_pos, near, far, dt, who);
}

// Turns the goal's facing toward a point while the direction of movement stays. Up to near the
// body faces the point fully, from far on the call fails with the goal untouched, and between them
// the facing is blended.
bool base_brain_unit::apply_strafing(ai_local_movement_goal& goal, const _vec3<float>& point, float near, float far,
                                     float dt, const char* who)
{
    const uobject* self = owner();
    ai_motor* motor = animation.motor;
    if (!self || !motor)
        return false;
    const float dx = point.x - self->xform.c.x, dz = point.z - self->xform.c.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d >= far)
        return false;
    const float move = ai_motor::yaw_of(goal.facing.x, goal.facing.z);
    float facing = ai_motor::yaw_of(dx, dz);
    // Here near < d < far, so the divisor is positive. With near 5, far 15 and d 10 the nearness
    // is 0.5: a movement yaw of 0 and a point at yaw 1 give a facing of about 0.5. The difference
    // is wrapped so the blend does not run through a full circle.
    if (d > near) {
        const float nearness = 1 - (d - near) / (far - near);
        facing = ai_motor::quantized_wrap(move + nearness * ai_motor::wrap_difference(facing, move));
    }
    // The goal gets the new facing even when the planner owns it; the flag below holds back just
    // the motor.
    goal.facing = {std::sin(facing), 0, std::cos(facing), 0};
    if ((goal.flags & ai_local_movement_goal::planner_facing) == 0)
        motor->apply_move_facing(facing, ai_motor::yaw_of(goal.direction.x, goal.direction.z), dt, who);
    return true;
}

// A scripted body answers 1 at once, and its tasks are not asked.
int base_brain_unit::on_move_calc(ai_local_movement_goal& goal)
{
    if (is_scripted())
        return 1;
    // Zero is the special value that makes the next local update() run a heavy update whatever the
    // level's frame count, so the tasks react to the calculated move without waiting.
    heavy_update_time = 0;
    base_task* task = tasks.cur_task();
    return task ? task->on_move_calc(goal) : 0;
}

// The turning limit for a walking speed: 1 / (1 / w0 + l * speed), with the coefficients of the
// current animation state. With the free defaults 1 / w0 is about 0.637 and l is 0.159, so speed 4
// gives 1 / 1.273, about 0.785, half the standing value of 1.571.
float base_brain_unit::max_body_ang_vel(float speed) const
{
    const bool danger = anim_state == ai::anim_danger, alert = anim_state == ai::anim_alert;
    const float w0 = danger  ? s_danger_speed_coef_w0.get_value()
                     : alert ? s_alert_speed_coef_w0.get_value()
                             : s_free_speed_coef_w0.get_value();
    const float l = danger  ? s_danger_speed_coef_l.get_value()
                    : alert ? s_alert_speed_coef_l.get_value()
                            : s_free_speed_coef_l.get_value();
    // A standing body turns at w0 itself; a w0 near zero is returned as it is, since the next line
    // divides by it.
    if (speed == 0 || w0 < 1e-7f)
        return w0;
    const float denominator = 1.0f / w0 + l * speed;
    // The console limits keep w0 and l positive, so the sum can come near zero just for a negative
    // speed; w0 then stands in for the quotient.
    return std::fabs(denominator) < 1e-7f ? w0 : 1.0f / denominator;
}

float base_brain_unit::max_yaw_speed() const
{
    return max_body_ang_vel(0);
}

// Two animation tags open and close the jump crit window. If the closing tag does not arrive, the
// deadline ends the window by itself, since in_jump_crit_window() compares it with the clock; 0
// stands for no window.
void base_brain_unit::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    (void)time, (void)late;
    static const str_shared on("jump_crit_on"), off("jump_crit_off");
    if (tag.name == on)
        jump_crit_until = ai::deadline(now(), jump_crit_window);
    else if (tag.name == off)
        jump_crit_until = 0;
}

bool base_brain_unit::in_jump_crit_window() const
{
    return jump_crit_until != 0 && now() < jump_crit_until;
}

// The melee attack script switches the height trace off, even for an owner on the map.
bool base_brain_unit::trace_ai_map_height(u32 flags) const
{
    return flags != 0 && running_script() != ai::scr_melee_attack && owner_on_ai_map();
}

// scr_none covers both having no current task and having one that is not a script selector, so
// callers cannot tell these two apart.
ai::scripts base_brain_unit::running_script() const
{
    const base_task* task = tasks.cur_task();
    const script_selector_task* selector = task ? task->is_script_selector_task() : nullptr;
    return selector ? selector->current_scr() : ai::scr_none;
}

// An owner attached to a parent counts as on the map even without a move agent shape of its own.
bool base_brain_unit::owner_on_ai_map() const
{
    const uobject* self = owner();
    return self && (self->move_agent_shape() || self->parent.get());
}

// Speed for a movement type: 0 gives a tiny nonzero speed, 1 to 5 pick row type - 1 of the body's
// table, and larger types give 0. The column follows the animation state.
float base_brain_unit::anim_state_speed(u8 type, int sprint) const
{
    constexpr u8 run = 4, sprint_type = 5;
    if (!m_body || type > sprint_type)
        return 0;
    const float coef = m_body->anim_speed_coef();
    // Type 0 must leave here: it has no row, and type - 1 below would index before the table.
    if (type == 0)
        return 0.01f * coef;
    // Running with sprint set reads the sprint row: type 4 then takes speeds[4] instead of
    // speeds[3].
    const u8 row = type == run && sprint ? sprint_type : type;
    const _vec3<float>& by_state = m_body->npc_params().speeds[row - 1];
    const float speed = anim_state == ai::anim_danger  ? by_state.z
                        : anim_state == ai::anim_alert ? by_state.y
                                                       : by_state.x;
    return speed * coef;
}

void base_brain_unit::destroy()
{
    uai::brain_unit::destroy();
    m_body = nullptr;
    tasks.clear_tasks();
    animation.destroy();
    look.destroy();
    voice.unload_dynamic();
}

// Also called whenever add_to_group() or remove_from_group_final() changes the squad, so the squad
// gets to check the ground holder before the base class takes it.
void base_brain_unit::reset(uobject* owner, const ground::holder* holder)
{
    if (group)
        group->check_ground_holder(holder);
    uai::brain_unit::reset(owner, holder);
}

// A squad member's context comes from the squad, which is asked with the member's own ground
// holder; a lone brain uses the holder's directly, or null when it stands on none.
nav::iCollisionContext* base_brain_unit::pathfind_cc() const
{
    if (group)
        return group->pathfind_cc(ground_holder());
    return ground_holder() ? ground_holder()->pathfind_cc : nullptr;
}

nav::iCollisionContext* base_brain_unit::pathfind_scripted_cc() const
{
    if (group)
        return group->pathfind_scripted_cc(ground_holder());
    const ground::holder* holder = ground_holder();
    // An obstacle set without agents gives null, the same answer as having no holder, so an empty
    // set is not passed on as a context.
    const bool any = holder && holder->thing_path_os && holder->thing_path_os->getNumberOfAgents();
    return any ? holder->thing_path_cc : nullptr;
}

nav::iCollisionContext* base_brain_unit::pathfind_direction_cc() const
{
    if (group)
        return group->pathfind_direction_cc(ground_holder());
    const ground::holder* holder = ground_holder();
    // The same rule as for scripted paths, but over the holder's move obstacles, which are a
    // separate set with its own agent count.
    const bool any = holder && holder->thing_move_os && holder->thing_move_os->getNumberOfAgents();
    return any ? holder->thing_move_cc : nullptr;
}

// Twice the body's depth along z: a box 0.6 deep gives a tolerance of 1.2. Without a body it is 0.
float base_brain_unit::default_mov_goal_tolerance() const
{
    if (!m_body)
        return 0;
    _aabb3 box;
    m_body->physics_box(box);
    return 2 * (box.max.z - box.min.z);
}

// Puts the run-time fields back to their starting values without touching the squad, the memory or
// the tasks.
void base_brain_unit::reset_run_time()
{
    last_enemy_visible_strict_pos = {0, 0, 0};
    current_action.name = str_shared("idle");
    target_action = str_shared("idle");
    face_enemy_stand_speed = 0;
    min_movement_type = 255;
    max_movement_type = 255;
    inner_state = 0;
    stored_flag_a = 1;
    last_update = now();
    script_flags = 0;
    role_value = 0;
    // Marks that no memory update has been scheduled yet; schedule_update_mem() then uses the
    // frame's delta instead of subtracting this value from the clock.
    last_mem_update = 0xFFFFFFFF;
    mem_update_step = 0;
    has_threat = 0;
    enemy_node_valid = 0;
    facing_flag = 0;
    stored_flag_c = 0;
    refind_path = 0;
    refind_path_timer = 0;
    refind_avoid_timer = 0;
    refind_obstacle_pos = {0, 0, 0, 0};
    refind_path_elapsed = 0;
    refind_path_interval = 100;
    melee_yaw_enemy = melee_dist_xform = melee_dist_enemy = melee_yaw_mine = 0;
    melee_chain = 0;
    melee_pos_mine = {0, 0, 0};
    mem_update_count = 0;
}

// The tasks are deactivated first, while the squad and the memory they may refer to still exist.
void base_brain_unit::unload_dynamic()
{
    tasks.deactivate();
    // The memory job is withdrawn before the memory goes.
    remove_update_mem_job();
    // Leaving the squad destroys the memory as its first step, so the explicit destroy is needed
    // just for a lone brain.
    if (group)
        remove_from_group();
    else
        memory.destroy();
    voice.unload_dynamic();
}

namespace {

// Bits of the flags0 byte, shared by load_dynamic and save_dynamic. A value of 5 (1 + 4) is a
// squad member that turns its body and has no memory block stored after the flags.
constexpr u8 level_in_squad = 1, level_memory = 2, level_turn_body = 4, level_no_combat = 8;

// A limit angle the level gives: a damaged one (not a number, below 0)
// keeps the turn unlimited.
float level_angle(u_archive& in, const char* name)
{
    constexpr float half_turn = 3.14159265f;
    const float angle = in.r_angle(0, name);
    // The test is written as >= because a NaN fails it and takes the half_turn branch together
    // with the negative angles; testing for angle < 0 instead would let a NaN through.
    return angle >= 0 ? angle : half_turn;
}

} // namespace

// Reads the fields in the order save_dynamic() writes them, with the memory block present or
// absent according to flags0. A field added to one belongs at the same place in the other.
void base_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    // Has to come before the reads: it sets the movement type limits to 255 and would wipe the
    // loaded ones.
    reset_run_time();
    tasks.on_load_dynamic();
    anim_state = in.r_u8(0, "anim_state");
    movement_type = in.r_u8(0, "movement_type");
    min_movement_type = in.r_u8(0, "min_movement_type");
    max_movement_type = in.r_u8(0, "max_movement_type");
    body_state = in.r_u8(0, "body_state");
    step_acceleration = in.r_fp32(0, "step_acceleration");
    // A second placement leaves the squad of the first.
    if (group)
        remove_from_group();
    // The name must be in place before add_to_group(), which looks the squad up, or creates it, by
    // this value.
    group_name_value = in.r_str(0, "group");
    const u8 flags = in.r_bool8(0, "flags0");
    turn_body = (flags & level_turn_body) ? 1 : 0;
    no_combat_mode = (flags & level_no_combat) ? 1 : 0;
    // A damaged archive may have given a meaningless name or flags, so nobody joins a squad on its
    // word.
    if ((flags & level_in_squad) && !in.failed())
        add_to_group();
    memory_from_level = (flags & level_memory) != 0;
    // Whether the brain ends up with a loaded memory hangs on this bit and not on the squad:
    // add_to_group() may just have constructed one, and without the bit it is destroyed again.
    if (memory_from_level)
        memory.load_dynamic(in);
    else
        memory.destroy();
    animation.load_dynamic(in, version);
    max_heading = level_angle(in, "max_heading");
    max_pitch = level_angle(in, "max_pitch");
}

void base_brain_unit::save_dynamic(u_archive& out)
{
    out.w_u8(0, "anim_state", "u8", anim_state);
    out.w_u8(0, "movement_type", "u8", movement_type);
    out.w_u8(0, "min_movement_type", "u8", min_movement_type);
    out.w_u8(0, "max_movement_type", "u8", max_movement_type);
    out.w_u8(0, "body_state", "u8", body_state);
    out.w_fp32(0, "step_acceleration", "fp32", step_acceleration);
    out.w_str(0, "group", "stringz", group_name_value);
    // Worked out once and used for both the flag and the block, because the loader reads a block
    // exactly when the bit is set. A brain whose memory is incomplete clears the bit and writes
    // none.
    const bool has_memory = memory_from_level && memory.complete();
    const u8 flags = u8((group ? level_in_squad : 0) | (has_memory ? level_memory : 0) |
                        (turn_body ? level_turn_body : 0) | (no_combat_mode ? level_no_combat : 0));
    out.w_bool8_bits(0, "flags0", "bool8", flags);
    if (has_memory)
        memory.save_dynamic(out);
    animation.save_dynamic(out);
    out.w_angle(0, "max_heading", "angle, fp32", max_heading);
    out.w_angle(0, "max_pitch", "angle, fp32", max_pitch);
}

namespace {

// A precondition set as its five words; a stored count of another size is
// damage: the set loads empty and the archive is marked failed (the words
// after it cannot be found).
void load_precond_set(u_archive& in, const char* name, ai::preconds& set, const uobject* body)
{
    set = {};
    const u32 count = in.r_u32_words(0, name, set.words, ai::preconds::word_count);
    // An archive that has already failed is not failed a second time with a message about the
    // count.
    if (count != ai::preconds::word_count && !in.failed()) {
        set = {};
        in.fail("brain of [%s]: saved %s of %u words (not %u)", body ? body->name().c_str() : "", name, count,
                ai::preconds::word_count);
    }
}

} // namespace

// A false flag means no vector follows: nothing more is read and the field keeps the value it had.
void base_brain_unit::load_valid_vector(u_archive& in, const char* flag, const char* name, _vec3<float>& field)
{
    if (in.r_bool(0, flag))
        field = in.r_vec3f(0, name);
}

// Writes the flag as true in every case, so the vector always follows; the loader accepts the
// false form as well.
void base_brain_unit::save_valid_vector(u_archive& out, const char* flag, const char* name,
                                        const _vec3<float>& field)
{
    out.w_bool(0, flag, "bool", true);
    out.w_vec3f(0, name, "vec3f", field);
}

// Mirrors save_enemy(). The stored id, not the entity found for it, decides whether the details
// follow, so an enemy that can no longer be found still has its fields read and the archive stays
// in step.
void base_brain_unit::load_enemy(u_archive& in)
{
    prv_enemy = ai_path_manager::entity(in.r_u16(0, "_prv_enemy"));
    const u16 id = in.r_u16(0, "_enemy");
    enemy = ai_path_manager::entity(id);
    if (id == archive_fields::no_id)
        return;
    load_ground_pos(in, enemy_node);
    load_valid_vector(in, "_enemy_pos_valid", "_enemy_pos", enemy_pos);
    load_valid_vector(in, "_enemy_valid_pos_valid", "_enemy_valid_pos", enemy_valid_pos);
    enemy_node_valid = in.r_bool(0, "_enemy_node_valid") ? 1 : 0;
}

void base_brain_unit::save_enemy(u_archive& out) const
{
    out.w_u16(0, "_prv_enemy", "u16", ai_path_manager::entity_id(prv_enemy));
    const u16 id = ai_path_manager::entity_id(enemy);
    out.w_u16(0, "_enemy", "u16", id);
    // With no enemy the record ends here, and load_enemy() stops at the same id.
    if (id == archive_fields::no_id)
        return;
    save_ground_pos(out, enemy_node);
    save_valid_vector(out, "_enemy_pos_valid", "_enemy_pos", enemy_pos);
    save_valid_vector(out, "_enemy_valid_pos_valid", "_enemy_valid_pos", enemy_valid_pos);
    out.w_bool(0, "_enemy_node_valid", "bool", enemy_node_valid != 0);
}

// Reads in the order of save_active(): tasks, flags, the two precondition sets, enemy, animation,
// look, memory. Changing the order in one means changing it in the other.
void base_brain_unit::load_active(u_archive& in, u16 version)
{
    tasks.load_active(in, version);
    // The flags the scripts keep: a cover's entering, holding and forcing
    // bits among them, without which a loaded NPC leaves its cover.
    state_bits = in.r_flags32(0, "_mem");
    load_precond_set(in, "_preconds", preconds, owner());
    load_precond_set(in, "_mem_preconds", memory_preconds, owner());
    // A task loaded mid-script holds only while the combat check still
    // finds the enemy it fought.
    load_enemy(in);
    // A part waiting on the walk resumes only with its goal and route.
    animation.load_active(in, version);
    look.load_active(in, version);
    // The memory as saved: its enemy known, no enemy appears after the load.
    remove_update_mem_job();
    memory.load_active(in, memory_now());
}

void base_brain_unit::save_active(u_archive& out)
{
    tasks.save_active(out);
    out.w_flags32(0, "_mem", "flags32", state_bits);
    out.w_u32_words(0, "_preconds", "u32_array", preconds.words, ai::preconds::word_count);
    out.w_u32_words(0, "_mem_preconds", "u32_array", memory_preconds.words, ai::preconds::word_count);
    save_enemy(out);
    animation.save_active(out);
    look.save_active(out);
    // The job may be writing to the memory on another thread, so it is finished or withdrawn
    // before the memory is saved. Its step is kept, since the game can go on after a save.
    settle_memory_job();
    memory.save_active(out, memory_now());
}

// ---- the frame ----------------------------------------------------------------------

void base_brain_unit::save_network(ai::state_data& state) const
{
    if (const base_task* task = tasks.cur_task())
        task->save_network(state);
}

// Without network state update() takes the local path, where the brain decides for itself.
void base_brain_unit::on_frame(u32 delta)
{
    update(delta, nullptr, nullptr, nullptr);
}

void base_brain_unit::drawn_test(u32 time, const base_npc* npc)
{
    last_vis_time = 0;
    preconds.reset(ai::precond_in_pvs);
    if (!npc)
        return;
    if (npc->drawn_last_frame(engine.frame()))
        last_vis_time = time;
    if (u64(last_vis_time) + 1000 >= time)
        preconds.set(ai::precond_in_pvs);
}

// Reports how far the body stands from its ground position on the map, as a squared distance. The
// limit is squared too: 0.03 off gives 0.0009 and is not told, 0.05 gives 0.0025 and is. Without
// leaving triggers the work is skipped.
void base_brain_unit::tell_off_map_distance()
{
    const ground::holder* map = graph();
    const ground::pos& ground = ground_position();
    if (!m_body || m_body->ai_map_leaving_triggers.empty() || !map || !ground.valid())
        return;
    const _vector at = map->position(ground);
    const _vector& self = m_body->xform.c;
    const float dx = self.x - at.x, dy = self.y - at.y, dz = self.z - at.z;
    const float off_sq = dx * dx + dy * dy + dz * dz;
    if (off_sq > 0.001f)
        m_body->on_ai_map_leaving(off_sq);
}

// One step of the brain. With net it follows the received state through client_step() and ends
// before the avoidance and memory work; without it the brain runs its own heavy update when due.
void base_brain_unit::update(u32 delta, const ai::state_data* net, float* a, float* b)
{
    uobject* self = owner();
    const u32 time = now();
    const bool alive = self && self->is_alive();
    // A dying owner still gets the full update; a dead or missing one gets just its voice and the
    // time stamp.
    if (!alive && (!self || !self->is_dying())) {
        voice.update(delta);
        last_update = time;
        return;
    }
    // Merged before the heavy time is read below: new sightings bring that time forward, and the
    // tasks can then react in this same frame.
    merge_memory_job();
    drawn_test(time, m_body);
    update_light({self->xform.c.x, self->xform.c.y, self->xform.c.z, 1}, valid_y_offset(), max_multiplier(), 0, 0);
    tell_off_map_distance();

    bool force = false;
    bool heavy_ran = false;
    if (net) {
        client_step(delta, *net, a ? *a : 0.0f, b ? *b : 0.0f);
    } else {
        const u32 next_heavy = heavy_update_time.load(std::memory_order_relaxed);
        // In the level's first frames (up to 4) a due heavy update is rescheduled but not run,
        // unless the time was set to 0 to ask for it outright.
        force = next_heavy == 0 || (g_level && g_level->frames > 4);
        const bool due = next_heavy <= time || enemy_died();
        if (due) {
            const u32 prev = last_heavy_update_time;
            last_heavy_update_time = time;
            // The next one comes 100 to 499 ms later, a draw of 41 giving 141, which spreads the
            // brains over different frames. It is stored before heavy_update() runs, so that a
            // request made during the update to come sooner is not overwritten.
            heavy_update_time.store(ai::deadline(time, 100 + shared_draw() % 400), std::memory_order_relaxed);
            if (force) {
                u32 step = time - prev;
                // After a gap of more than ten seconds the tasks get the frame's delta instead, so
                // they do not live through the whole gap in one step.
                if (step > 10000)
                    step = delta;
                animation.updated_yaw = false;
                heavy_update(step);
                heavy_ran = true;
            }
        }
        // Runs after the heavy update so that what the tasks have just chosen is taken up in the
        // same frame.
        animation.update(delta);
    }

    // Bit 10 of the capabilities switches the look on. A dying owner's look is returned to rest
    // instead of being updated.
    if (delta != 0 && (capabilities & (1u << 10)) != 0) {
        if (alive)
            look.update(delta);
        else
            look.zeroize(delta);
    }
    debug_draw();
    voice.update(delta);
    last_update = time;
    if (net)
        return;
    update_avoids();
    if (delta != 0 && memory.complete()) {
        // A memory update is asked for just after a heavy update that ran, while the sight gets
        // its try in each local update in which time has passed.
        if (force && heavy_ran)
            schedule_update_mem();
        memory.visual()->try_update();
    }
}

// Follows the task named by the received state. A negative index, or one without a task behind it,
// falls back to the brain's own client_update().
void base_brain_unit::client_step(u32 delta, const ai::state_data& net, float speed, float yaw)
{
    const s32 named = net.extract_task();
    if (named >= 0)
        tasks.cur_task_idx(u32(named));
    base_task* task = named >= 0 ? tasks.task(u32(named)) : nullptr;
    if (task) {
        task->client_update(delta, net, speed, yaw);
        // The counters are read just from a state without a target; with one, the previous counts
        // stay.
        if (!net.carries_target()) {
            part_counter = u8(net.extract_part_counter());
            jump_counter = u8(net.extract_jump_counter());
        }
    } else {
        client_update(delta, net, speed, yaw);
    }
    animation.client_update(speed, yaw);
}

// Makes the heavy update due at once when the enemy dies, instead of up to 499 ms later. Having no
// enemy does not count as a death.
bool base_brain_unit::enemy_died() const
{
    const uobject* foe = enemy.get();
    if (!foe)
        return false;
    // The enemy's own update may be changing its health on another thread
    // now: the view's record of it, taken at the last safe point, answers.
    // An enemy set from outside the memory (not in the view) is asked.
    const sighted_object* seen = m_view.find(foe);
    return seen ? !seen->alive : !foe->is_alive();
}

// The order matters: the preconditions are fresh before the tasks choose by them, a failed re-plan
// is reported before that choice, and the temporary preconditions are cleared last so that this
// update's tasks and reactions still see them.
void base_brain_unit::heavy_update(u32 step)
{
    ++heavy_updates;
    preconds_updated = 0;
    update_preconds(step);
    update_trackers();
    if (refind_path)
        refind_path_to_goal();
    tasks.update(step, controlled(), dead());
    // Asked after the tasks have run, since the answer comes from the search task's state.
    m_free_state = free_state_allowed();
    const uobject* self = owner();
    if (!is_player() && self && self->is_alive()) {
        static const str_shared idle("idle");
        voice.play(idle, false, false, false, 1.0f);
    }
    if (self && self->is_alive()) {
        react_on_member_death();
        react_on_grenades();
    }
    clear_temp_preconds();
}

// A failed re-plan of a goal to the enemy or the scripted target tells
// the current task, which ends the part that set it.
void base_brain_unit::refind_path_to_goal()
{
    // Cleared before the attempt, so a new request raised during the re-plan is not lost.
    refind_path = 0;
    // Read before the attempt, so the task is told about the goal that failed even if the re-plan
    // changes it. Failures of other goal kinds are not reported.
    const u32 kind = animation.path_manager.goaltype_value;
    if (animation.refind_path_to_goal(0))
        return;
    base_task* current = tasks.cur_task();
    if (!current)
        return;
    if (kind == ai::goal_enemy)
        current->on_cannot_find_path_to_enemy();
    else if (kind == ai::goal_target)
        current->on_cannot_find_path_to_target();
}

void base_brain_unit::react_on_member_death()
{
    squad_member* record = group ? group->members().find(owner()) : nullptr;
    if (!record || !record->corpse_news)
        return;
    owner()->danger_activity(activity_member_died, 0, 0);
    // Clearing the record makes each piece of news voiced once; the next death has to set it
    // again.
    record->corpse = gtl::weak_ptr<uobject>();
    record->corpse_time = 0;
    record->corpse_news = 0;
}

// Leaves the news in place. react_on_grenades() clears it near the end of the heavy update, so the
// steps before it can still ask.
bool base_brain_unit::grenade_news() const
{
    const u32 index = group ? group->members().index_of(owner()) : agent_manager_member::no_index;
    return index != agent_manager_member::no_index && group->members().members[index].explosive_news != 0;
}

void base_brain_unit::react_on_grenades()
{
    squad_member* record = group ? group->members().find(owner()) : nullptr;
    if (!record || !record->explosive_news)
        return;
    const u8 activity = grenade_activity(record->explosive.get());
    if (activity != no_activity)
        owner()->danger_activity(activity, 0, 0);
    // Forgotten even when no activity was chosen, so a charge that called for no reaction is not
    // looked at again each heavy update.
    record->explosive = gtl::weak_ptr<uobject>();
    record->explosive_time = 0;
    record->explosive_news = 0;
}

// Picks the speech for a charge from the view's record of it, not from the object itself. An
// enemy's charge is announced at any distance, another's just when it is near and no longer
// flying.
u8 base_brain_unit::grenade_activity(const uobject* charge) const
{
    const sighted_object* seen = charge ? m_view.sighting(*charge) : nullptr;
    const uobject* thrower = seen ? seen->attacker.get() : nullptr;
    // No reaction without a known thrower, after the recorded attack time has run out, or when the
    // charge is recorded as its own thrower.
    if (!thrower || seen->attack_until < now() || thrower == charge)
        return no_activity;
    const uobject* self = owner();
    if (self->is_enemy(thrower))
        return activity_enemy_grenade;
    const _vector& at = self->xform.c;
    const float dx = seen->position.x - at.x, dy = seen->position.y - at.y, dz = seen->position.z - at.z;
    // Compared as squares: offsets of 3 and 3 give 18, below 25 and near; 4 and 4 give 32 and are
    // not.
    const bool near = dx * dx + dy * dy + dz * dz < grenade_near_distance * grenade_near_distance;
    return near && !seen->flying ? activity_grenade_near : no_activity;
}

// The name is ignored: the answer concerns whatever request the body tracks. No body or no request
// counts as finished, so a caller waiting for the end is not held up.
bool base_brain_unit::is_action_finished(const str_shared& name) const
{
    (void)name;
    const base_npc* npc = body();
    return !npc || npc->tracked_request().size() == 0 || npc->ended();
}

bool base_brain_unit::is_scripted() const
{
    const base_npc* npc = body();
    return npc && (npc->npc_flags & base_npc_flag::scripted) != 0;
}

// Aiming is refused as soon as the scripted task could be active, even if it is not the current
// one.
bool base_brain_unit::can_aim()
{
    class scripted_task* task = scripted_task();
    return !task || !task->can_be_active(controlled(), dead());
}

// Tells the tasks that something else moves the body: a script, a parent it is attached to, the
// player, or its dying. With dead() it goes into the choice of task.
int base_brain_unit::controlled() const
{
    const uobject* self = owner();
    return is_scripted() || (self && self->parent.get()) || is_player() || (self && self->is_dying()) ? 1 : 0;
}

int base_brain_unit::dead() const
{
    const uobject* self = owner();
    return !self || !self->is_alive() ? 1 : 0;
}

// ---- priority, callbacks, mental state ---------------------------------------------

u32 base_brain_unit::uprise_priority_ai(u32 ms)
{
    // A nonzero ms sets a limit: at time 5000 with 5300 planned, 100 gives 5100, and a time
    // already earlier stays. Zero takes 1000 off the planned time instead, 5300 becoming 4300, and
    // stops at 0.
    const u32 due = ms != 0 ? ai::deadline(now(), ms) : 0;
    u32 previous = heavy_update_time.load(std::memory_order_relaxed);
    // Another thread may move the time between the read and the write. The exchange then fails and
    // reloads previous, and next is worked out again from it. The caller gets the time that was
    // replaced.
    for (;;) {
        const u32 next = ms != 0 ? std::min(previous, due) : (previous <= 1000 ? 0 : previous - 1000);
        if (next == previous ||
            heavy_update_time.compare_exchange_weak(previous, next, std::memory_order_relaxed))
            return previous;
    }
}

// Runs the newest callback first and goes on until the list is empty, so those added by a running
// callback are run too. The count returned is that at entry and leaves them out.
u32 base_brain_unit::process_callbacks()
{
    const u32 at_entry = callbacks.size();
    while (!callbacks.empty()) {
        // Copied and removed before the call, because the callback may change the list it came
        // from. One whose target is gone is dropped.
        const serializable_callback call = callbacks.back();
        callbacks.pop_back();
        if (call.target() && call.function())
            call();
    }
    return at_entry;
}

// Keeps answering with the previous state for a second after a change: one made at 5000 shows from
// 6001 on.
ai::emental_state base_brain_unit::delayed_mental_state() const
{
    if (mental_state == prev_mental_state || now() - mental_state_time > 1000)
        return ai::emental_state(mental_state);
    return ai::emental_state(prev_mental_state);
}

void base_brain_unit::on_mental_state_change(ai::emental_state state, const gtl::weak_ptr<uobject>& object)
{
    if (base_npc* npc = body())
        npc->on_mental_state_change(state, object);
    look.on_mental_state_change(state);
    // Just the six states 0, 10 to 50 have a speech activity; the test also keeps the index inside
    // the table. State 30 takes entry 3, which is activity 2.
    if (state % 10 == 0 && state <= 50)
        if (uobject* self = owner())
            self->danger_activity(mental_activities[state / 10], 0, 0);
    if (memory.complete())
        memory.on_mental_state_change(state);
}

// on_role() may put another role in place of the wanted one, and the body is told just when the
// accepted role differs from the current one.
void base_brain_unit::role(u32 wanted)
{
    const u32 accepted = on_role(role_value, wanted);
    if (accepted == role_value)
        return;
    role_value = accepted;
    if (base_npc* npc = body())
        npc->on_role();
}

// Role 0 uses the attack distance and roles 1 to 3 a calculated one. Above 3 both the minimum and
// the maximum are 3, which leaves a single distance instead of a band.
float base_brain_unit::get_aloof_dist_min() const
{
    if (role_value == 0)
        return attack_min_distance();
    return role_value <= 3 ? calc_aloof_dist_min() : 3.0f;
}

float base_brain_unit::get_aloof_dist_max() const
{
    if (role_value == 0)
        return attack_max_distance();
    return role_value <= 3 ? calc_aloof_dist_max() : 3.0f;
}

_vec3<float> base_brain_unit::group_pos() const
{
    const uobject* self = owner();
    return self ? _vec3<float>{self->xform.c.x, self->xform.c.y, self->xform.c.z} : _vec3<float>{0, 0, 0};
}

namespace {

// The places a squad avoids after a member was hurt or died there: for how
// long (ms), how far (m) and how strongly, fading out over the time.
constexpr u32 hurt_place_time = 10000, death_place_time = 30000;
constexpr float hurt_place_radius = 3, death_place_radius = 5;
constexpr float hurt_place_weight = 50, death_place_weight = 100;

// Without a constructed squad there is nobody to warn, and nothing is added.
void add_danger_place(brain_unit_group* squad, const _vec3<float>& at, u32 time, float radius, float weight)
{
    if (!squad || !squad->constructed())
        return;
    squad->locations().add(gtl::intrusive_ptr<danger_location>(
        new danger_point_location(memory_now(), time, radius, weight, 0xFFFFFFFF, 1, at)));
}

} // namespace

// The place to avoid is where the member itself stood, not the source of the hit; the source goes
// to the hit memory.
void base_brain_unit::on_hit(const gtl::weak_ptr<uobject>& who, const _vec3<float>& from, float amount, u32 type)
{
    if (memory.complete())
        memory.hit()->on_hit(who, from, amount, type);
    add_danger_place(group.get(), group_pos(), hurt_place_time, hurt_place_radius, hurt_place_weight);
}

namespace {

// Where a hit came from: its living initiator, a blast's centre, else the
// point it struck.
_vec3<float> hit_source(const hit_info& h)
{
    if (const uobject* by = h.initiator.get(); by && by->is_alive())
        return {by->xform.c.x, by->xform.c.y, by->xform.c.z};
    // Reached when the initiator is gone or dead, since its position would no longer say where the
    // danger is.
    return h.has(hit_info::explosion) ? h.explosion_center : h.point;
}

} // namespace

void base_brain_unit::on_hit(const hit_info& h)
{
    on_hit(h.initiator, hit_source(h), h.power, h.type);
    const u32 now = engine.timing().engine_time();
    // Recorded before the test below, which judges the running sum with this hit included.
    hits.on_hit(u8(h.type), h.power, now, params ? params->crit_damage_falloff : 0.0f);
    int as_delta = 0;
    if (!is_heavy_damage(hits.damage_sum, as_delta))
        return;
    // The cooldown starts even if the precondition is not set, so a controlled body or a reaction
    // played as a delta also uses up its turn.
    heavy_damage_time = now;
    if (!controlled() && !as_delta)
        preconds.set(ai::precond_heavy_damage);
}

// Judges summed damage by the limits of the owner's preset. play_as_delta is written in every
// case, and can be 1 even when the answer is false.
bool base_brain_unit::is_heavy_damage(float damage, int& play_as_delta) const
{
    play_as_delta = 0;
    const uobject* self = owner();
    igame::damage_limits limits;
    if (!self || !g_game || !g_game->damage_limits_at(self->damage_handle_preset_id(), limits))
        return false;
    const u32 now = engine.timing().engine_time();
    // Preset 0 takes its threshold from the brain's parameters and needs more than the cooldown to
    // have passed; the other presets use crit_damage and accept exactly the cooldown. With a
    // cooldown of 3000, a hit 3000 ms after the last heavy one can count just for those.
    if (self->damage_handle_preset_id() == 0)
        return damage > (params ? params->crit_damage_falloff : 0.0f) && now - heavy_damage_time > limits.crit_cooldown;
    if (now - heavy_damage_time < limits.crit_cooldown)
        return false;
    play_as_delta = limits.play_crit_as_delta ? 1 : 0;
    return damage > limits.crit_damage;
}

// A brain without a constructed squad leaves neither a corpse record nor a place to avoid.
void base_brain_unit::on_death(const _vec3<float>& at)
{
    brain_unit_group* squad = group.get();
    if (!squad || !squad->constructed())
        return;
    squad->corpses().register_corpse(owner());
    add_danger_place(squad, at, death_place_time, death_place_radius, death_place_weight);
}

void base_brain_unit::on_revive()
{
    if (group && group->constructed())
        group->corpses().unregister_corpse(owner());
}

void base_brain_unit::vs_force_free_state()
{
    if (!memory.complete())
        return;
    // The senses are emptied before the enemy and the threat are forced free, so that no old
    // sighting, sound or hit is left to bring them back.
    memory.visual()->clear();
    memory.sound()->clear();
    memory.hit()->clear();
    memory.enemy()->force_free_state();
    memory.threat()->force_free_state();
}

bool base_brain_unit::is_valid_for_me(const uobject* object)
{
    if (!memory.complete())
        return false;
    // Compares with the memory's chosen enemy, which is not the brain's enemy field. A null object
    // matches when none is chosen.
    return memory.enemy()->chosen.get() == object;
}

const char* base_brain_unit::parse_info(char (&out)[1024]) const
{
    const uobject* self = owner();
    std::snprintf(out, sizeof out, "%s: %s", self ? self->name().c_str() : "unk",
                  tasks.cur_task() ? tasks.cur_task()->debug_info() : "no task");
    return out;
}

// ---- squads -------------------------------------------------------------------------

gtl::intrusive_ptr<brain_unit_group> base_brain_unit::create_group()
{
    return gtl::intrusive_ptr<brain_unit_group>(new base_group_brain_unit(group_name_value));
}

// Joins the squad of the stored name, creating it if there is none. If the squad is of another
// kind or full, the brain goes on alone: the steps at the end run with a null group.
void base_brain_unit::add_to_group()
{
    brain_unit_group* squad = group_storage().brain(group_name_value);
    const uobject* self = owner();
    if (!squad) {
        gtl::intrusive_ptr<brain_unit_group> made = create_group();
        made->construct();
        group_storage().add(made);
        group = made;
    } else if (can_be_in_group(*squad)) {
        group = squad;
    } else {
        rlog("!G squad %s is of another kind: %s joins no squad", group_name_value.c_str(),
             self ? self->name().c_str() : "unk");
        group = nullptr;
    }
    // A squad's table has a bit for each of 32 members: one more would
    // share a bit or write past it.
    agent_manager_member* members = group ? &group->members() : nullptr;
    // A member already in the table is not added twice; the check comes first so that joining
    // again does not fail on a full squad.
    if (members && members->index_of(owner()) == agent_manager_member::no_index && !members->add(owner(), this)) {
        rlog("!G squad %s is full: %s joins no squad", group_name_value.c_str(), self ? self->name().c_str() : "unk");
        group = nullptr;
    }
    on_group_changed();
    // The pool is set before construct(), so the memory is built on the squad's shared one, or on
    // none for a lone brain.
    memory.pool(group ? &group->memory() : nullptr);
    memory.construct(owner());
    reset(owner(), ground_holder());
}

void base_brain_unit::remove_from_group_begin()
{
    // The job works on the memory, so it must be gone before the memory is.
    remove_update_mem_job();
    memory.destroy();
}

void base_brain_unit::remove_from_group_final()
{
    remove_update_mem_job();
    // The first step has normally destroyed it already; the test lets this method be called on its
    // own too.
    if (memory.complete())
        memory.destroy();
    // The member is taken out while the brain still holds the squad, because dropping the
    // reference may destroy it.
    if (group)
        group->remove_member(owner());
    group = nullptr;
    on_group_changed();
    memory.pool(nullptr);
    reset(owner(), ground_holder());
}

void base_brain_unit::remove_from_group()
{
    remove_from_group_begin();
    remove_from_group_final();
}

// Leaves under the old name and joins under the new one. A brain without a squad just stores the
// name and joins nothing here.
void base_brain_unit::group_name(const str_shared& name)
{
    if (group) {
        remove_from_group();
        group_name_value = name;
        add_to_group();
    } else {
        group_name_value = name;
    }
}

// ---- hearing ------------------------------------------------------------------------

void base_brain_unit::on_sound(uobject* source, const _vec3<float>* real, const _vec3<float>& position,
                               u32 motion_time, u32 valid_until, u32 type, float power)
{
    base_sound_memory_manager* hearing = memory.complete() ? memory.sound() : nullptr;
    if (!hearing)
        return;
    sound_memory_manager::sound_descr heard;
    heard.source.object = gtl::weak_ptr<uobject>(source);
    heard.source.position = position;
    if (real)
        heard.source.source_position = *real;
    heard.source.time = valid_until;
    uobject* player = g_level ? g_level->player() : nullptr;
    // A sound without a source is laid to the player, at his current position, unless this brain's
    // owner is the player.
    if (!source && player && player != owner()) {
        heard.source_killer.object = gtl::weak_ptr<uobject>(player);
        heard.source_killer.position = {player->xform.c.x, player->xform.c.y, player->xform.c.z};
        heard.source_killer.time = now();
    }
    // The delayed state is used, so in the first second after a change sounds are still judged by
    // the mood before it.
    const ai::emental_state state = delayed_mental_state();
    // In danger an enemy's sound is brought into types 3 and 4: type 1 becomes 3, type 7 becomes
    // 4, and 3 and 4 stay.
    if (source && owner() && owner()->is_enemy(source) && state == ai::mental_danger)
        type = type <= 2 ? 3 : type >= 5 ? 4 : type;
    heard.type = type;
    heard.power = power;
    heard.motion_time = motion_time;
    // The three flags are not exclusive: mental_40 sets both alert and danger.
    heard.calm_state = state == ai::mental_free || state == ai::mental_20;
    heard.alert_state = state == ai::mental_alert || state == ai::mental_40;
    heard.danger_state = state == ai::mental_danger || state == ai::mental_40;
    hearing->on_sound(heard, 0, str_shared(), 0);
}

// ---- the memory job -----------------------------------------------------------------

bool base_brain_unit::free_state_allowed() const
{
    const alert_search* search = search_task();
    return !search || search->free_state_allowed();
}

// Notes how much time the next job has to cover and starts nothing; commit_update_mem() does that.
// A second call within the same millisecond has no time to add and is ignored.
void base_brain_unit::schedule_update_mem()
{
    const u32 time = now();
    const u32 step = last_mem_update == 0xFFFFFFFF ? engine.timing().delta_ms() : time - last_mem_update;
    if (step == 0)
        return;
    last_mem_update = time;
    mem_update_step = step;
}

// Takes up a job's result once: m_job_pending says a result is still owed, the in-flight count
// that the job has not finished yet.
void base_brain_unit::merge_memory_job()
{
    if (!m_job_pending || memory_job_in_flight())
        return;
    m_job_pending = false;
    ++mem_update_count;
    // What the job's sight newly saw brings the next heavy update forward.
    if (base_visual_memory_manager* sight = memory.visual(); sight && sight->take_new_events())
        uprise_priority_ai(0);
}

// turn_rate is written even when the answer is false.
bool base_brain_unit::faces_enemy(u32 game_time, float& turn_rate) const
{
    turn_rate = facing_turn_rate;
    return face_enemy != 0 && game_time >= face_enemy_start;
}

// Needs both the brain's enemy and one in the enemy memory. On null the two outputs are left
// unwritten, so the caller must test the result first.
uobject* base_brain_unit::held_enemy(_vec3<float>& last_known, bool& combat) const
{
    const base_enemy_memory_manager* enemies = memory.complete() ? memory.enemy() : nullptr;
    uobject* held = enemy.get();
    if (!enemies || !held || !enemies->enemy.get())
        return nullptr;
    last_known = enemy_pos;
    combat = no_combat_mode == 0;
    return held;
}

void base_brain_unit::on_body_deactivated()
{
    if (class scripted_task* task = scripted_task())
        task->cur_scr(nullptr);
    animation.clear_goal(1, 0);
    stop_turning();
    // A current action already named idle is renamed, so that the idle request below differs from
    // it.
    static const str_shared idle("idle"), reset("reset");
    if (current_action.name == idle)
        current_action.name = reset;
    target_action_request(idle, 1, 0);
}

void base_brain_unit::commit_update_mem()
{
    // Merging first clears a finished job; one still in flight stops the commit, so a brain has
    // one memory job at a time.
    merge_memory_job();
    if (mem_update_step == 0 || memory_job_in_flight() || !memory.complete())
        return;
    // The step, the pending mark and the count are set before the handover, because the job may
    // start, and lower the count, as soon as defer() has it. A refused handover takes the mark and
    // the count back.
    m_job_step = mem_update_step;
    mem_update_step = 0;
    m_job_pending = true;
    m_mem_jobs.fetch_add(1, std::memory_order_acq_rel);
    if (!perception_world::instance().defer(this)) {
        m_job_pending = false;
        m_mem_jobs.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void base_brain_unit::start_job()
{
    // The share is taken before the job can run, and update_mem_mt() gives it back at its end; a
    // job withdrawn from the queue has it given back by remove_update_mem_job().
    if (g_entities)
        g_entities->ser_share(1);
    // In serial mode the update is finished when this returns, on the calling thread.
    if (perception_world::instance().serial)
        update_mem_mt();
    else
        engine.pool().add(memory_job(*this));
}

void base_brain_unit::update_mem_mt()
{
    const u32 step = m_job_step;
    // Taken and zeroed, so that settle_memory_job() can tell a job that ran from one withdrawn
    // before it did: just the latter leaves a step to give back.
    m_job_step = 0;
    if (step != 0) {
        m_in_job = true;
        update_mem(step);
        m_in_job = false;
    }
    // The last touch of the brain: it may be destroyed once the count drops.
    m_mem_jobs.fetch_sub(1, std::memory_order_acq_rel);
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

void base_brain_unit::settle_memory_job()
{
    remove_update_mem_job();
    // A job withdrawn before it ran gives its step back to the next one.
    mem_update_step += m_job_step;
    m_job_step = 0;
}

// On return no job of this brain is waiting or running. It looks in turn at the deferred list, the
// queue and a running job. Calling it from inside the job itself would wait for its own end.
void base_brain_unit::remove_update_mem_job()
{
    if (!memory_job_in_flight())
        return;
    if (perception_world::instance().withdraw(this)) {
        // Never queued: nothing of it is merged, no share was taken.
        m_job_pending = false;
        m_mem_jobs.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    const u32 blanked = g_entities ? g_entities->remove_ser_task(memory_job(*this)) : engine.pool().blank(memory_job(*this));
    if (blanked) {
        // A withdrawn job did no update: nothing of it is merged.
        m_job_pending = false;
        m_mem_jobs.fetch_sub(blanked, std::memory_order_acq_rel);
        if (g_entities)
            g_entities->ser_jobs.fetch_sub(s32(blanked), std::memory_order_release);
    }
    // A job already running cannot be withdrawn, so this thread works on the pool's jobs until it
    // ends. The merge then takes up its result; after a withdrawal the pending mark is clear and
    // the merge does nothing.
    while (memory_job_in_flight())
        engine.pool().help();
    merge_memory_job();
}

#pragma once
// The player's movement rules, one frame at a time: the commands of
// `state_target` become the movement state, the state and the class speeds
// give a wanted velocity, acceleration and braking ease it, and after the
// capsule's move the jump, fall and landing phases advance. The stamina
// follows the state. cplayer::update_xform (cplayer_update.cpp) runs the
// steps in their order; each reads the player's fields and its class
// record (cplayer::static_params) and changes only what it names.
//
// Game thread: the thread that runs the level frame.

#include "core/math/vector.h"
#include "core/types.h"

class cplayer;
struct _matrix;

namespace player_movement {

// The frame values the steps hand each other (copied from the player at
// the start of a frame and back at its end).
struct frame_values {
    float movement_brake = 1.0f;
    float footstep_weight = 0;
    float jump_power = 1.0f;
    float jump_cooldown = 0;
    float landing_time = 0;
    float fall_time = 0;
    bool jump_latch = false;
    bool fell_without_jump = false;
};

// The link of the worn timer device: the survival kind's in survival
// mode, else the plain kind's.
u32 worn_timer_link();

// The level's player (or any player without a level): the one whose
// commands move it.
bool is_local(const cplayer& p);

// The 7-bit summary of a state word that state listeners get: sprint, run,
// walk, jump, crouch, climb, forward (bits 0 to 6).
u32 movement_mask(u32 state);

// The capsule's environment (mov_control::mc_environment); 0 without one.
u32 environment(const cplayer& p);
bool in_air(const cplayer& p);

bool can_walk(const cplayer& p);
bool can_run(const cplayer& p);
bool can_sprint(const cplayer& p);
bool can_crouch(const cplayer& p);
bool can_jump(const cplayer& p, const frame_values& v);

// `walk_accel` with the console's speed scale and the gait's factors.
float movement_speed_base(const cplayer& p, bool running, bool back, bool crouch, bool ladder, bool sprint);
// The base speed times the script factor of the gait.
float movement_speed(const cplayer& p, bool running, bool back, bool crouch, bool ladder, bool sprint);

// The transform's rotation from the head's angles (pitch, yaw, roll),
// keeping its position and scale; with a root mover and no live parent
// the body's angles come from the transform instead. Nothing while dead.
void process_orient(cplayer& p, _matrix& xform);
// The commands into `state` (which enters as state_real).
void process_input(cplayer& p, u32& state, frame_values& v);
// An evade forces its direction bits; once it is finishing and the
// commands differ from them, it ends.
void process_evade(cplayer& p, u32& state);
// The wanted world velocity and the jump speed of this frame.
void process_state(cplayer& p, u32 frame_start, u32& state, _vec3<float>& velocity, float& jump_speed, float dt,
                   const _matrix& xform, frame_values& v);
// The yaw that carries a local velocity into the world, from the
// player's transform.
float world_yaw(const cplayer& p, const _matrix& xform);
// A velocity limited to the current gait's speed (the horizontal part).
void slow_mt_calc_velocity(const cplayer& p, _vec3<float>& velocity);
// Eases the current horizontal velocity toward the wanted one.
void simulate_accel_physic(cplayer& p, _vec3<float>& velocity, float dt);
// The jump, fall and landing phases after the move; `impact` is the
// collision hit's power.
void process_after_physics(cplayer& p, u32 frame_start, u32& state, bool landed, float fall_speed, float impact,
                           float dt, frame_values& v);
// The jump power comes back over time; at or below "jump_power_weak" the
// tired-for-jump sound plays (once: not while it still plays), and back at
// full power a playing one stops.
void update_jump_state(cplayer& p, float& jump_power, float dt);
// The camera tracks of a state change of the local player: the sprint's
// (started with its accrue speed, stopped with its fall-off), the
// ladder's when the climb ends, the crouch's.
void state_tracks(cplayer& p, u32 old_state, u32 new_state);
// The code the item in the hands hears for a state change (the first that
// fits): 0x800 the sprint bit changed, 15 a direction bit or the running
// gait, 0x40 a jump begun, 0x80 a fall begun, 0x100 a landing begun or
// the air phases ended; 0 for none.
u32 active_item_code(u32 old_state, u32 new_state);
// The sprint's camera track stops at once (a teleport).
void stop_sprint_track(cplayer& p);
// The stamina by the movement state and the tired-for-sprint flag.
void update_stamina(cplayer& p, float dt);

} // namespace player_movement

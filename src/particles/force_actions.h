#pragma once
// The thirteen actions that change the motion of existing particles once a
// tick: constant acceleration (gravity), softened inverse-square pulls
// toward or away from points and lines (orbit point, scatter, orbit line),
// particle-to-particle attraction (follow, gravitate), a random
// acceleration inside a region (jet), a funnel-shaped whirl (vortex),
// velocity damping in the emitter's frame (damping), speed clamping and
// easing (speed limit, target velocity) and the same two for the sprites'
// spin (rotation damping, target rotation velocity).
//
// Parameters are authored in the space of the list's transform (the
// emitter's, or a modifier's frame) and mapped to world space once per
// tick. The kernels change `vel`, `vel0`, `rot_vel` and `flags`; every
// change to `vel` goes to `vel0` too. None moves, makes or kills a
// particle. Every kind but gravity also runs while the physics simulates
// the particles.
//
// Each kind's authored values are a plain record whose keys, types and
// order the editing class lists (its `keys()`); load and save walk them.
// A transform with no inverse (a scale of 0 from data) leaves the
// particles of damping unchanged for that tick.
//
// Threads: editing objects on the loading thread; the kernels inside a
// tick, under the instance's lock. The jet draws from the shared `random`.

#include "particles/ep_action.h"
#include "particles/ep_domain.h"
#include "particles/p_vec.h"

namespace upapi {

struct execute_context;

// ---- running records ------------------------------------------------------------

// Bit of a header's `flags`: the parameters are taken in world space.
inline constexpr u8 fl_ignore_rotation = 2;

struct PADamping {
    PActionBase header;
    pVec damping;
    float vlow_sq, vhigh_sq;

    void Execute(execute_context& ctx) const;
};

struct PARotDamping {
    PActionBase header;
    pVec damping;  // z is used
    float vlow_sq, vhigh_sq;

    void Execute(execute_context& ctx) const;
};

struct PAFollow {
    PActionBase header;
    float magnitude, epsilon, max_radius;

    void Execute(execute_context& ctx) const;
};

struct PAGravitate : PAFollow {
    void Execute(execute_context& ctx) const;
};

struct PAGravity {
    PActionBase header;
    pVec dir;

    void Execute(execute_context& ctx) const;
};

struct PAJet {
    PActionBase header;
    u16 dom, acc;

    void Execute(execute_context& ctx) const;
};

struct PAOrbitLine {
    PActionBase header;
    pVec p, axis;
    float magnitude, epsilon, max_radius;

    void Execute(execute_context& ctx) const;
};

struct PAOrbitPoint {
    PActionBase header;
    pVec center;
    float magnitude, epsilon, max_radius;

    void Execute(execute_context& ctx) const;
};

struct PAScatter : PAOrbitPoint {
    void Execute(execute_context& ctx) const;
};

struct PASpeedLimit {
    PActionBase header;
    float min_speed, max_speed;

    void Execute(execute_context& ctx) const;
};

struct PATargetVelocity {
    PActionBase header;
    pVec vel;
    float scale;

    void Execute(execute_context& ctx) const;
};

struct PATargetRotVelocity {
    PActionBase header;
    pVec rvel;  // z is used
    float scale;

    void Execute(execute_context& ctx) const;
};

struct PAVortex {
    PActionBase header;
    pVec center, axis;
    float tightness_exponent, max_radius, in_speed, up_speed, around_speed;

    void Execute(execute_context& ctx) const;
};

static_assert(sizeof(PADamping) == 24 && sizeof(PARotDamping) == 24 && sizeof(PAFollow) == 16);
static_assert(sizeof(PAGravitate) == 16 && sizeof(PAGravity) == 16 && sizeof(PAJet) == 8);
static_assert(sizeof(PAOrbitLine) == 40 && sizeof(PAOrbitPoint) == 28 && sizeof(PAScatter) == 28);
static_assert(sizeof(PASpeedLimit) == 12 && sizeof(PATargetVelocity) == 20);
static_assert(sizeof(PATargetRotVelocity) == 20 && sizeof(PAVortex) == 48);

// The spin of `rot_vel` in radians per second, and back.
float decode_rot_vel(u16 stored);
u16 encode_rot_vel(float spin);

// ---- authored values ------------------------------------------------------------

struct damping_values {
    _vec3<float> damping = {0, 0, 0};
    float vlow = 0, vhigh = 100;
    bool ignore_rotation = false;
};

struct rot_damping_values {
    _vec3<float> damping = {0, 0, 0};
    float vlow = 0, vhigh = two_pi;
};

// Follow and gravitate.
struct pull_values {
    float magnitude = 1, epsilon = 0.1f, max_radius = 10;
};

struct gravity_values {
    _vec3<float> dir = {0, -1, 0};
    bool ignore_rotation = false;
};

struct orbit_line_values {
    _vec3<float> p = {0, 0, 0}, axis = {0, 1, 0};
    float magnitude = 1, epsilon = 0.1f, max_radius = 10;
    bool dbg_draw = false;
};

// Orbit point and scatter.
struct orbit_point_values {
    _vec3<float> center = {0, 0, 0};
    float magnitude = 1, epsilon = 0.1f, max_radius = 10;
    bool dbg_draw = false;
};

struct speed_limit_values {
    float min_speed = 0, max_speed = 1;
};

struct target_velocity_values {
    _vec3<float> vel = {0, 0, 0};
    float scale = 0;
    bool ignore_rotation = false;
};

struct target_rot_velocity_values {
    _vec3<float> rvel = {0, 0, 0};
    float scale = 0;
};

struct vortex_values {
    _vec3<float> center = {0, 0, 0}, axis = {0, 1, 0};
    float tightness_exponent = 1.8f, max_radius = 10, in_speed = 10, up_speed = 10, around_speed = 50;
    bool dbg_draw = false;
};

// One stored value of a kind: its key, its type and where it lies in the
// kind's values.
struct force_key {
    enum kind : u8 { fp32, vec3f, ang3f, boolean };

    const char* name;
    kind type;
    u16 offset;
};

struct force_keys {
    const force_key* keys;
    u32 count;
};

void load_force_keys(u_archive& in, force_keys keys, void* values);
void save_force_keys(u_archive& out, force_keys keys, const void* values);

// The stored keys of each kind's values, in stored order.
force_keys keys_of(const damping_values&);
force_keys keys_of(const rot_damping_values&);
force_keys keys_of(const pull_values&);
force_keys keys_of(const gravity_values&);
force_keys keys_of(const orbit_line_values&);
force_keys keys_of(const orbit_point_values&);
force_keys keys_of(const speed_limit_values&);
force_keys keys_of(const target_velocity_values&);
force_keys keys_of(const target_rot_velocity_values&);
force_keys keys_of(const vortex_values&);

// A running record from the values, after its header was written with the
// kind and runs_with_physx.
void fill(PADamping& out, const damping_values& in);
void fill(PARotDamping& out, const rot_damping_values& in);
void fill(PAFollow& out, const pull_values& in);
void fill(PAGravitate& out, const pull_values& in);
void fill(PAGravity& out, const gravity_values& in);
void fill(PAOrbitLine& out, const orbit_line_values& in);
void fill(PAOrbitPoint& out, const orbit_point_values& in);
void fill(PAScatter& out, const orbit_point_values& in);
void fill(PASpeedLimit& out, const speed_limit_values& in);
void fill(PATargetVelocity& out, const target_velocity_values& in);
void fill(PATargetRotVelocity& out, const target_rot_velocity_values& in);
void fill(PAVortex& out, const vortex_values& in);

// ---- editing classes ------------------------------------------------------------

// A kind of this family: its values, read and written by its keys, built
// into a record of `Record`.
template <class Values, class Record, action_type Kind>
class epa_force final : public ep_action {
public:
    epa_force() : ep_action(Kind) {}

    void build(void* start, void*& cursor) const override
    {
        (void)start;
        Record* record = static_cast<Record*>(cursor);
        *record = {};
        record->header = header_of(type);
        fill(*record, values);
        cursor = record + 1;
    }
    void load(u_archive& in) override
    {
        ep_action::load(in);
        load_force_keys(in, keys_of(values), &values);
    }
    void save(u_archive& out) const override { save_force_keys(out, keys_of(values), &values); }
    u32 mem_usage() const override { return sizeof(Record); }

    Values values;
};

using epa_damping = epa_force<damping_values, PADamping, at_damping>;
using epa_rot_damping = epa_force<rot_damping_values, PARotDamping, at_rot_damping>;
using epa_follow = epa_force<pull_values, PAFollow, at_follow>;
using epa_gravitate = epa_force<pull_values, PAGravitate, at_gravitate>;
using epa_gravity = epa_force<gravity_values, PAGravity, at_gravity>;
using epa_orbit_line = epa_force<orbit_line_values, PAOrbitLine, at_orbit_line>;
using epa_orbit_point = epa_force<orbit_point_values, PAOrbitPoint, at_orbit_point>;
using epa_scatter = epa_force<orbit_point_values, PAScatter, at_scatter>;
using epa_speed_limit = epa_force<speed_limit_values, PASpeedLimit, at_speed_limit>;
using epa_target_velocity = epa_force<target_velocity_values, PATargetVelocity, at_target_velocity>;
using epa_target_rot_velocity = epa_force<target_rot_velocity_values, PATargetRotVelocity, at_target_rot_velocity>;
using epa_vortex = epa_force<vortex_values, PAVortex, at_vortex>;

// The jet: an acceleration drawn from "acc" for every particle inside
// "dom", both read as sections of those names.
class epa_jet final : public ep_action {
public:
    epa_jet() : ep_action(at_jet) {}
    ~epa_jet() override;

    void build(void* start, void*& cursor) const override;
    void save(u_archive& out) const override;
    void load(u_archive& in) override;
    void e_render(const _matrix& transform, bool all) override;
    // A sphere as "dom", a point as "acc".
    void e_init_domains() override;
    bool valid() override { return dom && acc && dom->valid() && acc->valid(); }
    u32 mem_usage() const override;
    u32 last_domain_at() const override;

    ep_domain* dom = nullptr;
    ep_domain* acc = nullptr;
    bool dbg_draw = false;
};

} // namespace upapi

/*
 * Bends the limb chains of an animated pose toward goals on the ground, on attachments or relative
 * to other bones. try_init_rule turns a motion's rule into a weighted ik_rule; after init,
 * add_dependency gathers such rules per chain. update_targets then merges them into targets,
 * calculate_locks moves those onto probed ground or attachments, smooth_results eases them against
 * a cache, and solve_dependencies writes the new keys. The order matters because these stages hand
 * their results on through the targets. init empties the rule lists but not the targets, whose
 * captured locks, offsets and stamps carry over between updates.
 */
#include "animation/ik/ik_context.h"

#include <algorithm>
#include <cmath>

#include "animation/ik/ik_math_local.h"
#include "animation/motion/motions_value.h"
#include "animation/player/animated_control.h"
#include "animation/player/locator_motion.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_owner.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using object_math::cross;
using object_math::key_matrix;
using object_math::length3;
using object_math::product;

constexpr float negligible = 0.001f;
constexpr u32 release_window_ms = 500;
constexpr u32 lock_gap_ms = 99;
constexpr float inside = 1e-7f;

using namespace ik_math;

_vector lerp(const _vector& a, const _vector& b, float t)
{
    return add(a, mul(sub(b, a), t));
}

_vector unit(const _vector& v)
{
    // A zero vector stays zero, so the cross product of parallel rows gives a zero row and not
    // NaN.
    const float l = length3(v);
    return l > 0 ? mul(v, 1.0f / l) : _vector{0, 0, 0, 0};
}

constexpr auto point = position_of;

_matrix inverse(const _matrix& m)
{
    return uskeleton::matrix_of_43T(uskeleton::inverse_43T(uskeleton::from_matrix(m)));
}

_quat rotation_of_matrix(const _matrix& m)
{
    return quat_normalised(ik_impl::rotation_of(m));
}

_matrix frame(const _quat& q, const _vector& p)
{
    return key_matrix(quat_normalised(q), {p.x, p.y, p.z, 1});
}

_matrix rows_matrix(const _vector& x, const _vector& y, const _vector& z)
{
    return {{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0}, {0, 0, 0, 1}};
}

// The heading (yaw) of a rotation, as the Euler angles of its rows.
float heading_of(const _quat& q)
{
    _vector i, j, k;
    rotation_rows(q, i, j, k);
    float x = 0, y = 0, z = 0;
    _matrix::get_angles_xyz(x, y, z, i, j, k);
    return y;
}

bool full_factor(float factor)
{
    return std::fabs(factor - 1) < 1e-5f;
}

bool ground_type(u32 type)
{
    return type == uskeleton::ik_rule::type_ground_lock || type == uskeleton::ik_rule::type_ground ||
           type == uskeleton::ik_rule::type_ground_soft;
}

void reset_offsets(ik_target& t)
{
    t.offset_world_rotation = t.offset_rotation = quat_identity;
    t.offset_world_position = t.offset_position = {0, 0, 0, 0};
}

// The chain's matrices b2, b1, b0 and b0's parent from the holder (all
// bones in its mask, so a bone's rank is its index).
_matrix* chain_matrices(u16 end, uskeleton::motion_key* keys, u32 count, matrices_holder& holder,
                        matrices_holder::chain* out)
{
    return holder.calc_matrix(out, reinterpret_cast<u8*>(keys), sizeof(uskeleton::motion_key), count, end, end);
}

// A ray of the ground probe; true when something was hit.
struct ground_ray {
    _vec3<float> origin = {0, 0, 0};
    _vec3<float> dir = {0, 0, 0};
    uskeleton::ground_hit hit;
    bool found = false;

    bool inside_form() const { return found && hit.distance < inside; }
    u32 kind() const { return hit.kind; }
    _vector hit_point() const
    {
        return {origin.x + dir.x * hit.distance, origin.y + dir.y * hit.distance, origin.z + dir.z * hit.distance, 0};
    }
};

void cast(ground_ray& r, const _vector& origin, const _vector& dir, float range, uskeleton::ground_ray_cache& cache,
          const uskeleton::iskeleton_owner* owner)
{
    r.origin = {origin.x, origin.y, origin.z};
    r.dir = {dir.x, dir.y, dir.z};
    // With no probe installed nothing is found, so ground_lock fails and calculate_locks drops the
    // ground goals.
    r.found = uskeleton::g_ground_probe && uskeleton::g_ground_probe->cast(r.origin, r.dir, range, owner, cache, r.hit);
}

// A ground normal turned up and limited to about 45 degrees.
_vector ground_normal(const _vec3<float>& hit)
{
    _vector n = {hit.x, hit.y, hit.z, 0};
    if (n.y < 0)
        n = mul(n, -1);
    // The horizontal part is rescaled to length 0.7071 and y set to 0.707: {0.8, 0.6, 0} has
    // across 0.64, s about 0.884, and becomes about {0.707, 0.707, 0}. With no horizontal part s
    // is 0, which avoids the division.
    if (n.y < 0.707f) {
        const float across = n.x * n.x + n.z * n.z;
        const float s = across > 0 ? std::sqrt(0.5f / across) : 0.0f;
        n = {n.x * s, 0.707f, n.z * s, 0};
    }
    return n;
}

// One chain's solve of this update.
struct solve_record {
    // The goal starts as the animated end and is blended from there, while rotation and position
    // keep the animated end, to which a release returns.
    _quat goal_rotation = {0, 0, 0, 1};
    _vector goal_position = {0, 0, 0, 0};
    _quat rotation = {0, 0, 0, 1};
    _vector position = {0, 0, 0, 0};
    float weight = 0;
    s32 target = -1;
    bool valid = false;
};

// The decay of an unsolved chain's lock offsets.
void decay_offsets(ik_target& t)
{
    // Applied per failed solve and not scaled by time: a position offset of 1 becomes 0.8, then
    // 0.64 if nothing else changes it.
    t.offset_world_rotation = quat_wrot(t.offset_world_rotation, 0.8f);
    t.offset_rotation = quat_wrot(t.offset_rotation, 0.8f);
    t.offset_world_position = mul(t.offset_world_position, 0.8f);
    t.offset_position = mul(t.offset_position, 0.8f);
}

// The knee's direction: the chain's own turned by the root, or the bend of
// the animated pose; false for a straight chain without a knee direction.
bool pole_of(const uskeleton::ik_chain& chain, const _matrix& r, const _matrix& m, const _matrix& e, _vector& pole)
{
    const _vector& k = chain.knee_dir;
    if (k.x != 0 || k.y != 0 || k.z != 0) {
        pole = add(add(mul(r.i, k.x), mul(r.j, k.y)), mul(r.k, k.z));
        return true;
    }
    const _vector to_end = sub(point(e), point(r)), upper = sub(point(m), point(r));
    const float reach = length3(to_end), a = length3(upper), b = length3(sub(point(e), point(m)));
    // The first test catches a zero or NaN reach before the division by it. Two bones of length 1
    // count as straight beyond 1.9996, where the bend is too small to give a direction.
    if (!(reach > 0) || reach > (a + b) * 0.9998f)
        return false;
    // Points to the knee from the root-to-end line, at the upper bone's length along it. With
    // upper {0.6, 0.8, 0}, to_end {0, 1.6, 0} and a = 1 that is {0.6, -0.2, 0}, made unit length.
    pole = unit(sub(upper, mul(to_end, a / reach)));
    return true;
}

// Bends one chain to its record's goal and writes its three keys; false,
// the keys as animated, when it cannot be solved.
bool solve_chain(const uskeleton::ik_chain& chain, const solve_record& s, uskeleton::motion_key* keys, u32 count,
                 matrices_holder& holder, const _matrix& owner_matrix, uskeleton::iskeleton_owner* owner)
{
    matrices_holder::chain c;
    if (!chain_matrices(chain.b2, keys, count, holder, &c) || !c.matrix[2] || !c.key[2])
        return false;
    _matrix& e = *c.matrix[0];
    _matrix& m = *c.matrix[1];
    _matrix& r = *c.matrix[2];
    // Reported before solving, so the distance is that of the animated end from its goal, and a
    // chain that then fails has still made its report.
    if (owner) {
        owner->has_active_ik(1);
        owner->ik_ground_result_info(length3(sub(point(e), s.goal_position)), s.weight);
    }
    _vector pole;
    if (!pole_of(chain, r, m, e, pole) || !ik_impl::solve_ik(r, m, e, s.goal_position, point(m), pole))
        return false;
    const _vector at = e.c;
    rotation_rows(quat_normalised(s.goal_rotation), e.i, e.j, e.k);
    e.c = at;
    // Keys are relative to the parent, so all three matrices must be final here. A root without a
    // parent bone is taken relative to the owner's matrix.
    ik_impl::solve_bone(e, &m, *c.key[0]);
    ik_impl::solve_bone(m, &r, *c.key[1]);
    ik_impl::solve_bone(r, c.matrix[3] ? c.matrix[3] : &owner_matrix, *c.key[2]);
    return true;
}

} // namespace

namespace uskeleton {

iground_probe* g_ground_probe = nullptr;
bool (*g_network_client)() = nullptr;

// ---- rules --------------------------------------------------------------------------

namespace {

// a / b, or 1 (at once) for a phase of no length.
float phase_ratio(float a, float b)
{
    return b > 0 ? a / b : 1.0f;
}

float smoothed(float t)
{
    return std::clamp(-2 * t * t * t + 3 * t * t, 0.0f, 1.0f);
}

// The rule's phase points, those below its start one motion on, and the
// progress raised past the end when the rule wraps.
struct rule_phases {
    float s, p, q, e, x;
};

rule_phases phases_of(const motion_ik_rule& rule, float progress)
{
    // Start 0.8, peak 0.9, tail 0.1 and end 0.3 become 0.8, 0.9, 1.1 and 1.3, and a progress of
    // 0.2 becomes 1.2, halfway between tail and end. Without the shift it would compare as before
    // the start. Progress that is not finite counts as 0.
    rule_phases r{rule.start, rule.peak, rule.tail, rule.end, std::isfinite(progress) ? progress : 0.0f};
    for (float* point : {&r.p, &r.q, &r.e})
        if (*point < r.s)
            *point += 1;
    if (r.e > 1 && r.x < r.s)
        r.x += 1;
    return r;
}

bool ground_kind(u32 kind)
{
    return kind == ik_rule::type_ground_lock || kind == ik_rule::type_ground || kind == ik_rule::type_ground_soft;
}

bool owner_render_linked(const skeleton* instance)
{
    const iskeleton_owner* owner = instance ? owner_of(instance->owner) : nullptr;
    return owner && owner->render_linked();
}

} // namespace

float ik_weight(const motion_ik_rule& rule, const motion& m, float progress, u32& frame, float& fraction)
{
    const rule_phases r = phases_of(rule, progress);
    const u32 frames = (m.flags & motion::flag_looped) ? m.frames : std::max<u32>(m.frames > 0 ? m.frames - 1 : 0, 1);
    const auto frame_at = [&](float past) {
        // Frames count from the rule's tag. For a looped motion of 31 frames, tag 10 and 0.5 past
        // the start give 10 + 0.5 * 30 = 25. An unlooped one counts a frame less and gives 24.5,
        // split into frame 24 and fraction 0.5.
        const float f = float(rule.tag) + past * float(frames > 0 ? frames - 1 : 0);
        const float whole = std::isfinite(f) ? std::floor(std::fmax(f, 0.0f)) : 0.0f;
        // The cap is the largest float below 2^32; converting a larger one to u32 would be
        // undefined.
        frame = u32(std::fmin(whole, 4294967040.0f));
        fraction = std::isfinite(f) ? std::fmax(f, 0.0f) - whole : 0.0f;
    };
    if (r.x < r.s) {
        frame = rule.tag;
        fraction = 0;
        return 0;
    }
    // Rises from start to peak, holds 1 to the tail, then falls to the end. With points 0.2, 0.4,
    // 0.6 and 0.8, progress 0.3 and 0.7 both give 0.5.
    float t;
    if (r.x < r.p)
        t = phase_ratio(r.x - r.s, r.p - r.s);
    else if (r.x < r.q)
        t = 1;
    else if (r.x < r.e)
        t = 1 - phase_ratio(r.x - r.q, r.e - r.q);
    else {
        frame_at(r.e - r.s);
        return 0;
    }
    frame_at(r.x - r.s);
    return smoothed(t);
}

// Turns a motion's rule at `progress` into an ik_rule for one chain of this skeleton. False for an
// unknown kind, a rule without weight (long ground rules excepted), a chain name the skeleton
// lacks, a bone outside the mask or a goal that cannot be resolved. `out` may be partly filled on
// false, so its contents count only on true.
bool try_init_rule(const skeleton_value& definition, const skeleton* instance, const motion& m,
                   const motion_ik_rule& rule, const sbitarray<128>& mask, float progress, float local_time,
                   int in_range, int reversed, ik_rule& out, const char* name)
{
    if (rule.kind > ik_rule::type_ground_soft)
        return false;
    rule_phases r = phases_of(rule, progress);
    float weight = 0;
    if (r.x >= r.s) {
        float t = 0;
        if (r.x < r.p)
            t = phase_ratio(r.x - r.s, r.p - r.s);
        else if (r.x <= r.q + 0.001f)
            t = 1;
        else if (r.x <= r.e + 0.001f)
            t = 1 - phase_ratio(r.x - r.q, r.e - r.q);
        weight = smoothed(t);
    }
    if (r.x < r.s || weight <= 0.001f) {
        // A ground rule covering more than three quarters of the motion, such as 0.1 to 0.9, is
        // kept alive outside its phases, just before its end with weight 0.001. At factor 1 that
        // passes add_dependency's test but not, alone, the strict one before update_target.
        if (!ground_kind(rule.kind) || !(r.e - r.s > 0.75f))
            return false;
        r.x = r.e - 0.001f;
        progress = r.x;
        weight = 0.001f;
    }
    u32 chain = 0;
    while (chain < definition.ik_chains.size() && definition.ik_chains[chain].name != rule.chain)
        ++chain;
    if (chain >= definition.ik_chains.size())
        return false;
    const ik_chain& bones = definition.ik_chains[chain];
    for (u16 b : {bones.b0, bones.b1, bones.b2})
        if (b >= 128 || !mask.test(b))
            return false;
    out.chain = out.target = u16(chain);
    out.type = rule.kind;
    out.weight = weight;
    out.factor = 1;
    // No lock while the weight still rises; from the peak to the end the lock follows the weight.
    // Kind type_ground gets none at all.
    out.lock_weight = rule.kind != ik_rule::type_ground && r.x >= r.p && r.x < r.e ? weight : 0.0f;
    // 0 up to the tail, then rising toward 1 at the end. calculate_locks counts a foot as a ground
    // contact below 0.1.
    out.release_progress = r.x > r.q && r.x < r.e ? phase_ratio(r.x - r.q, r.e - r.q) : 0.0f;
    // 0 in the first two solver values selects the default; in the third it is a plain offset of
    // 0.
    out.ray_height = rule.solver[0] != 0 ? rule.solver[0] : 1.125f;
    out.radius = rule.solver[1] != 0 ? rule.solver[1] : 0.156f;
    out.height_offset = rule.solver[2];
    out.name = rule.second;
    const u32 k = rule.kind;
    if (k == 1 || k == 2 || k == 3 || k == 5 || k == 7 || k == 8) {
        if (!calc_ik_locator(definition, instance, m, rule, progress, local_time, in_range, reversed, out.goal_position,
                             out.goal_rotation, name))
            return false;
    }
    out.goal_rotation = quat_normalised(out.goal_rotation);
    return true;
}

bool calc_ik_locator(const skeleton_value& definition, const skeleton* instance, const motion& m,
                     const motion_ik_rule& rule, float progress, float local_time, int in_range, int reversed,
                     _vector& position, _quat& rotation, const char*)
{
    u32 frame = 0;
    float fraction = 0;
    const float weight = ik_weight(rule, m, progress, frame, fraction);
    if (ground_kind(rule.kind)) {
        if (owner_render_linked(instance))
            return false;
    } else if (weight < 1e-4f) {
        return false;
    }
    const nb_pair* entry = find_nb(definition.locator_index, rule.locator);
    // Index entries carry nb_flag over the attachment id.
    const u32 index = entry ? u32(u16(entry->id & ~nb_flag)) - definition.bones.size() : ~0u;
    // Locator ids follow the bone ids: with 60 bones, id 62 is locator 2. An id below 60 wraps to
    // a huge index, which the range test refuses.
    if (!entry || index >= definition.locators.size())
        return false;
    const locator_def& locator = definition.locators[index];
    rotation = locator.q;
    position = locator.t;
    // The definition's own transform stands unless the motion has a track for this locator: bit
    // 0x8000 of the id marks one and the low 15 bits pick it. The return value does not depend on
    // the blend's result.
    if (const nb_pair* track = find_nb(m.locators, rule.locator); track && (track->id & 0x8000))
        (void)locator_motion_blend_local(rotation, position, local_time, in_range, reversed, m, track->id & 0x7FFFu);
    return true;
}

} // namespace uskeleton

void ik_target::normal(const _vector& n)
{
    _vector x, y, z;
    rotation_rows(world_rotation, x, y, z);
    // n becomes the up row and the old x row supplies the heading. z must come first, from x cross
    // n, because the new x is then made perpendicular to both. n goes in as given, without being
    // normalised.
    const _vector new_z = unit(cross(x, n));
    const _vector new_x = unit(cross(n, new_z));
    world_rotation = rotation_of_matrix(rows_matrix(new_x, n, new_z));
}

// ---- context ------------------------------------------------------------------------

void ik_context::init(const uskeleton::skeleton_value& skeleton, u32 now, bool client)
{
    m_skeleton = &skeleton;
    // Chains past max_chains are left out, and add_dependency refuses rules for them.
    m_chain_count = std::min<u32>(skeleton.ik_chains.size(), max_chains);
    for (auto& list : m_rules)
        list.clear();
    m_now = now;
    m_client = client;
}

void ik_context::add_dependency(const uskeleton::ik_rule& rule)
{
    const float x = rule.factor * rule.weight;
    // Written as a negated >= so that a NaN weight is refused too.
    if (!(x >= negligible) || rule.chain >= m_chain_count)
        return;
    auto& list = m_rules[rule.chain];
    // A full rule replaces what the chain has gathered so far, so the order of adding matters;
    // rules added later still join it. A full release leaves the chain without rules.
    if (x > 0.999f && rule.type != uskeleton::ik_rule::type_release_kept) {
        list.clear();
        if (rule.type == uskeleton::ik_rule::type_release)
            return;
    }
    (void)list.push_back(rule);
}

void ik_context::add_dependencies(const u8* rules, u32 stride, u32 count)
{
    // The stride may be larger than an ik_rule, which must then sit at the start of each record; a
    // smaller one would make the rules overlap.
    if (!rules || stride < sizeof(uskeleton::ik_rule))
        return;
    for (u32 i = 0; i < count; ++i)
        add_dependency(*reinterpret_cast<const uskeleton::ik_rule*>(rules + i * stride));
}

// A release stamp starts a fade of a quarter of a second; the stamp of 0
// is none.
void ik_context::auto_ik_release()
{
    for (u32 i = 0; i < m_targets.size(); ++i) {
        ik_target& t = m_targets[i];
        const u32 since = m_now - t.release_stamp;
        if (!t.releasing && (t.release_stamp == 0 || since >= release_window_ms))
            continue;
        if (!t.releasing) {
            t.fade = 0;
            t.fade_time = t.release_stamp;
            t.releasing = true;
        }
        const float step = float(m_now - t.fade_time) / 1000.0f * 4.0f;
        if (since == 0) {
            t.fade = std::min(t.fade + step, 1.0f);
        } else if ((t.fade -= step) <= 0) {
            t.fade = 0;
            t.releasing = false;
        }
        if (t.fade > 0) {
            uskeleton::ik_rule rule;
            rule.chain = t.chain;
            rule.target = u16(i);
            rule.type = uskeleton::ik_rule::type_release;
            rule.weight = t.fade * t.fade * (3 - 2 * t.fade);
            rule.factor = 1;
            rule.lock_weight = since > 249 ? rule.weight : 0.0f;
            rule.release_progress = 0;
            add_dependency(rule);
        }
        t.fade_time = m_now;
    }
}

void ik_context::apply_rule(const uskeleton::ik_rule& rule)
{
    using rule_t = uskeleton::ik_rule;
    // Targets are kept per chain; an index past this many is damage.
    if (rule.target >= 256)
        return;
    while (m_targets.size() <= rule.target) {
        ik_target fresh;
        if (!m_targets.push_back(fresh))
            return;
    }
    ik_target& t = m_targets[rule.target];
    const float e = rule.weight * rule.factor;
    if (rule.type == rule_t::type_release || rule.type == rule_t::type_release_kept) {
        // A release limits the lock: weight 0.25 leaves at most 0.75 of it, and a release with a
        // lock weight of its own ends it at once. type_release also reduces the target's weight;
        // type_release_kept does not.
        t.lock_weight = rule.lock_weight > 0 ? 0.0f : std::min(t.lock_weight, 1 - rule.weight);
        if (rule.type == rule_t::type_release)
            t.weight *= 1 - e;
        return;
    }
    // Relative rules make no target; solve_dependencies takes them straight from the chain's list.
    if (!ground_type(rule.type) && !(rule.type == rule_t::type_attachment && rule.name.c_str()[0] != 0))
        return;
    t.chain = rule.chain;
    t.type = rule.type;
    t.name = rule.name;
    // A rule with factor 1, or one that finds the target without weight, sets the goal outright.
    // Others pull it toward theirs and add their weight, as 0.6 and then 0.3 make 0.9.
    if (full_factor(rule.factor) || t.weight <= 1e-7f) {
        t.rotation = rule.goal_rotation;
        t.position = rule.goal_position;
        t.ray_height = rule.ray_height;
        t.height_offset = rule.height_offset;
        t.radius = rule.radius;
        t.release_progress = rule.release_progress;
        t.lock_weight = rule.lock_weight * rule.factor;
        t.weight = e;
    } else {
        t.rotation = quat_nlerp(t.rotation, rule.goal_rotation, e);
        t.position = lerp(t.position, rule.goal_position, e);
        t.ray_height += rule.ray_height * e;
        t.height_offset += rule.height_offset * e;
        t.radius += rule.radius * e;
        t.release_progress += rule.release_progress * e;
        t.lock_weight += rule.lock_weight * rule.factor;
        t.weight += e;
    }
    // The height of a ground goal comes from the probe, so the vertical part of the last lock
    // offset is dropped.
    if (ground_type(rule.type))
        t.offset_world_position.y = 0;
    // Only type 3 rules lock, and only on the host or in a single game.
    if (rule.type != rule_t::type_ground_lock || m_client)
        t.lock_weight = 0;
}

void ik_context::update_targets(uskeleton::motion_key* keys, u32 count, matrices_holder& holder)
{
    // The values merged from rules start again here, while captured locks, offsets and stamps
    // stay.
    for (ik_target& t : m_targets) {
        t.weight = 0;
        t.lock_weight = 1;
        t.release_progress = 1;
        t.ray_height = t.height_offset = t.radius = 0;
        t.rotation = quat_identity;
        t.position = {0, 0, 0, 0};
    }
    auto_ik_release();
    for (u32 c = 0; c < m_chain_count; ++c) {
        auto& list = m_rules[c];
        // Largest weight x factor first; equal ones keep their order.
        for (u32 pass = 1; pass < list.size(); ++pass)
            for (u32 i = 0; i + pass < list.size(); ++i)
                if (list[i + 1].weight * list[i + 1].factor > list[i].weight * list[i].factor)
                    std::swap(list[i], list[i + 1]);
        for (const uskeleton::ik_rule& rule : list)
            apply_rule(rule);
    }
    // A target left out here keeps its old previous_time, so after a gap of more than 99 ms its
    // captured lock is forgotten.
    for (ik_target& t : m_targets)
        if (t.weight > negligible)
            update_target(t, keys, count, holder);
}

// Steps a to h of a target's update: its goal frame from the animated end
// bone, a held lock and its offsets, the reach test and the inner point.
void ik_context::update_target(ik_target& t, uskeleton::motion_key* keys, u32 count, matrices_holder& holder)
{
    matrices_holder::chain c;
    // The reach test needs the chain's root; without it a weight of 0 makes the later stages pass
    // the target by.
    if (t.chain >= m_chain_count || !chain_matrices(m_skeleton->ik_chains[t.chain].b2, keys, count, holder, &c) ||
        !c.matrix[2]) {
        t.weight = 0;
        return;
    }
    const _matrix e = *c.matrix[0];
    _matrix g = product(frame(t.rotation, t.position), e);
    if (t.type != uskeleton::ik_rule::type_attachment) {
        // Ground goals are levelled: up straight, heading kept. t.rotation is then worked back
        // from the levelled frame, so that frame(t.rotation, t.position) times e still gives g,
        // the relation solve_dependencies inverts.
        const _vector up = {0, 1, 0, 0};
        const _vector z = unit(cross(g.i, up));
        const _vector x = unit(cross(up, z));
        g = {x, up, z, g.c};
        t.rotation = rotation_of_matrix(product(g, inverse(e)));
    }
    t.lock_full = t.lock_weight >= 0.99f;
    if (m_now < t.previous_time || m_now - t.previous_time > lock_gap_ms) {
        t.captured = false;
        t.previous_lock_weight = 0;
    }
    t.previous_time = m_now;
    const _quat g_rotation = rotation_of_matrix(g);
    const _vector g_position = point(g);
    t.flat_rotation = g_rotation;
    t.flat_position = g_position;
    t.world_rotation = g_rotation;
    t.world_position = g_position;
    if (t.captured) {
        if (t.lock_full) {
            // Full lock: the captured place supplies x, z and heading, while height, pitch and
            // roll still follow the animated bone. The change of the rule's goal since the capture
            // goes on top; with an unchanged goal `held` equals w.
            _matrix w = product(frame(t.captured_rotation, t.captured_position), e);
            w.c.x = t.captured_world_position.x;
            w.c.z = t.captured_world_position.z;
            float ax = 0, ay = 0, az = 0;
            _matrix::get_angles_xyz(ax, ay, az, w.i, w.j, w.k);
            w.set_angles_xyz_preserve_pos_scale(ax, heading_of(t.captured_world_rotation), az);
            const _matrix held = product(product(frame(t.rotation, t.position),
                                                 inverse(frame(t.captured_rotation, t.captured_position))),
                                         w);
            t.world_rotation = rotation_of_matrix(held);
            t.world_position = point(held);
            // What the lock adds to the unlocked goal, kept so that a weaker lock can fade it: a
            // locked x of 2 against a goal at 2.1 gives -0.1.
            t.offset_world_rotation = quat_mul(t.world_rotation, quat_conj(g_rotation));
            t.offset_world_position = sub(t.world_position, g_position);
            t.offset_rotation = quat_identity;
            t.offset_position = {0, 0, 0, 0};
        } else if (t.lock_weight <= 0) {
            t.captured = false;
            reset_offsets(t);
        } else {
            // Scaling by the ratio to the last weight keeps the offset in step with the lock:
            // weights 1, 0.5, 0.25 leave 0.5 and then 0.25 of it. A rising weight leaves the
            // offset as it is.
            if (t.lock_weight < t.previous_lock_weight && t.previous_lock_weight > 0) {
                const float u = t.lock_weight / t.previous_lock_weight;
                t.offset_world_rotation = quat_wrot(t.offset_world_rotation, u);
                t.offset_rotation = quat_wrot(t.offset_rotation, u);
                t.offset_world_position = mul(t.offset_world_position, u);
                t.offset_position = mul(t.offset_position, u);
            }
            t.world_rotation = quat_normalised(quat_mul(g_rotation, t.offset_world_rotation));
            t.world_position = add(g_position, t.offset_world_position);
            t.rotation = quat_normalised(quat_mul(t.rotation, t.offset_rotation));
            t.position = add(t.position, t.offset_position);
            // The faded pose becomes the new capture, so a lock that turns full again holds this
            // place and does not jump back to the old one.
            t.captured_world_rotation = t.world_rotation;
            t.captured_world_position = t.world_position;
            t.captured_rotation = t.rotation;
            t.captured_position = t.position;
        }
    }
    t.previous_lock_weight = t.lock_weight;
    const _vector r = point(*c.matrix[2]), m = point(*c.matrix[1]), end = point(e);
    const float a = length3(sub(m, r)), b = length3(sub(end, m));
    if (t.captured) {
        const float d = length3(sub(add(end, t.offset_world_position), r));
        const float knee_limit = m_skeleton->ik_chains[t.chain].knee_lim;
        // The locked end is out of reach nearer than |a - b| or farther than about 1.05 times a +
        // b: two bones of 0.5 fail beyond 1.053.
        const bool unreachable = d < std::fabs(a - b) || a + b < 0.95f * d;
        // w is the cosine of half the turn, and q and -q are the same turn, hence fabs; 90 degrees
        // gives 0.414. auto_ik_release reads the stamp in a later update, as it has already run in
        // this one.
        if (t.lock_weight > 0.2f && (unreachable || 2 * std::fabs(t.offset_world_rotation.w) - 1 < knee_limit))
            t.release_stamp = m_now;
    }
    // Just outside the chain's nearest reach, toward the goal; ground_lock aims its second ray
    // from here. Bones of 0.5 and 0.4 give a point 0.101 from the root.
    t.inner_point = add(r, mul(unit(sub(t.world_position, r)), std::fabs(a - b) * 1.01f));
}

// ---- locks --------------------------------------------------------------------------

void ik_context::drop_lock(ik_target& t)
{
    // With weight 0, smoothing and solving skip the target, and no lock is captured from it this
    // update.
    t.world_rotation = t.flat_rotation;
    t.world_position = t.flat_position;
    reset_offsets(t);
    t.lock_weight = 0;
    t.weight = 0;
}

// Plants a ground goal; false when no ground is under it.
bool ik_context::ground_lock(ik_target& t, const _matrix& owner_matrix, uskeleton::iskeleton_owner* owner)
{
    const _vector u = {owner_matrix.j.x, owner_matrix.j.y, owner_matrix.j.z, 0};
    const _vector o = point(owner_matrix);
    const _vector p = sub(t.world_position, o);
    const float h = t.ray_height;
    // With an upright owner this puts the goal at the owner's height: goal {3, 2, 1}, owner {0, 5,
    // 0} and a height offset of 0.1 give x = {3, 5.1, 1}.
    const _vector along_up = {u.x * p.x * u.x, u.y * p.y * u.y, u.z * p.z * u.z, 0};
    const _vector x = add(add(sub(p, along_up), o), mul(u, t.height_offset));
    ground_ray rays[3];
    u32 last = 0;
    // First down through the point, from h above to h below. If that ray began inside a form, the
    // second comes from the inner point's side, and if that did too, the third comes up from
    // below. The last ray cast decides alone, even when it finds nothing.
    cast(rays[0], add(x, mul(u, h)), mul(u, -1), 2 * h, m_ray_cache, owner);
    if (rays[0].inside_form()) {
        const _vector dir = unit(sub(x, t.inner_point));
        last = 1;
        cast(rays[1], sub(x, mul(dir, h)), dir, h, m_ray_cache, owner);
        if (rays[1].inside_form()) {
            const _vector from = {rays[1].origin.x, rays[1].origin.y, rays[1].origin.z, 0};
            last = 2;
            cast(rays[2], sub(add(from, mul(dir, rays[1].hit.distance)), mul(u, h)), u, h, m_ray_cache, owner);
        }
    }
    const ground_ray& r = rays[last];
    if (!r.found)
        return false;
    if (r.inside_form()) {
        // Still inside a form: a static mesh is accepted, with the foot put at the ray's origin
        // and turned like the owner; another kind fails.
        if (r.kind() != uskeleton::ground_hit::kind_static_mesh)
            return false;
        t.world_position = {r.origin.x, r.origin.y, r.origin.z, 0};
        t.world_rotation = rotation_of_matrix(owner_matrix);
        return true;
    }
    if (r.kind() == uskeleton::ground_hit::kind_static_mesh) {
        t.world_position = r.hit_point();
        t.normal(ground_normal(r.hit.normal));
        return true;
    }
    // A dynamic body gives the place but not the slope, so the foot stays level on it.
    if (r.kind() == uskeleton::ground_hit::kind_dynamic) {
        t.world_position = r.hit_point();
        t.normal({0, 1, 0, 0});
        return true;
    }
    return false;
}

void ik_context::calculate_locks(const _matrix& owner_matrix, uskeleton::iskeleton_owner* owner)
{
    const _vector o = point(owner_matrix);
    const bool hill = owner && owner->correct_hill_orientation();
    const _vector forward = unit({owner_matrix.k.x, 0, owner_matrix.k.z, 0});
    float lowest = 0, highest = 0;
    bool ground = false;
    float back_s = 0, front_s = 0;
    _vector back = {0, 0, 0, 0}, front = {0, 0, 0, 0};
    bool any_slope = false;
    for (ik_target& t : m_targets) {
        if (!(t.weight > negligible))
            continue;
        if (ground_type(t.type)) {
            const bool found = ground_lock(t, owner_matrix, owner);
            if (!found)
                drop_lock(t);
            // Feet already well into their release do not widen the contact range.
            if (found && t.release_progress < 0.1f) {
                lowest = ground ? std::min(lowest, t.world_position.y) : t.world_position.y;
                highest = ground ? std::max(highest, t.world_position.y) : t.world_position.y;
                ground = true;
            }
            if (hill) {
                // The rearmost and foremost ground goals span the slope; a dropped one takes part
                // at its unlocked place.
                const float s = dot(sub(t.world_position, o), forward);
                if (!any_slope || s < back_s)
                    back_s = s, back = t.world_position;
                if (!any_slope || s > front_s)
                    front_s = s, front = t.world_position;
                any_slope = true;
            }
        } else if (t.type == uskeleton::ik_rule::type_attachment) {
            _quat q = quat_identity;
            _vector p = {0, 0, 0, 0};
            // The attachment must lie within the rule's radius of the goal; if it is farther away,
            // or there is no owner to ask, the target is dropped.
            if (owner && owner->get_ik_attachment(q, p, t.name) &&
                length3(sub(p, t.world_position)) <= t.radius) {
                t.world_rotation = quat_normalised(q);
                t.world_position = {p.x, p.y, p.z, 0};
            } else {
                drop_lock(t);
            }
        }
    }
    if (!owner)
        return;
    if (ground)
        owner->ik_ground_contact_info(lowest, highest);
    const _vector side = {owner_matrix.i.x, owner_matrix.i.y, owner_matrix.i.z, 0};
    // A single foot is both front and back, so it gives no slope and level ground is reported.
    const bool slope = hill && any_slope && front_s != back_s;
    owner->ik_ground_orient_info(slope ? unit(cross(sub(front, back), side)) : _vector{0, 1, 0, 0});
}

// ---- smoothing ----------------------------------------------------------------------

void ik_context::smooth_results(ik_cache& cache)
{
    for (ik_cached_result& r : cache)
        r.used = false;
    // 0.1 at 33 ms, rising with the frame time to 1 at 330 ms.
    const float f = std::clamp(float(engine.timing().delta_ms()) / 33.0f, 0.0f, 10.0f) * 0.1f;
    for (ik_target& t : m_targets) {
        if (!(t.weight > negligible) || t.type == uskeleton::ik_rule::type_attachment)
            continue;
        while (cache.size() <= t.chain)
            if (!cache.push_back({}))
                return;
        ik_cached_result& r = cache[t.chain];
        // A chain marked for reset takes its goal unsmoothed, so that a foot put down anew does
        // not drift in from its old place.
        if (!r.reset) {
            if (t.type != uskeleton::ik_rule::type_ground)
                t.world_rotation = quat_nlerp(r.rotation, t.world_rotation, f);
            const float gap = std::fabs(t.world_position.y - r.position.y);
            // k is the share of the old height kept: a gap of 0.05 moves 10% toward the new height
            // per update, a gap of 0.2 moves 20%, a soft ground rule 50%. x and z are not
            // smoothed.
            const float k = t.type == uskeleton::ik_rule::type_ground_soft ? 0.5f : (gap <= 0.1f ? 0.9f : 0.8f);
            t.world_position.y = t.world_position.y * (1 - k) + r.position.y * k;
        } else {
            r.reset = false;
        }
        r.rotation = t.world_rotation;
        r.position = t.world_position;
        r.used = true;
    }
    for (ik_cached_result& r : cache)
        if (!r.used)
            r.reset = true;
}

// ---- solving ------------------------------------------------------------------------

void ik_context::solve_dependencies(uskeleton::motion_key* keys, u32 count, matrices_holder& holder,
                                    const _matrix& owner_matrix, uskeleton::iskeleton_owner* owner)
{
    solve_record records[max_chains];
    for (u32 c = 0; c < m_chain_count; ++c) {
        const _matrix* e = chain_matrices(m_skeleton->ik_chains[c].b2, keys, count, holder, nullptr);
        if (!e)
            continue;
        solve_record& s = records[c];
        s.valid = true;
        s.goal_rotation = s.rotation = rotation_of_matrix(*e);
        s.goal_position = s.position = point(*e);
        for (const uskeleton::ik_rule& rule : m_rules[c]) {
            const float x = rule.weight * rule.factor;
            if (rule.type == uskeleton::ik_rule::type_release) {
                s.goal_position = s.position;
                s.goal_rotation = quat_nlerp(s.goal_rotation, s.rotation, x);
            } else if (rule.type == uskeleton::ik_rule::type_relative) {
                const _matrix* reference =
                    rule.reference_bone < 0 ? &owner_matrix
                                            : chain_matrices(u16(rule.reference_bone), keys, count, holder, nullptr);
                if (!reference)
                    continue;
                const _matrix goal = product(frame(rule.goal_rotation, rule.goal_position), *reference);
                // Weights between 0 and 1 combine without passing 1: 0.5 and then 0.5 give 0.75.
                s.weight = s.weight * (1 - x) + x;
                s.goal_rotation = quat_nlerp(s.goal_rotation, rotation_of_matrix(goal), x);
                s.goal_position = lerp(s.goal_position, point(goal), x);
            }
        }
    }
    for (u32 i = 0; i < m_targets.size(); ++i) {
        ik_target& t = m_targets[i];
        if (!(t.weight > 0) || t.chain >= m_chain_count || !records[t.chain].valid)
            continue;
        solve_record& s = records[t.chain];
        s.weight = std::max(s.weight, t.weight);
        // The goal is frame(t) times the end bone, so putting the inverse in front gives where the
        // end bone must be for the goal to reach its world place.
        const _matrix end = product(inverse(frame(t.rotation, t.position)), frame(t.world_rotation, t.world_position));
        s.goal_position = lerp(s.goal_position, point(end), t.weight);
        s.goal_rotation = quat_nlerp(s.goal_rotation, rotation_of_matrix(end), t.weight);
        // The record knows its target, so an unsolved chain's lock decays.
        s.target = s32(i);
        // Captured after the ground probe and smoothing, so the lock holds the place the foot was
        // given in this update.
        if (t.lock_full && !t.captured) {
            t.captured = true;
            t.captured_world_rotation = t.world_rotation;
            t.captured_world_position = t.world_position;
            t.captured_rotation = t.rotation;
            t.captured_position = t.position;
        }
    }
    for (u32 c = 0; c < m_chain_count; ++c)
        if (records[c].valid && records[c].weight > negligible &&
            !solve_chain(m_skeleton->ik_chains[c], records[c], keys, count, holder, owner_matrix, owner) &&
            records[c].target >= 0)
            decay_offsets(m_targets[u32(records[c].target)]);
}

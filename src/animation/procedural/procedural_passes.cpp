// The driven and dynamic bone passes over a skeleton instance
// (procedural_bones.h says when they run and what they promise).

#include <algorithm>
#include <cmath>

#include "animation/ik/ik_solver.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motion_data.h"
#include "animation/procedural/procedural_bones.h"
#include "animation/procedural/procedural_local.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "core/math/quat_math.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace procedural {

dynamic_settings g_dynamic_settings;

namespace {

constexpr u32 variable_flags = 0;
// Each variable is tied to its setting by address. The dynamic pass takes the larger of setting
// and record value, so 0 leaves a positive record value as it is; add_Q_inertia is an exponent,
// not a bound.
uconsole::cmd_float s_inertia("inertia", variable_flags, &g_dynamic_settings.inertia, 0, 10000);
uconsole::cmd_float s_add_q_inertia("add_Q_inertia", variable_flags, &g_dynamic_settings.add_q_inertia, 0, 10000);
uconsole::cmd_float s_damping("damping", variable_flags, &g_dynamic_settings.damping, 0, 10000);
uconsole::cmd_float s_constr_x("constr_x", variable_flags, &g_dynamic_settings.constr_x, 0, 10000);
uconsole::cmd_float s_constr_y("constr_y", variable_flags, &g_dynamic_settings.constr_y, 0, 10000);
uconsole::cmd_float s_constr_z("constr_z", variable_flags, &g_dynamic_settings.constr_z, 0, 10000);

// The pass's mask and key room: an instance masks at most this many bones.
constexpr u32 max_bones = 128;
constexpr float degrees_per_radian = 180.0f / 3.1415927f;
constexpr float seconds_per_frame = 0.033333335f;
constexpr float largest_step = 0.1f;

const uskeleton::skeleton_value* definition_of(const cskeleton& skeleton)
{
    return skeleton.model ? skeleton.model->skeleton.get() : nullptr;
}

// ---- driven bones ------------------------------------------------------------------

// Twister names already looked up in this pass, sorted by handle.
class twister_cache {
public:
    twister_cache(const uskeleton::skeleton_value& definition, const uskeleton::model_value& model)
        : m_definition(definition), m_model(model)
    {
    }

    // Results are kept under the name as given, before substitution. A failed lookup is kept as
    // no_id too, so a missing twister shared by several records need not be searched for again.
    // Inserting at the lower bound keeps the list sorted for the next search.
    uskeleton::motion_id lookup(const str_shared& name)
    {
        uskeleton::nb_pair entry{name, uskeleton::no_id};
        const auto at = std::lower_bound(m_names.begin(), m_names.end(), entry, uskeleton::pred_sort_nb());
        if (at != m_names.end() && at->name == name)
            return at->id;
        entry.id = resolve(substituted(name));
        (void)m_names.insert(u32(at - m_names.begin()), entry);
        return entry.id;
    }

private:
    str_shared substituted(const str_shared& name) const
    {
        // One step, first match wins: with a to b and b to c in the list, a yields b.
        for (const auto& s : m_model.substitutions)
            if (s.first == name)
                return s.second;
        return name;
    }

    uskeleton::motion_id resolve(const str_shared& name) const
    {
        if (!m_definition.motions)
            return uskeleton::no_id;
        const uskeleton::motion_id id = m_definition.motions->find(name);
        return id != uskeleton::no_id ? id : m_definition.motion_id_ex(name, nullptr);
    }

    const uskeleton::skeleton_value& m_definition;
    const uskeleton::model_value& m_model;
    u_hvector<uskeleton::nb_pair, 10> m_names;
};

// The current model transform of an attachment point: a bone's own; a
// locator's or auxiliary bone's definition pose under its parent's.
bool calc_pose(u16 id, const cskeleton& skeleton, const uskeleton::skeleton_value& definition, matrix_43T& out)
{
    // Ids run on from the bones to the locators and then the auxiliary bones. With 50 bones, 4
    // locators and 2 auxiliary bones, id 52 is locator 2, id 55 is auxiliary bone 1, and id 56 is
    // nothing, so the call fails.
    if (id < skeleton.bone_count())
        return skeleton.attp_transform_nocalc(id, out);
    const u32 l = id - skeleton.bone_count();
    const uskeleton::bone_def_base* def = nullptr;
    if (l < definition.locators.size())
        def = &definition.locators[l];
    else if (l - definition.locators.size() < definition.aux_bones.size())
        def = &definition.aux_bones[l - definition.locators.size()];
    if (!def)
        return false;
    matrix_43T parent;
    if (def->parent_id == uskeleton::no_id || !skeleton.attp_transform_nocalc(def->parent_id, parent))
        return false;
    out = uskeleton::mul_43T(uskeleton::local_43T(quat_normalised(def->q), def->t), parent);
    return true;
}

// What the record measures of the driver against its reference point.
float measure(u32 component, const matrix_43T& driver, const matrix_43T& reference)
{
    // Angles are returned in degrees, so a record's limits are in degrees for them. An offset is
    // the difference along a model-space axis, not along the reference's own. Other components
    // measure 0, which still selects a time in the twister.
    if (component >= component_angle_x && component <= component_angle_z) {
        const _quat r = quat_mul(rotation_43T(driver), quat_conj(rotation_43T(reference)));
        _vec3<float> angles;
        r.get_euler(angles);
        const float a[3] = {angles.x, angles.y, angles.z};
        return a[component - component_angle_x] * degrees_per_radian;
    }
    if (component >= component_offset_x && component <= component_offset_z) {
        const u32 axis = component - component_offset_x;
        return driver.m[axis][3] - reference.m[axis][3];
    }
    return 0;
}

// The twister's local key of `bone` at `seconds` (not wrapped or held):
// false when the motion does not animate the bone.
bool twister_key(const uskeleton::motion& m, u32 bone, float seconds, uskeleton::bone_key& key)
{
    // Curves are stored for the animated bones alone, three to a bone, rotation first and
    // translation second. If the mask holds bones 0, 2 and 5, bone 5 has rank 2 and reads curves 6
    // and 7.
    const u32 rank = m.track_mask.index_of_one(bone);
    if (!m.data || rank == ~0u)
        return false;
    static constexpr float identity_rotation[4] = {0, 0, 0, 1};
    static constexpr float zero_vector[4] = {0, 0, 0, 0};
    uskeleton::curve(uskeleton::motion_data::curve_of(m.data, 3 * rank)).evaluate(seconds, identity_rotation, &key.q.x);
    uskeleton::curve(uskeleton::motion_data::curve_of(m.data, 3 * rank + 1)).evaluate(seconds, zero_vector, &key.t.x);
    key.q = quat_normalised(key.q);
    key.t.w = 0;
    return true;
}

// The twister time of a measured value: its place in [value_min,
// value_max] times the motion's length in frames, at 30 frames a second.
float twister_time(const driven_bone& record, float value, const uskeleton::motion& m)
{
    // A looped motion spans its full frame count, another one the steps between its frames. The
    // max comes before the subtraction so that 0 frames give 1 step and do not wrap. For 31
    // frames, not looped, and limits 0 to 90, a value of 45 gives 0.5 * 30 / 30 = 0.5 seconds.
    // Values outside the limits give times outside the motion.
    const float frames = (m.flags & uskeleton::motion::flag_looped) ? float(m.frames)
                                                                     : float(std::max<u32>(m.frames, 2) - 1);
    return (value - record.value_min) / (record.value_max - record.value_min) * frames * seconds_per_frame;
}

bool usable(const driven_bone& record, u32 bone_count)
{
    // Equal limits are refused because twister_time divides by their difference; value_max below
    // value_min is allowed and runs the twister backwards as the value grows. The cap of max_bones
    // matches the arrays of driven_keys.
    return record.bone_id < std::min(bone_count, max_bones) && record.driver_id != uskeleton::no_id &&
           record.driver_parent_id != uskeleton::no_id && record.value_max != record.value_min;
}

// The keys of the driven bones of one pass: a later key of a bone applies
// inside the earlier ones.
struct driven_keys {
    uskeleton::bone_key keys[max_bones];
    sbitarray<max_bones> marked;

    void add(u32 bone, const uskeleton::bone_key& key)
    {
        if (bone >= max_bones)
            return;
        if (!marked.test(bone)) {
            keys[bone] = key;
            marked.set(bone);
            return;
        }
        uskeleton::bone_key& a = keys[bone];
        // The new translation is turned by the rotation held so far, so it must be worked out
        // before a.q changes. With (1, 0, 0) held and no rotation, adding (0, 2, 0) gives (1, 2,
        // 0). The order of two records for one bone can therefore change the result.
        const _vector moved = turned_by(key.t, a.q);
        a.t = {a.t.x + moved.x, a.t.y + moved.y, a.t.z + moved.z, 0};
        a.q = quat_normalised(quat_mul(key.q, a.q));
    }
};

// ---- dynamic bones -----------------------------------------------------------------

float frame_step()
{
    // A long hitch counts as 0.1 seconds, so the springs fall behind instead of leaping; zero or
    // negative time becomes 0.
    const float dt = engine.timing().delta();
    return dt > largest_step ? largest_step : (dt > 0 ? dt : 0);
}

void reset_state(dynamic_bone::runtime_data& r, const _quat& q, const _vector& p)
{
    r.orientation = q;
    r.position = {p.x, p.y, p.z, 0};
    r.angular = quat_identity;
    r.linear = {0, 0, 0, 0};
}

// New entries start at rest in the bone's current pose.
void grow_states(cskeleton& skeleton, const uskeleton::skeleton_value& definition)
{
    // States match the definition's records by index, so a record whose bone is missing still gets
    // a default entry to hold its place. States already there are not touched, which lets a spring
    // carry on from frame to frame.
    auto& states = skeleton.dynamic_bone_states;
    while (states.size() < definition.dynamic_bones.size()) {
        const u16 bone = definition.dynamic_bones[states.size()].bone_id;
        dynamic_bone::runtime_data r;
        if (bone < skeleton.bone_count()) {
            const matrix_43T& m = skeleton.bones()[bone].model;
            reset_state(r, rotation_43T(m), uskeleton::translation_43T(m));
        }
        if (!states.push_back(r))
            return;
    }
}

// Keeps the position within the record's limits about the bone's rest
// offset, on the axes of the parent's current frame.
void limit_position(dynamic_bone::runtime_data& r, const dynamic_bone& record, const cskeleton& skeleton)
{
    const dynamic_settings& g = g_dynamic_settings;
    const float c[3] = {std::max(record.constraints.x, g.constr_x), std::max(record.constraints.y, g.constr_y),
                        std::max(record.constraints.z, g.constr_z)};
    if (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] <= 1e-7f)
        return;
    const uskeleton::bone_def& def = skeleton.bone_defs()[record.bone_id];
    matrix_43T parent;
    if (def.parent_id >= skeleton.bone_count() || !skeleton.attp_transform_nocalc(def.parent_id, parent))
        return;
    // Clamped in the parent's space and carried back. With a rest offset of 0.2 on x and a limit
    // of 0.05, an x of 0.4 becomes 0.25; an axis with limit 0 stays free. Just the position is
    // held: the velocity is left as it was.
    _vector l = uskeleton::point_43T(r.position, uskeleton::inverse_43T(parent));
    float* lc = &l.x;
    const float* rest = &def.t.x;
    for (u32 k = 0; k < 3; ++k)
        if (c[k] > 1e-7f)
            lc[k] = rest[k] + std::clamp(lc[k] - rest[k], -c[k], c[k]);
    r.position = uskeleton::point_43T(l, parent);
    r.position.w = 0;
}

// One spring step of a bone toward its animated pose (q_a, p_a).
void step_spring(dynamic_bone::runtime_data& r, const _quat& q_a, const _vector& p_a, float inertia, float damping,
                 float dt)
{
    // Inertia 60, damping 6 and a step of 1/30 second give o = 2 and d = 0.8, so a bone 0.1 short
    // of its pose and moving at 0.5 gets 0.1 * 2 + 0.5 * 0.8 = 0.6. The floor of 0 on d lets
    // strong damping stop the motion but not reverse it.
    const float o = std::clamp(inertia * dt, 0.0f, 10.0f);
    const float d = std::max(1.0f - damping * dt, 0.0f);
    const _quat e = quat_normalised(quat_mul(q_a, quat_conj(r.orientation)));
    const _quat s = quat_wrot(quat_wrot(e, o), g_dynamic_settings.add_q_inertia);
    r.angular = quat_normalised(quat_mul(quat_wrot(r.angular, d), s));
    r.linear = {(p_a.x - r.position.x) * o + r.linear.x * d, (p_a.y - r.position.y) * o + r.linear.y * d,
                (p_a.z - r.position.z) * o + r.linear.z * d, 0};
}

void apply_dynamic_bone(cskeleton& skeleton, const dynamic_bone& record, dynamic_bone::runtime_data& r, float dt)
{
    const matrix_43T& animated = skeleton.bones()[record.bone_id].model;
    const _quat q_a = rotation_43T(animated);
    const _vector p_a = uskeleton::translation_43T(animated);
    const float inertia = std::max(record.inertia, g_dynamic_settings.inertia);
    const float damping = std::max(record.damping, g_dynamic_settings.damping);
    // Without stiffness and damping the state just tracks the animation, so raising a console
    // variable later starts the spring from the current pose at rest.
    if (std::fabs(inertia) < 0.001f && std::fabs(damping) < 0.001f) {
        reset_state(r, q_a, p_a);
        return;
    }
    // The velocities of the previous frame move the state first.
    r.orientation = quat_normalised(quat_mul(quat_wrot(r.angular, dt), r.orientation));
    r.position = {r.position.x + r.linear.x * dt, r.position.y + r.linear.y * dt, r.position.z + r.linear.z * dt, 0};
    limit_position(r, record, skeleton);
    // Runs after the move, so the velocity worked out here shows in the pose one frame later.
    step_spring(r, q_a, p_a, inertia, damping, dt);
    r.orientation = quat_normalised(r.orientation);
    skeleton.bone_apply_global(record.bone_id, uskeleton::local_43T(r.orientation, r.position));
}

} // namespace

_quat rotation_43T(const matrix_43T& m)
{
    return quat_normalised(ik_impl::rotation_of(uskeleton::matrix_of_43T(m)));
}

int apply_driven_bones(cskeleton& skeleton)
{
    const uskeleton::skeleton_value* definition = definition_of(skeleton);
    if (!definition || definition->driven_bones.empty())
        return 0;
    twister_cache twisters(*definition, *skeleton.model);
    // Keys are gathered here and applied after the loop, so each record measures the pose from
    // before this pass, even if its driver is a driven bone itself.
    driven_keys pass;
    for (const driven_bone& record : definition->driven_bones) {
        if (!usable(record, skeleton.bone_count()))
            continue;
        const uskeleton::motion_id twister = twisters.lookup(record.twister);
        matrix_43T driver, reference;
        if (twister == uskeleton::no_id || !calc_pose(record.driver_id, skeleton, *definition, driver) ||
            !calc_pose(record.driver_parent_id, skeleton, *definition, reference))
            continue;
        const float value = measure(record.component, driver, reference);
        // May yield no motion; the record then adds no key in this pass.
        const uskeleton::motion* m =
            resident_motion(const_cast<uskeleton::skeleton_value&>(*definition), twister);
        uskeleton::bone_key key;
        if (m && twister_key(*m, record.bone_id, twister_time(record, value, *m), key))
            pass.add(record.bone_id, key);
    }
    // Rising ids matter: placing a bone's children at rest would undo a child's own key applied
    // earlier, so a driven child with a higher id than its parent keeps its key.
    for (u32 bone = 0; bone < max_bones; ++bone)
        if (pass.marked.test(bone)) {
            const uskeleton::bone_key& key = pass.keys[bone];
            skeleton.bone_apply(&skeleton.bone_defs()[bone], &skeleton.bones()[bone], key.q, key.t);
            skeleton.place_children_at_rest(u16(bone));
        }
    return 1;
}

int apply_dynamic_bones(cskeleton& skeleton)
{
    const uskeleton::skeleton_value* definition = definition_of(skeleton);
    if (!definition || definition->dynamic_bones.empty())
        return 0;
    const float dt = frame_step();
    grow_states(skeleton, *definition);
    // Growing stops short if a push fails, so records without a state are left out.
    const u32 count = std::min<u32>(definition->dynamic_bones.size(), skeleton.dynamic_bone_states.size());
    for (u32 i = 0; i < count; ++i) {
        const dynamic_bone& record = definition->dynamic_bones[i];
        if (record.bone_id < skeleton.bone_count())
            apply_dynamic_bone(skeleton, record, skeleton.dynamic_bone_states[i], dt);
    }
    return 1;
}

} // namespace procedural

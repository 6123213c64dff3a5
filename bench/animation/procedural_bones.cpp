// Procedural bones and limb IK.
//
// procedural_frame: 100 instances of a 16-bone body with 8 dynamic bones
// and 2 leg chains, one frame each: the bones from the bind pose with a
// swaying root, the dynamic pass, and the two chains solved toward goals
// 5 cm above their feet. "ratio" is the dynamic pass against the same
// spring with glm's trigonometric quaternion power (slerp from the
// identity) and slerp, both in the same iteration. Aim: 1.0 or better.
//
// ik_chains: ik_impl::solve_ik on 10,000 chains against a plain
// law-of-cosines two-bone solve in glm. Aim: a ratio of 1.2.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animation/ik/ik_solver.h"
#include "animation/procedural/procedural_bones.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "bench_skeleton.h"
#include "core/math/quat_math.h"
#include "engine_clock.h"
#include "core/math/object_math.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr u32 instances = 100;
// Ties several places together: the tail bones built in body_file, the check on the loaded
// definition, the size of each body's spring arrays and the peer's loop.
constexpr u32 dynamic_count = 8;
constexpr u32 chain_count = 10000;

// Root, two legs of three bones, a spine of one and a tail of eight
// dynamic bones: 16 bones.
vfx::skeleton_file body_file()
{
    vfx::skeleton_file file;
    file.crc = 0xB0D1;
    // The order here fixes the bone indices used elsewhere: 1 to 3 and 4 to 6 are the legs named
    // in ik_chains below, and the eight entries before the tail are why procedural_frame finds
    // dynamic bone i at 8 + i.
    file.bones = {{"root", "", {0, 0, 0, 1}, {0, 1, 0}},          {"l_thigh", "root", {0, 0, 0, 1}, {0.1f, 0, 0}},
                  {"l_calf", "l_thigh", {0, 0, 0, 1}, {0, -0.45f, 0.02f}}, {"l_foot", "l_calf", {0, 0, 0, 1}, {0, -0.45f, -0.02f}},
                  {"r_thigh", "root", {0, 0, 0, 1}, {-0.1f, 0, 0}}, {"r_calf", "r_thigh", {0, 0, 0, 1}, {0, -0.45f, 0.02f}},
                  {"r_foot", "r_calf", {0, 0, 0, 1}, {0, -0.45f, -0.02f}}, {"spine", "root", {0, 0, 0, 1}, {0, 0.3f, 0}}};
    std::string parent = "root";
    for (u32 i = 0; i < dynamic_count; ++i) {
        const std::string name = "tail" + std::to_string(i);
        file.bones.push_back({name, parent, {0, 0, 0, 1}, {0, 0, -0.1f}});
        procedural::dynamic_bone d;
        d.e_init(str_shared(name.c_str()));
        // Inertia, damping and the y constraint appear again as the literals 20, 4 and 0.05 in
        // glm_step. Change both places together, or the ratio compares two different springs.
        d.inertia = 20;
        d.damping = 4;
        d.constraints = {0, 0.05f, 0};
        file.dynamic_bones.push_back(d);
        // Each tail bone hangs from the one before it, so the dynamic bones form one chain and not
        // eight children of the root.
        parent = name;
    }
    file.ik_chains = {{"l_leg", 1, 2, 3, {0, 0, 1}, 0.1f}, {"r_leg", 4, 5, 6, {0, 0, 1}, 0.1f}};
    return file;
}

glm::quat gq(const _quat& q)
{
    // glm's constructor takes w first, while _quat lists it last.
    return glm::quat(q.w, q.x, q.y, q.z);
}

glm::vec3 gv(const _vector& v)
{
    return glm::vec3(v.x, v.y, v.z);
}

// The peer's state of one dynamic bone.
struct glm_spring {
    glm::quat orientation{1, 0, 0, 0};
    glm::vec3 position{0};
    glm::quat angular{1, 0, 0, 0};
    glm::vec3 linear{0};
};

// The source holds three rows of four with the translation in the last column. glm indexes by
// column first, so m.m[c][3] lands in out[3][c], and the bottom row stays 0, 0, 0, 1 from the
// identity.
glm::mat4 gm(const matrix_43T& m)
{
    glm::mat4 out(1);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            out[r][c] = m.m[c][r];
    return out;
}

// The same spring step as the dynamic pass, with slerp for every power:
// moved by the last velocities, held within 5 cm of the rest offset on the
// parent's y, new velocities, the bone's matrix.
glm::mat4 glm_step(glm_spring& s, const glm::quat& q_a, const glm::vec3& p_a, const glm::mat4& parent,
                   const glm::vec3& rest, float dt)
{
    const glm::quat identity(1, 0, 0, 0);
    // Slerp from the identity by dt is the angular velocity raised to the power dt, the turn made
    // in this step. It multiplies on the left, matching the side on which the error is taken
    // below.
    s.orientation = glm::normalize(glm::slerp(identity, s.angular, dt) * s.orientation);
    s.position += s.linear * dt;
    // The limit applies in the parent's space, so the position goes through the parent's inverse
    // and back. Only y is held; x and z swing freely.
    glm::vec4 local = glm::inverse(parent) * glm::vec4(s.position, 1);
    local.y = rest.y + glm::clamp(local.y - rest.y, -0.05f, 0.05f);
    s.position = glm::vec3(parent * local);
    // At dt = 0.016 the pull o is 0.32 and the kept share d is 0.936. The caps matter for long
    // steps: o stops at 10 from 0.5 s on, and d is 0 from 0.25 s on, so damping cannot reverse a
    // velocity.
    const float o = std::min(20 * dt, 10.0f), d = std::max(1 - 4 * dt, 0.0f);
    const glm::quat e = glm::normalize(q_a * glm::conjugate(s.orientation));
    // The two nested powers multiply: at 16 ms the angular velocity gains the error to the power
    // 0.32 * 0.1 = 0.032.
    const glm::quat a = glm::slerp(identity, glm::slerp(identity, e, o), 0.1f);
    s.angular = glm::normalize(glm::slerp(identity, s.angular, d) * a);
    s.linear = (p_a - s.position) * o + s.linear * d;
    glm::mat4 out = glm::mat4_cast(s.orientation);
    out[3] = glm::vec4(s.position, 1);
    return out;
}

struct body {
    std::unique_ptr<cskeleton> instance;
    std::vector<glm_spring> springs;
    std::vector<glm::mat4> matrices;
};

// Animated pose of frame `t`: the root swaying about z.
void pose(cskeleton& c, float t)
{
    const float a = 0.3f * std::sin(t);
    const uskeleton::bone_def* defs = c.bone_defs();
    // The root's quaternion takes half the sway angle, which stays within 0.3 rad. The loop below
    // starts at the second entry of the bone order, so it relies on bone 0 being the first.
    c.bone_apply(&defs[0], &c.bones()[0], {0, 0, std::sin(a / 2), std::cos(a / 2)}, defs[0].t);
    const u8* order = c.bone_order();
    for (u32 n = 1; n < c.bone_count(); ++n)
        c.bone_apply(&defs[order[n]], &c.bones()[order[n]], defs[order[n]].q, defs[order[n]].t);
}

// Solves on copies of the three bone matrices and writes them back only on success, so a chain
// that cannot be solved keeps its pose. The goal is a point (w = 1), the pole a direction (w = 0)
// along the thigh's k axis.
void solve_legs(cskeleton& c, const uskeleton::skeleton_value& definition)
{
    for (const uskeleton::ik_chain& chain : definition.ik_chains) {
        _matrix r = uskeleton::matrix_of_43T(c.bones()[chain.b0].model);
        _matrix m = uskeleton::matrix_of_43T(c.bones()[chain.b1].model);
        _matrix e = uskeleton::matrix_of_43T(c.bones()[chain.b2].model);
        const _vector goal = {e.c.x, e.c.y + 0.05f, e.c.z, 1};
        const _vector pole = {r.k.x, r.k.y, r.k.z, 0};
        if (ik_impl::solve_ik(r, m, e, goal, m.c, pole)) {
            c.bone_apply_global(chain.b0, uskeleton::from_matrix(r));
            c.bone_apply_global(chain.b1, uskeleton::from_matrix(m));
            c.bone_apply_global(chain.b2, uskeleton::from_matrix(e));
        }
    }
}

void procedural_frame(benchmark::State& state)
{
    bench::engine_clock clock;
    const vfx::skeleton_file file = body_file();
    gtl::intrusive_ptr<uskeleton::skeleton_value> definition = bench::skeleton_of(file, u32(file.bones.size()));
    // The peer's loop indexes bones and springs by dynamic_count without further checks, so a
    // definition with another count must stop here.
    if (!definition || definition->dynamic_bones.size() != dynamic_count) {
        state.SkipWithError("the bench skeleton did not load");
        return;
    }
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->skeleton = definition;
    std::vector<body> bodies(instances);
    for (body& b : bodies) {
        b.instance = std::make_unique<cskeleton>();
        b.instance->model = model;
        b.instance->construct();
        b.springs.resize(dynamic_count);
        b.matrices.resize(dynamic_count);
    }
    double ours = 0, theirs = 0;
    float t = 0;
    for (auto _ : state) {
        // The clock's 16 ms, the sway's 0.016 s and the dt given to glm_step describe the same
        // frame and must change together.
        clock.advance(16);
        t += 0.016f;
        double dynamic = 0, peer = 0;
        for (body& b : bodies) {
            pose(*b.instance, t);
            const auto a = clock_type::now();
            procedural::apply_dynamic_bones(*b.instance);
            const auto m = clock_type::now();
            for (u32 i = 0; i < dynamic_count; ++i) {
                const u32 bone = 8 + i;
                const matrix_43T& animated = b.instance->bones()[bone].model;
                const u16 parent = b.instance->bone_defs()[bone].parent_id;
                // The parent's matrix comes from the instance, not from the peer's own results;
                // b.matrices is output only and is never fed back into the springs.
                b.matrices[i] = glm_step(b.springs[i], gq(ik_impl::rotation_of(uskeleton::matrix_of_43T(animated))),
                                         gv(uskeleton::translation_43T(animated)),
                                         gm(b.instance->bones()[parent].model),
                                         gv(b.instance->bone_defs()[bone].t), 0.016f);
            }
            const auto z = clock_type::now();
            // The legs are solved after the last time stamp, so they count in the benchmark's
            // reported time but not in the ratio. The same holds for pose above.
            solve_legs(*b.instance, *definition);
            dynamic += std::chrono::duration<double>(m - a).count();
            peer += std::chrono::duration<double>(z - m).count();
            benchmark::DoNotOptimize(b.matrices.data());
        }
        ours += dynamic;
        theirs += peer;
    }
    // The sums cover every iteration of this run; below 1 the dynamic pass is the faster side.
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(procedural_frame)->Unit(benchmark::kMicrosecond);

// Shortest rotation from u to v, both of unit length. The unnormalised quaternion (1 + cos, cross)
// already has the half angle: x to y gives (1, 0, 0, 1), which normalises to 90 degrees about z.
glm::quat turn_between(const glm::vec3& u, const glm::vec3& v)
{
    const glm::vec3 axis = glm::cross(u, v);
    return glm::normalize(glm::quat(1 + glm::dot(u, v), axis.x, axis.y, axis.z));
}

// The peer: thigh and calf turned in the plane of the knee by the law of
// cosines, their rotations turned from the old bone directions.
bool glm_two_bone(glm::vec3 r, glm::vec3& m, glm::vec3& e, glm::quat& qr, glm::quat& qm, glm::vec3 goal,
                  glm::vec3 pole)
{
    // The old directions must be taken before m and e are overwritten, since the final rotations
    // are measured from them.
    const glm::vec3 old_upper = glm::normalize(m - r), old_lower = glm::normalize(e - m);
    const float a = glm::length(m - r), b = glm::length(e - m);
    glm::vec3 d = goal - r;
    float l = glm::length(d);
    // Written as negated comparisons so that NaN lengths are refused too. Both failure returns
    // come before m, e, qr or qm is changed.
    if (!(a > 0) || !(b > 0) || !(l > 0))
        return false;
    // Keeps the triangle from folding flat or stretching straight. For a goal out of reach, the
    // end is placed along the goal's direction at the clamped distance.
    l = glm::clamp(l, std::fabs(a - b) * 1.01f, (a + b) * 0.9998f);
    const glm::vec3 dir = glm::normalize(d);
    // For the first chain of ik_chains, a = b = 0.4504 and l = 0.8062, so the cosine is 0.895 and
    // the thigh leans about 26.5 degrees off the line to the goal.
    const float cos_a = glm::clamp((a * a + l * l - b * b) / (2 * a * l), -1.0f, 1.0f);
    const float angle = std::acos(cos_a);
    // The part of the pole at right angles to the goal's direction, which picks the side the knee
    // bends to. A pole parallel to that direction leaves nothing, and the solve fails.
    glm::vec3 side = pole - dir * glm::dot(pole, dir);
    if (glm::length(side) <= 0)
        return false;
    side = glm::normalize(side);
    m = r + (dir * std::cos(angle) + side * std::sin(angle)) * a;
    e = r + dir * l;
    qr = glm::normalize(turn_between(old_upper, glm::normalize(m - r)) * qr);
    qm = glm::normalize(turn_between(old_lower, glm::normalize(e - m)) * qm);
    return true;
}

void ik_chains(benchmark::State& state)
{
    struct chain {
        _matrix r, m, e;
        _vector goal;
    };
    std::vector<chain> chains(chain_count);
    for (u32 i = 0; i < chain_count; ++i) {
        // Runs from 0 to 0.96 and repeats after 97 chains, moving the knee's z from 0.02 to 0.116
        // and the goal's height from 0.2 to 0.296.
        const float s = 0.01f * float(i % 97);
        chain& c = chains[i];
        c.r = object_math::identity_matrix;
        c.r.c = {0, 1, 0, 1};
        c.m = c.r;
        c.m.c = {0, 0.55f, 0.02f + s * 0.1f, 1};
        c.e = c.r;
        c.e.c = {0, 0.1f, 0, 1};
        c.goal = {0.05f * s, 0.2f + 0.1f * s, 0.1f, 1};
    }
    std::vector<chain> work = chains;
    const _vector pole = {0, 0, 1, 0};
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // solve_ik changes the matrices in place, so each iteration starts again from the
        // untouched chains; otherwise later ones would solve legs already at their goals. The copy
        // is made before the first time stamp and stays out of the ratio.
        work = chains;
        u32 solved = 0, peer_solved = 0;
        const auto a = clock_type::now();
        for (chain& c : work)
            solved += ik_impl::solve_ik(c.r, c.m, c.e, c.goal, c.m.c, pole) ? 1 : 0;
        const auto b = clock_type::now();
        for (const chain& c : chains) {
            // The peer works on local copies, so chains stays intact for the next reset. These
            // conversions to glm count in the peer's time.
            glm::vec3 m = gv(c.m.c), e = gv(c.e.c);
            glm::quat qr(1, 0, 0, 0), qm(1, 0, 0, 0);
            peer_solved += glm_two_bone(gv(c.r.c), m, e, qr, qm, gv(c.goal), gv(pole)) ? 1 : 0;
            benchmark::DoNotOptimize(m);
            benchmark::DoNotOptimize(e);
            benchmark::DoNotOptimize(qr);
            benchmark::DoNotOptimize(qm);
        }
        const auto z = clock_type::now();
        benchmark::DoNotOptimize(work.data());
        // Using the counts and results keeps the optimiser from dropping either solve.
        benchmark::DoNotOptimize(solved);
        benchmark::DoNotOptimize(peer_solved);
        ours += std::chrono::duration<double>(b - a).count();
        theirs += std::chrono::duration<double>(z - b).count();
    }
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(ik_chains)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();

// Pose evaluation of the animation graph.
//
// anim_pose: a 64-bone skeleton; per evaluation a list of four sampled
// motions in a blend4 over the upper 32 bones, and over the lower 32 a
// lerp of two of them with an additive layer added between two IK locks
// (two leg chains), merged into one pose: linearised, simplified and run
// by calc_as_task. The peer does the same per-bone math in plain loops over
// glm (quaternions, mix, mat4 products for the chains) from the same
// sampled keys. Aim: a ratio of 1.3.
//
// anim_additive: as::additive on 64 keys against the same math in a glm
// loop. Aim: a ratio of 0.6.
//
// anim_filter_pose: the same skeleton posed by blocks: a bone filter gives
// the upper 32 bones one motion and the rest an IK blender's pose (a
// two-input blend of two motions under an additive layer, both leg chains
// locked), emitted by the blocks' calculate and evaluated by calc_as_task,
// against the same math in plain glm loops. Aim: a ratio of 1.3.
//
// "ratio" is our time over the peer's, both taken in the same iteration.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_pose_kernels.h"
#include "animation/graph/blenders/as_bone_filter.h"
#include "animation/graph/blenders/as_ik_blender.h"
#include "animation/ik/ik_solver.h"
#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "core/archive/archive_stream.h"
#include "core/fs/reader.h"
#include "core/math/quat_math.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"

namespace {

using clock_type = std::chrono::steady_clock;
using uskeleton::motion_key;

// Bones 0 to 31 are the upper half and 32 to 63 the lower. Masks, keys and parent lookups all
// index by this split, so it must match the order in which load lists the bones.
constexpr u32 bone_count = 64;
// Used twice: as the key count of the written motions and, over 30 per second, as the length at
// which the peer wraps its time. The two have to agree or the sides sample different moments.
constexpr u32 knots = 31;
constexpr u32 half = bone_count / 2;
// The last bone of each leg. A leg is this bone and the two before it, so 42-43-44 and 58-59-60,
// both inside the lower half.
constexpr u32 leg_ends[2] = {44, 60};

struct bench_skeleton {
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton;
    // Owned here as raw pointers and freed in the destructor, so pass the struct by reference.
    // Indices 0 to 3 are the plain motions and 4 the additive one; emit, the peer and the filter
    // bench rely on those positions.
    std::vector<uskeleton::motion*> motions;
    as::skeleton_tables tables;
    as::bone_mask all, upper, lower;
    uskeleton::ik_lock locks[2] = {{1, 1, 0}, {1, 0.5f, 1}};

    // Builds the skeleton and motions as file bytes in memory and reads them back through the
    // engine's own loaders. On false the object is only partly filled and must not be used, but
    // the destructor still frees whatever motions were already pushed.
    bool load()
    {
        vfx::skeleton_file file;
        // The motions below are written with this same value, so change both together.
        file.crc = 0xBE4C;
        file.bones = vfx::bone_chain(half);
        // The lower half hangs from bone 0 as a second chain.
        std::vector<vfx::skeleton_point> lower_bones = vfx::bone_chain(half);
        char name[16] = "b0";
        for (u32 i = 0; i < half; ++i) {
            // The buffer still holds the previous bone's name here, so the parent has to be taken
            // before snprintf overwrites it: l0 gets b0, l1 gets l0, and so on.
            lower_bones[i].parent = name;
            std::snprintf(name, sizeof name, "l%u", i);
            lower_bones[i].name = name;
            // Sine and cosine of the half angle, 0.05, which is a turn of 0.1 radians about x.
            lower_bones[i].q[0] = std::sin(0.05f);
            lower_bones[i].q[3] = std::cos(0.05f);
        }
        file.bones.insert(file.bones.end(), lower_bones.begin(), lower_bones.end());
        // The indices count from the start of the joined list, so this has to follow the insert
        // above. leg0 gets 42, 43, 44 and leg1 gets 58, 59, 60.
        for (u32 c = 0; c < 2; ++c)
            file.ik_chains.push_back({"leg" + std::to_string(c), u16(leg_ends[c] - 2), u16(leg_ends[c] - 1),
                                      u16(leg_ends[c]), {0, 0, 1}, 0.1f});
        const vfx::bytes data = vfx::skeleton_bytes(file);
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
        archive_ptr in = create_archive_stream(reader);
        skeleton = new uskeleton::skeleton_value;
        skeleton->name = "bench";
        // The exact count matters: the masks, the peer's arrays and the leg indices all assume 64
        // bones.
        if (!in || !skeleton->load(*in) || skeleton->bones.size() != bone_count)
            return false;
        for (u32 m = 0; m < 5; ++m) {
            // The fifth, additive, turns each bone a little.
            const bool additive = m == 4;
            const vfx::bytes bytes = vfx::motion_file_bytes(vfx::keyed_motion(
                0xBE4C, bone_count, knots, m * 17, additive ? 0.002f : 0.02f,
                u16(uskeleton::motion::flag_looped | (additive ? uskeleton::motion::flag_additive : 0))));
            vfs::reader_base motion_in(bytes.data(), s32(bytes.size()));
            uskeleton::motion* motion = uskeleton::motion::create(motion_in, "bench", nullptr, false);
            if (!motion)
                return false;
            motions.push_back(motion);
        }
        tables.build(*skeleton);
        for (u32 b = 0; b < bone_count; ++b) {
            // The conditional yields the member itself, not a copy, so set changes upper or lower
            // in place. The two share no bone and together equal all.
            all.set(b);
            (b < half ? upper : lower).set(b);
        }
        return true;
    }
    ~bench_skeleton()
    {
        for (uskeleton::motion*& m : motions)
            uskeleton::motion::destroy(m);
    }

    // The graph's list for motion time t.
    void emit(as::cmds_t& list, float t) const
    {
        // The benchmark hands in the same list every iteration, so the last frame's commands must
        // go first.
        list.clear();
        (void)list.push(as::ecommand::mask, as::command::of_mask(all));
        (void)list.push(as::ecommand::mask, as::command::of_mask(upper));
        // Order carries the meaning here. Four motions come before the blend4 that weighs them,
        // with weights summing to 1. Then the mask turns to the lower half, where motions 0 and 1
        // are blended 0.6 to 0.4. The locks are added before the additive layer is blended in and
        // solved after it, so they can hold the pose from before the layer. The merge comes last,
        // once both halves exist.
        for (u32 m = 0; m < 4; ++m)
            (void)as::create_motion(list, upper, motions[m], 0, t + 0.1f * float(m), true, false, false);
        (void)list.push(as::ecommand::blend4, as::command::of_weights(0.1f, 0.4f, 0.3f, 0.2f));
        (void)list.push(as::ecommand::mask, as::command::of_mask(lower));
        (void)as::create_motion(list, lower, motions[0], 0, t, true, false, false);
        (void)as::create_motion(list, lower, motions[1], 0, t + 0.1f, true, false, false);
        (void)as::blender::blend(lower, 0.6f, 1, 0, 0.4f, 1, 0, list);
        (void)as::create_motion(list, lower, motions[4], 0, t, true, true, false);
        (void)list.push(as::ecommand::ik_add_locks, as::command::of_locks(locks, 2, sizeof(locks[0])));
        (void)as::blender::blend(lower, 1.0f, 1, 0, 0.8f, 1, 1, list);
        (void)list.push(as::ecommand::ik_solve_locks, as::command::of_locks(locks, 2, sizeof(locks[0]), 1.0f));
        (void)list.push(as::ecommand::merge, as::command::of_mask(all));
    }
};

// ---- the peer ----------------------------------------------------------------------

glm::quat gq(const _quat& q)
{
    // glm's constructor takes w first, unlike the x, y, z, w order of the engine's type.
    return glm::quat(q.w, q.x, q.y, q.z);
}

struct gkey {
    glm::quat q;
    glm::vec4 t;
};

gkey gk(const uskeleton::bone_key& k)
{
    return {gq(k.q), glm::vec4(k.t.x, k.t.y, k.t.z, 0)};
}

gkey glerp(const gkey& a, const gkey& b, float w)
{
    // q and -q are the same rotation, so a negative dot flips b's sign and the blend takes the
    // short way. With w = 0.25 and a negative dot, a gets 0.75 and b gets -0.25. The translation
    // keeps the plain w.
    const float s = glm::dot(a.q, b.q) < 0 ? -w : w;
    return {glm::normalize(a.q * (1 - w) + b.q * s), glm::mix(a.t, b.t, w)};
}

// The weighted layer: a slerp from the identity, the base turned by it.
gkey gadd(const gkey& base, const gkey& layer, float w)
{
    // Slerping from the identity scales the layer's angle: a 20 degree turn at w = 0.8 becomes 16
    // degrees. The translation is scaled linearly by the same weight.
    const glm::quat part = glm::slerp(glm::quat(1, 0, 0, 0), layer.q, w);
    return {glm::normalize(base.q * part), base.t + layer.t * w};
}

glm::mat4 local_of(const gkey& k)
{
    glm::mat4 m = glm::transpose(glm::mat4_cast(k.q));
    m[3] = glm::vec4(k.t.x, k.t.y, k.t.z, 1);
    return m;
}

// The shortest turn from unit vector u to unit vector v.
glm::quat turn_between(const glm::vec3& u, const glm::vec3& v)
{
    // Needs unit vectors. One plus the cosine, with the cross product as axis, is a quaternion of
    // the half angle once normalised: x to y gives (1, 0, 0, 1), normalised to about (0.707, 0, 0,
    // 0.707), which is 90 degrees about z.
    const glm::vec3 axis = glm::cross(u, v);
    return glm::normalize(glm::quat(1 + glm::dot(u, v), axis.x, axis.y, axis.z));
}

// Model matrices of a chain end and its ancestors, from the root down.
glm::mat4 model_of(const std::vector<gkey>& keys, const u8* parents, u32 bone)
{
    u32 path[bone_count];
    u32 n = 0;
    // 255 marks a bone without a parent. The path is collected from the bone upwards and then read
    // backwards, so the root is applied first; bone_count entries are enough since no bone appears
    // twice on a path.
    for (u32 b = bone; b != 255; b = parents[b])
        path[n++] = b;
    glm::mat4 m(1.0f);
    while (n)
        m = local_of(keys[path[--n]]) * m;
    return m;
}

// keys is the resulting pose; base is the pose before the additive layer, from which solve takes
// its goals. Both persist between runs, so run has to rewrite every entry that solve reads.
struct flat_peer {
    uskeleton::bone_key sampled[5][128];
    std::vector<gkey> keys = std::vector<gkey>(bone_count);
    std::vector<gkey> base = std::vector<gkey>(bone_count);

    void run(const bench_skeleton& s, float t)
    {
        for (u32 m = 0; m < 5; ++m) {
            const float at = m < 4 ? t + 0.1f * float(m) : t;
            // Wraps the time into the motion's 31/30 seconds: 1.2 becomes about 0.167. The callers
            // time run as a whole, so this sampling counts towards the peer's time. The offsets
            // per motion are those of emit.
            uskeleton::calc_motion(sampled[m], std::fmod(at, float(knots) / 30.0f), *s.motions[m]);
        }
        for (u32 b = 0; b < half; ++b) {
            // Nested two-way blends that come out at blend4's weights. The outer step leaves 0.9
            // for motions 1 to 3; motion 3 gets 0.9 * 0.2/0.9 = 0.2, motion 2 gets 0.7 * 0.3/0.7 =
            // 0.3, motion 1 the remaining 0.4, and motion 0 gets 0.1. This is exact for
            // translations; rotations are normalised at each step.
            const gkey k = glerp(glerp(glerp(gk(sampled[1][b]), gk(sampled[2][b]), 0.3f / 0.7f), gk(sampled[3][b]),
                                       0.2f / 0.9f),
                                 gk(sampled[0][b]), 0.1f);
            keys[b] = k;
        }
        for (u32 b = half; b < bone_count; ++b) {
            // Kept apart from keys because the lock goals need the pose without the layer. The
            // weights 0.4 and 0.8 repeat those in emit.
            base[b] = glerp(gk(sampled[0][b]), gk(sampled[1][b]), 0.4f);
            keys[b] = gadd(base[b], gk(sampled[4][b]), 0.8f);
        }
        // The lower chain hangs from bone 0, so the walk up from a leg end leaves the lower half.
        // Without this copy the goals would be built on the previous run's bone 0.
        for (u32 b = 0; b < half; ++b)
            base[b] = keys[b];
        // Bone 60 descends from bone 44, so the first leg's new keys move the second. Solving 44
        // first lets the second leg start from the corrected pose; base is untouched, so neither
        // goal shifts.
        for (u32 end : leg_ends)
            solve(s, end);
    }

    // The filtered pose: the upper bones from motion 2 alone, the lower as
    // run gives them.
    void run_filtered(const bench_skeleton& s, float t)
    {
        // Has to come first: it fills sampled[2] and writes all the keys, so upper keys set
        // earlier would be lost.
        run(s, t);
        for (u32 b = 0; b < half; ++b)
            keys[b] = gk(sampled[2][b]);
    }

    // The lock: the end's position before the layer; the chain bent back
    // to it by the law of cosines, its keys written again.
    void solve(const bench_skeleton& s, u32 end)
    {
        const u8* parents = s.tables.parents;
        // The goal comes from base, while the matrices below come from keys, which already include
        // the layer. The difference between the two is what the lock undoes.
        const glm::vec3 goal = glm::vec3(model_of(base, parents, end)[3]);
        const u32 mid = parents[end], root = parents[mid];
        const glm::mat4 r = model_of(keys, parents, root);
        // Continues from r instead of walking the whole path again for the two lower joints.
        const glm::mat4 m = local_of(keys[mid]) * r;
        const glm::mat4 e = local_of(keys[end]) * m;
        const glm::vec3 a = glm::vec3(r[3]), k = glm::vec3(m[3]), f = glm::vec3(e[3]);
        const float h = glm::length(k - a), o = glm::length(f - k);
        glm::vec3 d = goal - a;
        // Keeps the reach just short of h + o, so a goal too far away leaves the chain slightly
        // bent instead of fully straight.
        const float len = std::min(glm::length(d), 0.9998f * (h + o));
        const glm::vec3 dir = glm::normalize(d);
        // The root's third axis with its part along dir removed, leaving the direction, at right
        // angles to dir, in which the knee bends.
        const glm::vec3 pole = glm::normalize(glm::vec3(r[2]) - dir * glm::dot(glm::vec3(r[2]), dir));
        // Distance along dir to the point below the knee. With h = 13, o = 15 and len = 14, x =
        // ((169 - 225) / 14 + 14) / 2 = 5, and the knee stands sqrt(169 - 25) = 12 off the line.
        // The knee is relative to a.
        const float x = ((h * h - o * o) / len + len) * 0.5f;
        // The max covers a goal closer than the bones can fold: h = 3, o = 1, len = 1 gives x =
        // 4.5, and h * h - x * x would be negative.
        const glm::vec3 knee = dir * x + pole * std::sqrt(std::max(h * h - x * x, 0.0f));
        const glm::quat turn_root = turn_between(glm::normalize(k - a), glm::normalize(knee));
        const glm::quat turn_mid = turn_between(glm::normalize(f - k), glm::normalize(dir * len - knee));
        keys[root].q = glm::normalize(keys[root].q * turn_root);
        keys[mid].q = glm::normalize(keys[mid].q * turn_mid);
    }
};

void anim_pose(benchmark::State& state)
{
    bench_skeleton s;
    if (!s.load()) {
        state.SkipWithError("the bench skeleton did not load");
        return;
    }
    as::cmds_t list;
    as::exec_params params;
    // Filled once, outside the timed part; only the command list changes from frame to frame.
    s.tables.fill(params, *s.skeleton);
    alignas(16) motion_key keys[128];
    u32 count = 0;
    params.out_keys = keys;
    params.out_count = &count;
    flat_peer peer;
    double ours = 0, theirs = 0;
    float t = 0;
    for (auto _ : state) {
        t += 0.016f;
        const auto a = clock_type::now();
        // Building the list is inside our timed span, so the ratio covers emit as well as
        // evaluation.
        s.emit(list, t);
        const bool done = as::calc_as_task(params, list);
        const auto b = clock_type::now();
        peer.run(s, t);
        const auto c = clock_type::now();
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(keys);
        benchmark::DoNotOptimize(peer.keys.data());
        ours += std::chrono::duration<double>(b - a).count();
        theirs += std::chrono::duration<double>(c - b).count();
        if (!done)
            state.SkipWithError("the pose did not evaluate");
    }
    // Falls back to 0 if no peer time was gathered, which avoids dividing by zero.
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(anim_pose)->Unit(benchmark::kMicrosecond);

void anim_additive(benchmark::State& state)
{
    std::vector<motion_key> base(bone_count), layer(bone_count), out(bone_count);
    std::vector<gkey> gbase(bone_count), glayer(bone_count), gout(bone_count);
    for (u32 i = 0; i < bone_count; ++i) {
        const float a = 0.1f * float(i);
        // The w component is derived from the sine so that the quaternion has unit length: where
        // sin(a) is 1, x is 0.5 and w is sqrt(0.75), about 0.866. The layer does the same about y
        // with 0.1.
        base[i] = {{std::sin(a) * 0.5f, 0, 0, std::sqrt(1 - std::sin(a) * std::sin(a) * 0.25f)}, {a, 1, 0, 0}, {}};
        layer[i] = {{0, std::sin(a) * 0.1f, 0, std::sqrt(1 - std::sin(a) * std::sin(a) * 0.01f)}, {0, a, 0, 0}, {}};
        gbase[i] = {gq(base[i].rotation), glm::vec4(a, 1, 0, 0)};
        glayer[i] = {gq(layer[i].rotation), glm::vec4(0, a, 0, 0)};
    }
    double ours = 0, theirs = 0;
    float w = 0.3f;
    for (auto _ : state) {
        // Steps the weight by 0.01 and returns to 0.3 once it has passed 0.9. It is set before the
        // clock starts and is the same for both sides.
        w = w > 0.9f ? 0.3f : w + 0.01f;
        const auto a = clock_type::now();
        // Sixteen passes, 1,024 keys in total, so that the two clock reads weigh less in the
        // measured time. The peer's loop must repeat as often.
        for (u32 r = 0; r < 16; ++r)
            as::additive(base.data(), 0, layer.data(), w, out.data(), bone_count);
        const auto b = clock_type::now();
        for (u32 r = 0; r < 16; ++r)
            for (u32 i = 0; i < bone_count; ++i)
                gout[i] = gadd(gbase[i], glayer[i], w);
        const auto c = clock_type::now();
        benchmark::DoNotOptimize(out.data());
        // gout is read nowhere else, so without this the compiler could drop the peer's work.
        benchmark::DoNotOptimize(gout.data());
        ours += std::chrono::duration<double>(b - a).count();
        theirs += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(anim_additive)->Unit(benchmark::kMicrosecond);

// A source block of the filter bench: one motion of the bench skeleton at
// the bench's current time, with a weight of its own.
class bench_source : public as::block_t<as::block_data> {
public:
    bench_source(const uskeleton::motion* m, bool additive, float w, const float& now)
        : m_motion(m), m_additive(additive), m_weight(w), m_now(now)
    {
    }
    // Creates the plain base record, as the block keeps no state between frames.
    // destroy_runtime_data must name the same type.
    void create_runtime_data(as::runtime_data*& rd, as::update_context& context) const override
    {
        (void)as::runtime_data::create<as::runtime_data>(rd, context);
    }
    void destroy_runtime_data(as::runtime_data*& rd, as::update_context& context) const override
    {
        as::runtime_data::delete_runtime_data<as::runtime_data>(rd, context);
    }
    bool pre_update(as::runtime_data*& rd, u32, u32&, u32, int*, as::pre_update_context&) override
    {
        return rd != nullptr;
    }
    // There is nothing to advance, since the time is read from m_now; the call only reports
    // whether the runtime data exists.
    bool update(as::runtime_data*& rd, u32, u32, as::update_context&, int*) override { return rd != nullptr; }
    bool calculate(const as::runtime_data*, const as::bone_mask& mask, const as::calc_context&,
                   as::calc_result& result) const override
    {
        // Only appends a command to the caller's list; the motion is sampled later, when
        // calc_as_task runs that list.
        return as::create_motion(*result.cmds, mask, m_motion, 0, m_now, true, m_additive, false);
    }
    bool additive(const as::runtime_data*, const as::calc_context&, int& out) const override
    {
        out = m_additive;
        return true;
    }
    bool progress(const as::runtime_data*, const as::calc_context&, float& out) const override
    {
        out = 0.5f;
        return true;
    }
    bool weight(const as::runtime_data*, const as::calc_context&, float& out) const override
    {
        out = m_weight;
        return true;
    }

private:
    // Not owned: bench_skeleton frees it, so the skeleton has to outlive the block.
    const uskeleton::motion* m_motion;
    bool m_additive;
    float m_weight;
    // A reference, so a block built once follows the benchmark's t as it advances. The variable
    // bound here must outlive the block; a temporary would dangle.
    const float& m_now;
};

void anim_filter_pose(benchmark::State& state)
{
    bench_skeleton s;
    if (!s.load()) {
        state.SkipWithError("the bench skeleton did not load");
        return;
    }
    float t = 0;
    // The weights 0.4 for run and 0.8 for layer are the ones the peer uses for its lerp and its
    // additive layer.
    bench_source walk(s.motions[0], false, 1.0f, t), run(s.motions[1], false, 0.4f, t),
        wave(s.motions[2], false, 1.0f, t), layer(s.motions[4], true, 0.8f, t);
    // The tree is wired from the leaves up: walk and run feed gait, gait and layer feed legs, and
    // legs and wave feed the filter. The links are addresses of locals, so these must all live
    // until filter.stop.
    as::double_blender_block gait;
    gait.weight_mode = 2;
    gait.first.block = &walk;
    gait.second.block = &run;
    as::IK_blender_block legs;
    legs.weight_mode = 2;
    legs.first.block = &gait;
    legs.second.block = &layer;
    // The numbers index the skeleton's chains in the order load added them, leg0 and then leg1.
    for (u16 chain = 0; chain < 2; ++chain) {
        as::IK_blender_block_data::ik_lock_ex lock;
        lock.chain = chain;
        (void)legs.ik_locks_ex.push_back(lock);
    }
    as::bone_filter filter;
    filter.first.block = &legs;
    filter.second.block = &wave;
    // The marked bones, 0 to 31, take the second input, wave; the others keep the pose from legs.
    // This is the split that run_filtered makes.
    for (u32 b = 0; b < half; ++b)
        filter.attachments.set(b);
    as::arena_state arena;
    as::update_context context(arena);
    context.skeleton_data = s.skeleton.get();
    as::runtime_data* rd = nullptr;
    // Creates the runtime data that calculate reads, so it has to precede the loop. No update is
    // called inside the loop: the pose changes only through t.
    filter.start(rd, 0, context, str_shared());
    const as::calc_context calc = as::calc_of(context);
    as::cmds_t list;
    as::exec_params params;
    s.tables.fill(params, *s.skeleton);
    alignas(16) motion_key keys[128];
    u32 count = 0;
    params.out_keys = keys;
    params.out_count = &count;
    flat_peer peer;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // The four sources hold a reference to t, so this line alone moves them to the new frame.
        t += 0.016f;
        const auto a = clock_type::now();
        list.clear();
        (void)list.push(as::ecommand::mask, as::command::of_mask(s.all));
        // Points the blocks at the list just cleared; they append their commands after the full
        // mask.
        as::calc_result result{&list, nullptr, nullptr};
        // The list is evaluated only if the blocks managed to build it.
        const bool done = filter.calculate(rd, s.all, calc, result) && as::calc_as_task(params, list);
        const auto b = clock_type::now();
        peer.run_filtered(s, t);
        const auto c = clock_type::now();
        benchmark::DoNotOptimize(keys);
        benchmark::DoNotOptimize(peer.keys.data());
        ours += std::chrono::duration<double>(b - a).count();
        theirs += std::chrono::duration<double>(c - b).count();
        if (!done)
            state.SkipWithError("the pose did not evaluate");
    }
    // Releases what start created, after the last calculate and while the context and its arena
    // still exist.
    filter.stop(rd, 0, context, 0);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(anim_filter_pose)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

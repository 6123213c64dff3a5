#include <utility>

#include "animation/player/animated_control.h"
#include "core/math/quat_math.h"

namespace {

using uskeleton::key_w;
using uskeleton::motion_key;

// The keys of a run are `stride` bytes apart (they may sit inside larger
// records).
key_w* key_in_run(key_w* keys, u32 stride, u32 i)
{
    return reinterpret_cast<key_w*>(reinterpret_cast<u8*>(keys) + std::size_t(i) * stride);
}

float quat_dot4(const _quat& a, const _quat& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// s x b + (1 - t) x a, normalised; s is t, or -t when the two lie on
// opposite hemispheres.
_quat blend_shorter(const _quat& a, const _quat& b, float t)
{
    const float s = quat_dot4(a, b) >= 0 ? t : -t;
    const float u = 1 - t;
    return quat_normalised({s * b.x + u * a.x, s * b.y + u * a.y, s * b.z + u * a.z, s * b.w + u * a.w});
}

_vector move_toward(const _vector& a, const _vector& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w};
}

// The running blend: its key and the sum of the weights blended so far.
struct running_blend {
    motion_key& out;
    float sum = 0;
    u32 blended = 0;

    // The first two keys, in this order: the second's share is its weight
    // over the two weights; nothing is negated in place.
    void start(const key_w& a, const key_w& b)
    {
        sum = a.weight + b.weight;
        blended = 2;
        // Two weightless keys count equally.
        const float t = sum > 0 ? b.weight / sum : 0.5f;
        out.rotation = blend_shorter(a.key.rotation, b.key.rotation, t);
        out.position = move_toward(a.key.position, b.key.position, t);
    }
    void start(const key_w& a)
    {
        out = a.key;
        sum = a.weight;
        blended = 1;
    }
    void add(key_w& k)
    {
        sum += k.weight;
        ++blended;
        // While every weight so far is 0, the keys count equally.
        const float t = sum > 0 ? k.weight / sum : 1.0f / float(blended);
        _quat& q = k.key.rotation;
        const _quat& r = out.rotation;
        const float apart = (r.x - q.x) * (r.x - q.x) + (r.y - q.y) * (r.y - q.y) + (r.z - q.z) * (r.z - q.z) +
                            (r.w - q.w) * (r.w - q.w);
        const float near = (r.x + q.x) * (r.x + q.x) + (r.y + q.y) * (r.y + q.y) + (r.z + q.z) * (r.z + q.z) +
                           (r.w + q.w) * (r.w + q.w);
        if (apart > near)
            q = {-q.x, -q.y, -q.z, -q.w};
        out.rotation = blend_shorter(r, q, t);
        out.position = move_toward(out.position, k.key.position, t);
    }
};

// Blends the keys in the order given: the first two as a pair, the rest
// one by one.
void blend_ordered(key_w* const* order, u32 count, motion_key& out)
{
    running_blend blend{out};
    blend.start(*order[0], *order[1]);
    for (u32 i = 2; i < count; ++i)
        blend.add(*order[i]);
}

// Three or four keys: sorted by weight, heaviest first, the later of equal
// weights first (what the compare-and-select network gives: a key moves
// ahead of an earlier one of equal weight).
template <u32 N>
void accumulate_network(key_w* keys, u32 stride, motion_key& out)
{
    key_w* order[N];
    for (u32 i = 0; i < N; ++i)
        order[i] = key_in_run(keys, stride, i);
    for (u32 i = 1; i < N; ++i)
        for (u32 j = i; j > 0 && order[j]->weight >= order[j - 1]->weight; --j)
            std::swap(order[j], order[j - 1]);
    blend_ordered(order, N, out);
}

// Five to eight keys: for each place, the heaviest of the keys left is
// exchanged into it, the scan keeping the last of equal candidates.
template <u32 N>
void accumulate_selection(key_w* keys, u32 stride, motion_key& out)
{
    key_w* order[N];
    for (u32 i = 0; i < N; ++i)
        order[i] = key_in_run(keys, stride, i);
    for (u32 i = 0; i + 1 < N; ++i) {
        u32 best = i;
        for (u32 j = i + 1; j < N; ++j)
            if (order[j]->weight >= order[best]->weight)
                best = j;
        std::swap(order[i], order[best]);
    }
    blend_ordered(order, N, out);
}

} // namespace

void scripted_control::bone_accumulate(key_w* keys, u32 stride, u32 count, motion_key& out)
{
    switch (count) {
    case 1: out = keys->key; return;
    case 2: {
        const key_w& a = *keys;
        const key_w& b = *key_in_run(keys, stride, 1);
        if (a.weight + b.weight < 0.001f) {
            out = b.key;
            return;
        }
        const float t = b.weight / (a.weight + b.weight);
        out.rotation = blend_shorter(a.key.rotation, b.key.rotation, t);
        out.position = move_toward(a.key.position, b.key.position, t);
        return;
    }
    case 3: bone_accumulate3(keys, stride, count, out); return;
    case 4: bone_accumulate4(keys, stride, count, out); return;
    case 5: bone_accumulate5(keys, stride, count, out); return;
    case 6: bone_accumulate6(keys, stride, count, out); return;
    case 7: bone_accumulate7(keys, stride, count, out); return;
    case 8: bone_accumulate8(keys, stride, count, out); return;
    default: bone_accumulate_slow(keys, stride, count, out); return;
    }
}

void scripted_control::bone_accumulate3(key_w* keys, u32 stride, u32, motion_key& out)
{
    accumulate_network<3>(keys, stride, out);
}

void scripted_control::bone_accumulate4(key_w* keys, u32 stride, u32, motion_key& out)
{
    accumulate_network<4>(keys, stride, out);
}

void scripted_control::bone_accumulate5(key_w* keys, u32 stride, u32, motion_key& out)
{
    accumulate_selection<5>(keys, stride, out);
}

void scripted_control::bone_accumulate6(key_w* keys, u32 stride, u32, motion_key& out)
{
    accumulate_selection<6>(keys, stride, out);
}

void scripted_control::bone_accumulate7(key_w* keys, u32 stride, u32, motion_key& out)
{
    accumulate_selection<7>(keys, stride, out);
}

void scripted_control::bone_accumulate8(key_w* keys, u32 stride, u32, motion_key& out)
{
    accumulate_selection<8>(keys, stride, out);
}

void scripted_control::bone_accumulate_slow(key_w* keys, u32 stride, u32 count, motion_key& out)
{
    // Nothing to start from: the identity.
    if (count == 0) {
        out.rotation = quat_identity;
        out.position = {0, 0, 0, 0};
        return;
    }
    constexpr u32 most = 32;
    const u32 n = count < most ? count : most;
    key_w* order[most] = {};
    for (u32 i = 0; i < n; ++i)
        order[i] = key_in_run(keys, stride, i);
    for (u32 i = 0; i < n; ++i)
        for (u32 j = i + 1; j < n; ++j)
            if (order[i]->weight < order[j]->weight)
                std::swap(order[i], order[j]);
    running_blend blend{out};
    blend.start(*order[0]);
    for (u32 i = 1; i < n; ++i)
        blend.add(*order[i]);
}

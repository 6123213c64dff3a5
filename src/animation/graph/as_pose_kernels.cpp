/*
 * Samples motions into arrays of bone keys and merges, blends and adds such arrays. An array is
 * packed: it holds one key per bone of its mask, in rising bone order, with no gaps. The blends
 * never look at a mask; they pair keys by index, so their inputs must cover the same bones. Some
 * of them also write to their inputs, by flipping rotation signs or scaling, so an input may
 * differ after the call. The SSE path uses aligned loads and stores, which need the keys' members
 * on 16-byte boundaries.
 */
#include "animation/graph/as_key_math_local.h"
#include "animation/graph/as_pose_kernels.h"

#include <xmmintrin.h>

#include "animation/motion/motion_data.h"
#include "core/math/quat_math.h"

namespace as {

using namespace key_math;

namespace {

constexpr float identity_rotation[4] = {0, 0, 0, 1};
constexpr float zero_vector[4] = {0, 0, 0, 0};

const key identity_key{};

// Keys a and b mixed by t: rotations along the short arc, T and S linearly.
key mix(const key& a, const key& b, float t)
{
    return {quat_nlerp(a.rotation, b.rotation, t), lerp4(a.position, b.position, t), lerp4(a.extra, b.extra, t)};
}

// The rotation of `q` negated when that brings it nearer to `to`.
void align(_quat& q, const _quat& to)
{
    // A quaternion and its negative are the same rotation, so the flip changes no pose, only the
    // way a blend travels. It is made in the input array itself.
    if (quat_dot(q, to) < 0.0f)
        q = {-q.x, -q.y, -q.z, -q.w};
}

// w0 / (w0 + w1 ...), 0 when the sum is not positive: a zero sum keeps the
// inputs before.
float share(float part, float sum)
{
    // Without the test, weights that are all zero would give 0 / 0 and spread NaN through the
    // keys.
    return sum > 0.0f ? part / sum : 0.0f;
}

// ---- additive, four keys at once ----

struct quat4 {
    // One component of four rotations per register: x holds the x of keys 0 to 3.
    __m128 x, y, z, w;
};

quat4 load_rotations(const key* k)
{
    quat4 q{_mm_load_ps(&k[0].rotation.x), _mm_load_ps(&k[1].rotation.x), _mm_load_ps(&k[2].rotation.x),
            _mm_load_ps(&k[3].rotation.x)};
    _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
    return q;
}

void store_rotations(key* k, quat4 q)
{
    // The transpose works in place on the by-value copy. Afterwards q.x no longer holds four x
    // values but the whole rotation of key 0, q.y that of key 1, and so on.
    _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
    _mm_store_ps(&k[0].rotation.x, q.x);
    _mm_store_ps(&k[1].rotation.x, q.y);
    _mm_store_ps(&k[2].rotation.x, q.z);
    _mm_store_ps(&k[3].rotation.x, q.w);
}

// quat_wrot of four rotations by one weight, its series' factors given.
quat4 wrot4(const quat4& q, __m128 c1, __m128 c3, __m128 c5)
{
    // The vector part's length o is the sine of half the angle, and g approximates sin(w *
    // asin(o)), the sine of half the weighted angle. For a 60 degree turn at weight 0.5, o is 0.5
    // and g comes to 0.2587, where sin 15° is 0.2588.
    const __m128 o2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(q.x, q.x), _mm_mul_ps(q.y, q.y)), _mm_mul_ps(q.z, q.z));
    const __m128 o = _mm_sqrt_ps(o2);
    const __m128 g = _mm_mul_ps(o, _mm_add_ps(c1, _mm_mul_ps(o2, _mm_add_ps(c3, _mm_mul_ps(o2, c5)))));
    // The small addend keeps a rotation of zero angle from dividing 0 by 0; f is then 0.
    const __m128 f = _mm_div_ps(g, _mm_add_ps(o, _mm_set1_ps(1.1920929e-7f)));
    const __m128 sign = _mm_set1_ps(-0.0f);
    // Clearing the sign bit keeps a rounding error just below zero out of the square root. The
    // sign of the original w is then put back, so q and -q still give the same rotation.
    const __m128 rest = _mm_andnot_ps(sign, _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(g, g)));
    const __m128 s = _mm_or_ps(_mm_sqrt_ps(rest), _mm_and_ps(q.w, sign));
    return {_mm_mul_ps(q.x, f), _mm_mul_ps(q.y, f), _mm_mul_ps(q.z, f), s};
}

// p (x) q, four at once, normalised by the estimate without refinement; a
// product of no length becomes the identity.
quat4 mul_normalised4(const quat4& p, const quat4& q)
{
    quat4 r;
    r.x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.w, q.x), _mm_mul_ps(p.x, q.w)),
                     _mm_sub_ps(_mm_mul_ps(p.y, q.z), _mm_mul_ps(p.z, q.y)));
    r.y = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(p.w, q.y), _mm_mul_ps(p.x, q.z)),
                     _mm_add_ps(_mm_mul_ps(p.y, q.w), _mm_mul_ps(p.z, q.x)));
    r.z = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.w, q.z), _mm_mul_ps(p.x, q.y)),
                     _mm_sub_ps(_mm_mul_ps(p.z, q.w), _mm_mul_ps(p.y, q.x)));
    r.w = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(p.w, q.w), _mm_mul_ps(p.x, q.x)),
                     _mm_add_ps(_mm_mul_ps(p.y, q.y), _mm_mul_ps(p.z, q.z)));
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r.x, r.x), _mm_mul_ps(r.y, r.y)),
                                _mm_add_ps(_mm_mul_ps(r.z, r.z), _mm_mul_ps(r.w, r.w)));
    const __m128 ok = _mm_cmpgt_ps(d, _mm_set1_ps(1e-30f));
    // The estimate is good to roughly 0.0004, so lengths are only near one. Where the product has
    // no length, the mask makes inv 0, which clears x, y and z, and w is set from the 1 below.
    const __m128 inv = _mm_and_ps(_mm_rsqrt_ps(_mm_max_ps(d, _mm_set1_ps(1e-30f))), ok);
    r.x = _mm_mul_ps(r.x, inv);
    r.y = _mm_mul_ps(r.y, inv);
    r.z = _mm_mul_ps(r.z, inv);
    r.w = _mm_or_ps(_mm_mul_ps(r.w, inv), _mm_andnot_ps(ok, _mm_set1_ps(1.0f)));
    return r;
}

void additive4(const key* x, const key* y, __m128 w, __m128 c1, __m128 c3, __m128 c5, key* out)
{
    // All four rotations are computed before anything is written, and each position and extra is
    // read before its slot is stored, so out may be the same array as x or y.
    const quat4 rotation = mul_normalised4(wrot4(load_rotations(y), c1, c3, c5), load_rotations(x));
    for (u32 i = 0; i < 4; ++i) {
        const __m128 t = _mm_add_ps(_mm_mul_ps(_mm_load_ps(&y[i].position.x), w), _mm_load_ps(&x[i].position.x));
        const __m128 s = _mm_add_ps(_mm_mul_ps(_mm_load_ps(&y[i].extra.x), w), _mm_load_ps(&x[i].extra.x));
        _mm_store_ps(&out[i].position.x, t);
        _mm_store_ps(&out[i].extra.x, s);
    }
    store_rotations(out, rotation);
}

// The one-key form of additive4, with the same order of product: the weighted y on the left of x.
key additive1(const key& x, const key& y, float w)
{
    return {quat_normalised(quat_mul(quat_wrot(y.rotation, w), x.rotation)), add_weighted(x.position, y.position, w),
            add_weighted(x.extra, y.extra, w)};
}

// ---- blends of three and four ----

// Input order by falling weight; equal weights keep theirs.
template <u32 N>
void sort_by_weight(key* (&inputs)[N], float (&weights)[N])
{
    // Each pass moves the lightest remaining input to the end: 0.2, 0.5, 0.3 becomes 0.5, 0.3,
    // 0.2. Only pointers and weights are swapped, and the heaviest input ends up first, where the
    // blends use it as the reference for signs.
    for (u32 pass = 0; pass + 1 < N; ++pass)
        for (u32 i = 0; i + 1 < N - pass; ++i)
            if (weights[i + 1] > weights[i]) {
                std::swap(weights[i], weights[i + 1]);
                std::swap(inputs[i], inputs[i + 1]);
            }
}

void blend3(key* (&in)[3], const float (&w)[3], key* result, u32 count)
{
    // Nested mixes need each weight as a share of the sum so far. Weights 0.5, 0.3, 0.2 give f =
    // 0.375 and e = 0.2, and 0.8 * (0.625, 0.375) restores 0.5 and 0.3. The weights need not add
    // up to one.
    const float f = share(w[1], w[0] + w[1]);
    const float e = share(w[2], w[0] + w[1] + w[2]);
    for (u32 k = 0; k < count; ++k) {
        align(in[1][k].rotation, in[0][k].rotation);
        align(in[2][k].rotation, in[0][k].rotation);
        result[k] = mix(mix(in[0][k], in[1][k], f), in[2][k], e);
    }
}

void blend4(key* (&in)[4], const float (&w)[4], key* result, u32 count)
{
    // The same scheme one step deeper: four weights of 0.25 give shares of 1/2, 1/3 and 1/4.
    const float a = w[0] + w[1];
    const float r = share(w[1], a);
    const float d = share(w[2], a + w[2]);
    const float f = share(w[3], a + w[2] + w[3]);
    for (u32 k = 0; k < count; ++k) {
        for (u32 i = 1; i < 4; ++i)
            align(in[i][k].rotation, in[0][k].rotation);
        result[k] = mix(mix(mix(in[0][k], in[1][k], r), in[2][k], d), in[3][k], f);
    }
}

} // namespace

void process_cmd_motion(const bone_mask& mask, const bone_mask& motion_bones, const command& sample, key* out,
                        const key* bind_keys)
{
    const u8* data = static_cast<const u8*>(sample.pointer());
    // A whole frame number plus a fraction in 65535ths: frame 10 with 32768 is about 10.5 frames,
    // then turned into seconds.
    const float time = (float(sample.get<u16>(0)) + float(sample.get<u16>(2)) / 65535.0f) * frame_seconds;
    const bool additive_sample = (sample.get<u32>(4) & 0x80000000u) != 0;
    bone_mask curves;
    if (data)
        std::memcpy(curves.words, data, sizeof(curves.words));
    u32 n = 0;
    for (u32 bone = 0; bone < 128; ++bone) {
        if (!mask.test(bone))
            continue;
        // n counts the bones written, not the bone number: a mask of bones 2 and 5 fills out[0]
        // and out[1].
        key& k = out[n++];
        if (data && motion_bones.test(bone) && curves.test(bone)) {
            // The rank is taken among the bones that have curves, not among those requested,
            // because the data stores three curves for each of its bones. Rank 2 reads curves 6, 7
            // and 8 for rotation, position and extra.
            const u32 rank = curves.index_of_one(bone);
            uskeleton::curve(uskeleton::motion_data::curve_of(data, 3 * rank))
                .evaluate(time, identity_rotation, &k.rotation.x);
            uskeleton::curve(uskeleton::motion_data::curve_of(data, 3 * rank + 1))
                .evaluate(time, zero_vector, &k.position.x);
            uskeleton::curve(uskeleton::motion_data::curve_of(data, 3 * rank + 2))
                .evaluate(time, zero_vector, &k.extra.x);
        } else {
            // A bone without a curve must add nothing in an additive sample; its bind key would be
            // applied on top of the pose a second time.
            k = additive_sample ? identity_key : bind_keys[bone];
        }
    }
}

// Walks the bones in order and takes the next unread key of whichever input has the bone: a with
// bones 1 and 4 and b with bone 2 give a[0], b[0], a[1]. The result needs its own memory, since a
// key from b can be written before the a key in that place has been read. Returns the number of
// keys written.
u32 process_cmd_merge(const bone_mask& result_mask, key* result, const bone_mask& mask_a, const key* a,
                      const bone_mask& mask_b, const key* b)
{
    (void)result_mask;
    u32 n = 0, ia = 0, ib = 0;
    for (u32 bone = 0; bone < 128; ++bone) {
        const bool in_a = mask_a.test(bone), in_b = mask_b.test(bone);
        if (in_a)
            result[n++] = a[ia++];
        else if (in_b)
            result[n++] = b[ib];
        // Masks meet only in a damaged program; the first input's key wins.
        if (in_b)
            ++ib;
    }
    return n;
}

// Adds y, scaled by w, onto x at full strength; the weight passed for x is ignored.
void additive(const key* x, float, const key* y, float w, key* result, u32 count)
{
    const float w3 = w * w * w;
    const float w5 = w3 * w * w;
    const __m128 c1 = _mm_set1_ps(w);
    // Factors of o, o³ and o⁵ in the series of sin(w * asin(o)), computed once for the whole
    // array. At w = 1 they are 1, 0 and 0, which leaves the rotation as it is.
    const __m128 c3 = _mm_set1_ps(w / 6.0f - w3 / 6.0f);
    const __m128 c5 = _mm_set1_ps(3.0f * w / 40.0f - w3 / 12.0f + w5 / 120.0f);
    const __m128 wv = _mm_set1_ps(w);
    u32 k = 0;
    // Steps of eight, the rest one at a time: 12 keys make one step and four calls of additive1.
    for (; k + 8 <= count; k += 8) {
        additive4(x + k, y + k, wv, c1, c3, c5, result + k);
        additive4(x + k + 4, y + k + 4, wv, c1, c3, c5, result + k + 4);
    }
    for (; k < count; ++k)
        result[k] = additive1(x[k], y[k], w);
}

template <int N>
void normalize_weights_add0(const key* a, float, const key* b, float w, key* result, u32 count)
{
    // Here a stands on the left of the product, the reverse of additive1, and the result is not
    // normalised in this step.
    for (u32 k = 0; k < count; ++k)
        result[k] = {quat_mul(a[k].rotation, quat_wrot(b[k].rotation, w)), add_weighted(a[k].position, b[k].position, w),
                     add_weighted(a[k].extra, b[k].extra, w)};
}
template void normalize_weights_add0<0>(const key*, float, const key*, float, key*, u32);

// Scales an additive pose in place, so the unscaled keys are gone afterwards.
void normalize_weights_add1(key* a, float w, u32 count)
{
    for (u32 k = 0; k < count; ++k)
        a[k] = {quat_wrot(a[k].rotation, w), scaled4(a[k].position, w), scaled4(a[k].extra, w)};
}

void process_cmd_blend(ecommand kind, const command& operand, key* a, key* b, key* result, u32 count)
{
    const float w0 = operand.weight(0), w1 = operand.weight(1);
    switch (kind) {
    case ecommand::lerp:
    case ecommand::lerp_additive:
        // Only the second weight is read, so the pair is expected to add up to one: 0.7 and 0.3
        // mix at t = 0.3.
        for (u32 k = 0; k < count; ++k)
            result[k] = mix(a[k], b[k], w1);
        break;
    case ecommand::add_second: additive(a, w0, b, w1, result, count); break;
    // The roles are swapped: b is the base and a, scaled by its own weight, is added to it.
    case ecommand::add_first: additive(b, w1, a, w0, result, count); break;
    case ecommand::add_both: normalize_weights_add0<0>(a, w0, b, w1, result, count); break;
    case ecommand::scale_additive:
        normalize_weights_add1(a, w0, count);
        // The scaling has already happened in a, and memcpy must not be given the same array
        // twice. b is not read in this case.
        if (result != a)
            std::memcpy(result, a, count * sizeof(key));
        break;
    default: break;
    }
}

void process_cmd_blends(ecommand kind, const command& operand, key* first, key* second, key* third, key* fourth,
                        key* result, u32 count)
{
    // Any kind other than blend3 is treated as a blend of four. With blend3 the fourth input is
    // never read.
    if (kind == ecommand::blend3) {
        key* in[3] = {first, second, third};
        // The weights are copied out so that sorting reorders local arrays and leaves the command
        // as it was.
        float w[3] = {operand.weight(0), operand.weight(1), operand.weight(2)};
        sort_by_weight(in, w);
        blend3(in, w, result, count);
    } else {
        key* in[4] = {first, second, third, fourth};
        float w[4] = {operand.weight(0), operand.weight(1), operand.weight(2), operand.weight(3)};
        sort_by_weight(in, w);
        blend4(in, w, result, count);
    }
}

} // namespace as

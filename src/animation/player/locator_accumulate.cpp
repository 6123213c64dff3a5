/*
 * Turns the weighted keys gathered for one locator into its single transform in the skeleton.
 * accumulate_locator drives it: keys of one reference are folded together while they still share a
 * frame, additive entries are laid on the base entries, the result is brought into one common
 * frame, and bone_accumulate blends it by weight. That order matters, as positions given in
 * different frames can't be averaged. The lists passed in are working storage and get reordered
 * and altered. Without a usable base key the locator takes its bind pose.
 */
#include <cmath>
#include <utility>

#include "animation/player/animated_control.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"

namespace {

using as::locator_key;
using as::locator_key_list;

// Keys folded into one entry below this weight open an entry of their own.
constexpr float least_entry_weight = 1e-7f;

// Reference ascending; within one, heaviest first. Stable: keys equal in
// both keep their list order.
void order_by_reference(locator_key_list& keys)
{
    for (u32 i = 1; i < keys.size(); ++i)
        for (u32 j = i; j > 0; --j) {
            locator_key& a = keys[j - 1];
            locator_key& b = keys[j];
            const bool before = b.reference != a.reference ? b.reference < a.reference : b.weight > a.weight;
            if (!before)
                break;
            std::swap(a, b);
        }
}

// Blends `k` into `entry` at k's share of their summed weight, along the
// shorter arc (k's rotation negated in place when it lies on the far side).
void fold_into(locator_key& entry, locator_key& k)
{
    // Keeping the running sum makes a chain of folds a weighted mean: weights 0.6, 0.3 and 0.1
    // give shares of 0.3 / 0.9 = 1/3 and then 0.1 / 1.0 = 0.1, so the first position ends up
    // counting 2/3 x 0.9 = 0.6.
    const float sum = entry.weight + k.weight;
    // Weightless keys count equally.
    const float t = sum > 0 ? k.weight / sum : 0.5f;
    entry.weight = sum;
    _quat& q = k.key.rotation;
    const _quat& r = entry.key.rotation;
    if (quat_dot(r, q) < 0)
        q = {-q.x, -q.y, -q.z, -q.w};
    entry.key.rotation = quat_normalised(quat_blend(r, 1 - t, q, t));
    const _vector& a = entry.key.position;
    const _vector& b = k.key.position;
    entry.key.position = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w};
}

// Sorting puts equal references side by side, so comparing with the last entry is enough. `out`
// ascends by reference, which merge_additive relies on; with `weightless_apart` one reference may
// get several entries.
void fold_keys(locator_key_list& keys, locator_key_list& out, bool weightless_apart)
{
    order_by_reference(keys);
    out.clear();
    for (u32 i = 0; i < keys.size(); ++i) {
        locator_key& k = keys[i];
        locator_key* last = out.size() ? &out[out.size() - 1] : nullptr;
        // Heaviest first means that the keys after a nearly weightless entry are no heavier than
        // it: weights 0.5, 0, 0 fold into one entry, while 0, 0 stay two.
        const bool own = !last || last->reference != k.reference ||
                         (weightless_apart && last->weight < least_entry_weight);
        if (own) {
            if (!out.push_back(k))
                return;
            continue;
        }
        fold_into(*last, k);
    }
}

// The additive entry `a` applied to the base entry `b`: its rotation to
// the power of their weights' ratio (clamped to 0 to 1, 1 when not a
// number), before b's, and its translation at that ratio.
void apply_additive(locator_key& b, const locator_key& a)
{
    // A base weight of 0 gives infinity, clamped to 1, or for 0 / 0 not a number, which has to be
    // caught first: fmax(0, NaN) returns 0 and the delta would vanish. A weight of 0.25 on 0.5
    // applies half the delta; 0.8 on 0.5 applies it once, not 1.6 times.
    float r = a.weight / b.weight;
    r = std::isnan(r) ? 1.0f : std::fmin(1.0f, std::fmax(0.0f, r));
    const _quat p = quat_wrot(a.key.rotation, r);
    b.key.rotation = quat_normalised(quat_mul(p, b.key.rotation));
    const _vector& t = a.key.position;
    b.key.position = {b.key.position.x + r * t.x, b.key.position.y + r * t.y, b.key.position.z + r * t.z,
                      b.key.position.w};
}

// Both lists ascend by reference: each additive entry meets the first base
// entry of its reference, those of no base entry are left out.
void merge_additive(locator_key_list& base, const locator_key_list& additive)
{
    u32 i = 0, j = 0;
    while (i < base.size() && j < additive.size()) {
        if (additive[j].reference < base[i].reference) {
            ++j;
        } else if (additive[j].reference > base[i].reference) {
            ++i;
        } else {
            apply_additive(base[i], additive[j]);
            // Only the additive side moves on, so several additive entries of one reference act on
            // the same base entry, one after the other.
            ++j;
        }
    }
}

// A key through the row-vector transform m: rotation from the product's
// 3x3 part, translation its translation row.
void carry_through(locator_key& k, const _matrix& m)
{
    k.key.rotation = quat_normalised(k.key.rotation);
    const _matrix local = uskeleton::matrix_of_43T(uskeleton::local_43T(k.key.rotation, k.key.position));
    const _matrix moved = object_math::product(local, m);
    // For a uniformly scaled matrix the cube root of the determinant is the scale itself: a factor
    // of 2 gives 8, and back 2.
    _quat::build_exp(k.key.rotation, moved, 0.1, std::cbrt(double(object_math::determinant3(moved))));
    k.key.position = {moved.c.x, moved.c.y, moved.c.z, k.key.position.w};
}

void store_locator(cskeleton& skeleton, const uskeleton::locator_def& locator, const _quat& q, const _vector& t)
{
    // Locator ids continue after the bones: with 64 bones, id 70 is locator 6. An id below the
    // bone count wraps to a huge unsigned number and fails the range test, so nothing is written.
    const u32 index = u32(locator.id) - skeleton.bone_count();
    if (index < skeleton.locator_count())
        skeleton.locators()[index].transform = uskeleton::local_43T(quat_normalised(q), t);
}

} // namespace

void scripted_control::sort_keys(locator_key_list& keys, locator_key_list& out)
{
    // Two to eight keys keep nearly weightless ones apart; nine or more go to proc_slow, which
    // gives exactly one entry per reference.
    switch (keys.size()) {
    case 2: fold_keys(keys, out, true); return;
    case 3: proc3(keys, out); return;
    case 4: proc4(keys, out); return;
    case 5: proc5(keys, out); return;
    case 6: proc6(keys, out); return;
    case 7: proc7(keys, out); return;
    case 8: proc8(keys, out); return;
    default: proc_slow(keys, out); return;
    }
}

void scripted_control::proc3(locator_key_list& keys, locator_key_list& out)
{
    fold_keys(keys, out, true);
}

void scripted_control::proc4(locator_key_list& keys, locator_key_list& out)
{
    fold_keys(keys, out, true);
}

void scripted_control::proc5(locator_key_list& keys, locator_key_list& out)
{
    fold_keys(keys, out, true);
}

void scripted_control::proc6(locator_key_list& keys, locator_key_list& out)
{
    fold_keys(keys, out, true);
}

void scripted_control::proc7(locator_key_list& keys, locator_key_list& out)
{
    fold_keys(keys, out, true);
}

void scripted_control::proc8(locator_key_list& keys, locator_key_list& out)
{
    fold_keys(keys, out, true);
}

void scripted_control::proc_slow(locator_key_list& keys, locator_key_list& out)
{
    fold_keys(keys, out, false);
}

void scripted_control::accumulate_locator(cskeleton& skeleton, const u_svector<_matrix, 128>* matrices,
                                          const uskeleton::locator_def& locator, int flag, locator_key_list& base,
                                          locator_key_list& additive)
{
    // Additive keys alone have no effect: they only alter a base entry, and there is none.
    if (base.size() == 0) {
        _quat q;
        _vector t;
        locator.bind_pose(skeleton, q, t, flag);
        store_locator(skeleton, locator, q, t);
        return;
    }
    locator_key_list folded_base;
    locator_key_list folded_additive;
    locator_key_list* entries = &base;
    if (base.size() > 1) {
        sort_keys(base, folded_base);
        entries = &folded_base;
    }
    if (additive.size() > 0) {
        locator_key_list* deltas = &additive;
        if (additive.size() > 1) {
            sort_keys(additive, folded_additive);
            deltas = &folded_additive;
        }
        // Done before the frame change, since a delta is expressed in its reference's frame and no
        // longer fits once the base entry has left it.
        merge_additive(*entries, *deltas);
    }
    locator_key_list& list = *entries;
    if (matrices) {
        u32 kept = 0;
        for (u32 i = 0; i < list.size(); ++i) {
            locator_key& k = list[i];
            if (k.reference != uskeleton::no_id) {
                if (k.reference >= matrices->size()) {
                    rlog("! locator '%s' of '%s': a key in the frame of attachment point %u, past the %u transforms: "
                         "dropped",
                         locator.name.c_str(), skeleton.model ? skeleton.model->name.c_str() : "", u32(k.reference), u32(matrices->size()));
                    continue;
                }
                carry_through(k, (*matrices)[k.reference]);
            }
            // Closes the gaps left by dropped keys; `kept` never passes `i`, so no unread entry is
            // overwritten.
            list[kept++] = k;
        }
        (void)list.resize(kept);
    } else {
        for (u32 i = 0; i < list.size(); ++i)
            skeleton.locator_global(list[i].key.rotation, list[i].key.position, list[i].reference, flag);
    }
    if (list.size() == 0) {
        _quat q;
        _vector t;
        locator.bind_pose(skeleton, q, t, flag);
        store_locator(skeleton, locator, q, t);
        return;
    }
    uskeleton::motion_key key;
    // The stride steps over the fields a locator_key has beyond its key and weight. Weights
    // needn't add up to 1: shares are taken over their sum, so the remaining keys make up for a
    // dropped one.
    bone_accumulate(&list[0], sizeof(locator_key), list.size(), key);
    store_locator(skeleton, locator, key.rotation, key.position);
}

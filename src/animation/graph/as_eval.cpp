/*
 * Turns a postfix command list into packed bone keys in two passes. linearize_cmds replays the
 * list on a stack of small programs: sources push one, combining commands join their inputs'
 * programs and add an opcode, and weights near 0 or 1 can drop an input before any key is
 * computed. process_cmds then runs the surviving program on a stack of pooled key buffers, whose
 * top entry is the result. The current mask ties the passes together, because the place of
 * set_mask and merge in the program decides which bones a key set holds. A recorded failure stops
 * either pass, and calc_as_task writes its output after both succeed.
 */
#include <cmath>

#include "animation/graph/as_eval_local.h"
#include "animation/graph/as_key_math_local.h"
#include "animation/graph/as_pose_kernels.h"
#include "animation/ik/ik_solver.h"
#include "animation/motion/motion_data.h"
#include "core/math/object_math.h"

namespace as {

using key_math::near_one;

namespace {

bool same_mask(const bone_mask& a, const bone_mask& b)
{
    return std::memcmp(a.words, b.words, sizeof(a.words)) == 0;
}

bone_mask operator&(const bone_mask& a, const bone_mask& b)
{
    bone_mask out;
    for (u32 w = 0; w < bone_mask::word_count; ++w)
        out.words[w] = a.words[w] & b.words[w];
    return out;
}

bone_mask operator|(const bone_mask& a, const bone_mask& b)
{
    bone_mask out;
    for (u32 w = 0; w < bone_mask::word_count; ++w)
        out.words[w] = a.words[w] | b.words[w];
    return out;
}

bool any(const bone_mask& m)
{
    return (m.words[0] | m.words[1] | m.words[2] | m.words[3]) != 0;
}

// The bones a motion has curves for, read from the first bytes of its curve data. The data pointer
// must not be null, so callers test it first.
bone_mask curve_bones(const uskeleton::motion& m)
{
    bone_mask out;
    std::memcpy(out.words, m.data, sizeof(out.words));
    return out;
}

} // namespace

// ---- the list ----------------------------------------------------------------------

bool cmds_t::push(ecommand op, const command& operand)
{
    const u32 at = size();
    // Once a command has been refused, later ones are refused too, even if cut() has made room. A
    // list with a hole in it would no longer be valid postfix.
    if (overflowed || at >= capacity || !operands.push_back(operand)) {
        overflowed = true;
        return false;
    }
    // Written after the operand is stored: size() counts operands, so a refused command leaves
    // opcodes and operands in step.
    opcodes[at] = u8(op);
    return true;
}

void cmds_t::cut(u32 count)
{
    // A count at or above the size changes nothing, so cut() never grows the list. It leaves
    // `overflowed` as it is; clear() is what resets it.
    if (count < size())
        (void)operands.resize(count);
}

void cmds_t::clear()
{
    operands.clear();
    overflowed = false;
}

bool create_motion(cmds_t& list, const bone_mask& mask, const uskeleton::motion* m, u16, float time, bool looped,
                   bool additive, bool reversed)
{
    // A missing motion leaves the list unchanged and does not mark it overflowed, so the block
    // simply counts as having no output.
    if (!m)
        return false;
    command params;
    params.bytes[0] = u8((looped ? motion_looped : 0) | (additive ? motion_additive : 0) |
                         (reversed ? motion_reversed : 0));
    // Operand layout: flags in byte 0, time in bytes 4 to 7, motion pointer in bytes 8 to 15.
    // linearize_one reads the same offsets.
    params.set<float>(4, time);
    params.set_pointer(m);
    const u32 before = list.size();
    if (list.push(ecommand::motion, command::of_mask(mask)) && list.push(ecommand::motion_params, params))
        return true;
    // The two commands stand or fall together. If the second is refused the first is taken back,
    // since a motion command without its parameters pushes no input for the combining command that
    // follows.
    list.cut(before);
    return false;
}

// ---- linearisation -----------------------------------------------------------------

bool cstack_item::append(ecommand op, const command& operand)
{
    if (count >= capacity)
        return false;
    ops[count] = u8(op);
    operands[count++] = operand;
    return true;
}

bool cstack_item::append(const cstack_item& other)
{
    // All or nothing: with room for 640 entries, 600 + 50 is refused and the item keeps its 600.
    if (u32(count) + other.count > capacity)
        return false;
    std::memcpy(ops + count, other.ops, other.count);
    std::memcpy(operands + count, other.operands, other.count * sizeof(command));
    count = u16(count + other.count);
    return true;
}

// Closes the gap by moving the tail down one place in both arrays. The index must be below count,
// otherwise the unsigned length wraps.
void cstack_item::remove(u32 index)
{
    std::memmove(ops + index, ops + index + 1, count - index - 1);
    std::memmove(operands + index, operands + index + 1, (count - index - 1) * sizeof(command));
    --count;
}

// Peephole pass that rewrites short opcode runs with a known result until none is left. Examples:
// two set_mask in a row keep the later one; rest, rest, lerp becomes rest; identity followed by
// add_second vanishes, leaving the first input. Opcodes 3 and 4 run like 5 and 6 but are not
// folded here.
void cstack_item::optimize()
{
    // Reading past the end gives 0, which no pattern contains, so the five-entry window needs no
    // bounds checks.
    const auto at = [this](u32 i) { return i < count ? ops[i] : u8(0); };
    for (u32 i = 0; i < count;) {
        const u8 c0 = at(i), c1 = at(i + 1), c2 = at(i + 2), c3 = at(i + 3), c4 = at(i + 4);
        if (c0 == 7 && c1 == 7) {
            remove(i);
        } else if (c0 == 6 && c1 == 16) {
            remove(i + 1);
        } else if ((c0 == 5 && c1 == 5 && c2 == 11) || (c0 == 6 && c1 == 6 && (c2 == 14 || c2 == 15)) ||
                   (c1 == 6 && c2 == 10)) {
            // Entries are removed from the highest index down, so the lower indices still point at
            // the intended entries.
            remove(i + 2);
            remove(i + 1);
        } else if (c0 == 6 && c1 == 5 && c2 == 9) {
            remove(i + 2);
            remove(i);
        } else if (c1 == 6 && c2 == 17 && c3 == 10 && c4 == 18) {
            // An identity layer leaves the pose as it was, so recording locks before it and
            // solving them after it goes away together with the layer.
            for (u32 k = 4; k >= 1; --k)
                remove(i + k);
        } else {
            ++i;
            continue;
        }
        // Restart from the front, because a removal can complete a pattern that begins earlier: 6
        // 6 16 14 matches at index 1, becomes 6 6 14, and only then folds at index 0 to a single
        // 6. The loop ends because each rewrite shortens the program.
        i = 0;
    }
}

cstack_item* cstack::push()
{
    if (count >= capacity) {
        fail(eval_failure::room);
        return nullptr;
    }
    cstack_item& item = items[count++];
    item.count = 0;
    // The item remembers the mask it was created under. process_merge compares it with the
    // result's mask to decide whether a set_mask is needed.
    item.context = mask;
    return &item;
}

bool cstack::has(u32 n)
{
    if (count >= n)
        return true;
    fail(eval_failure::malformed);
    return false;
}

namespace {

// The frame and fraction at which a motion of `frames` frames is sampled
// at `time` seconds.
void sample_frame(const uskeleton::motion& m, float time, bool looped, bool reversed, u32& index, float& fraction)
{
    // Must not be 0: the modulo below would divide by zero and `last` would wrap. create_motion
    // filters such motions out beforehand.
    const u32 frames = m.frames;
    time = key_math::motion_time(time, float(frames) / uskeleton::motion::frames_per_second, reversed);
    // Clamped before the conversion, since turning a negative or too large value into u32 is
    // undefined. A mapped time of 0.75 s gives 22.5, so index 22 and fraction 0.5.
    const double frame = std::fmax(0.0, std::fmin(double(time) * 30.0, 4294967295.0));
    index = u32(frame);
    fraction = float(frame - double(index));
    const u32 last = frames - 1;
    // Three ways to treat the end. For 10 frames and position 10.5, a looped request wraps to
    // frame 0 and keeps the fraction 0.5, a motion flagged as looped goes to exactly frame 0, and
    // any other motion holds frame 9. At 9.5 the first two keep 9 and 0.5, while the last drops
    // the fraction.
    if (looped) {
        index %= frames;
    } else if (m.flags & uskeleton::motion::flag_looped) {
        if (index > last) {
            index = 0;
            fraction = 0.0f;
        }
    } else if (index >= last) {
        index = last;
        fraction = 0.0f;
    }
    // The operand stores the frame in 16 bits; without the clamp 65536 would become frame 0.
    if (index > 0xFFFF)
        index = 0xFFFF;
}

} // namespace

// Pushes the program of one source. `mask` only decides which opcode is chosen; the key set itself
// covers the mask that stack.push() stamped on the item.
void create_motion(cstack& stack, const bone_mask& mask, const uskeleton::motion& m, float time, bool looped,
                   bool additive, bool reversed)
{
    // A motion of no frames or without curves meets no bone.
    const bool empty = m.frames == 0 || !m.data;
    // Nothing to sample gives a single no-motion opcode, the form optimize() can fold. `empty` is
    // tested first so that the later reads of the curve data never see a null pointer.
    if (empty || !any(mask & m.bone_mask & m.track_mask)) {
        if (cstack_item* item = stack.push())
            (void)item->append(additive ? ecommand::no_motion_identity : ecommand::no_motion_rest, {});
        return;
    }
    u32 index;
    float fraction;
    sample_frame(m, time, looped, reversed, index, fraction);
    const bone_mask bones = m.track_mask & curve_bones(m);
    command sample;
    sample.set<u16>(0, u16(index));
    // The fraction is packed into 16 bits by truncation: 0.5 becomes 32767, and even 1.0 still
    // fits as 65535.
    sample.set<u16>(2, u16(fraction * 65535.0f));
    sample.set<u32>(4, additive ? 0x80000000u : 0u);
    sample.set_pointer(m.data);
    // When the mask meets none of the bones that have curves, the neutral pose is pushed instead:
    // identity for a difference, the bind pose otherwise.
    const ecommand op = any(mask & bones) ? ecommand::sample_motion
                        : additive        ? ecommand::identity_pose
                                          : ecommand::rest_pose;
    if (cstack_item* item = stack.push())
        (void)(item->append(ecommand::set_motion_bones, command::of_mask(bones)) && item->append(op, sample));
}

namespace {

// Item `to` becomes a copy of item `from`.
void replace(cstack& stack, u32 to, u32 from)
{
    // `to` and `from` must differ, because the target is emptied before the source is read. The
    // context is copied as well, so a later merge sees the surviving input's mask.
    cstack_item& target = stack.items[to];
    const cstack_item& source = stack.items[from];
    target.count = 0;
    target.context = source.context;
    (void)target.append(source);
}

void append_or_fail(cstack& stack, cstack_item& item, const cstack_item& other)
{
    // The failure is kept in the stack and ends the loop in linearize_cmds, so callers carry on
    // without checking.
    if (!item.append(other))
        stack.fail(eval_failure::room);
}

void append_or_fail(cstack& stack, cstack_item& item, ecommand op, const command& operand)
{
    if (!item.append(op, operand))
        stack.fail(eval_failure::room);
}

void blend_many(cstack& stack, ecommand kind, const command& operand, u32 n)
{
    if (!stack.has(n))
        return;
    // With 5 items and n = 3, base is 2: the programs of items 3 and 4 are appended to item 2 in
    // push order, and 3 items remain. Each input is simplified before joining to save room.
    const u32 base = stack.count - n;
    for (u32 i = base; i < stack.count; ++i)
        stack.items[i].optimize();
    for (u32 i = base + 1; i < stack.count; ++i)
        append_or_fail(stack, stack.items[base], stack.items[i]);
    stack.count = base + 1;
    append_or_fail(stack, stack.items[base], kind, operand);
    stack.items[base].optimize();
}

// A shortcut of a two-input blend: the result is the first input alone
// (keep_second false) or the second.
void shortcut(cstack& stack, bool keep_second)
{
    // The second input lies on top, so it has to be copied down before the pop.
    if (keep_second)
        replace(stack, stack.count - 2, stack.count - 1);
    stack.pop();
    stack.top()->optimize();
}

} // namespace

// Joins the inputs' programs and appends the combining opcode, unless a weight makes one input
// irrelevant. A lerp with w1 = 0.0005 keeps only the first input, and one with w1 near 1 only the
// second. An addition whose difference has no weight keeps only the base, which is the second
// input for add_first and the first for add_second.
void process_blend(cstack& stack, ecommand kind, const command& operand)
{
    if (kind == ecommand::blend3 || kind == ecommand::blend4) {
        blend_many(stack, kind, operand, kind == ecommand::blend3 ? 3 : 4);
        return;
    }
    if (!stack.has(2))
        return;
    const float w0 = operand.weight(0), w1 = operand.weight(1);
    if (kind == ecommand::add_first && w0 < 0.001f)
        return shortcut(stack, true);
    if (kind == ecommand::add_second && w1 < 0.001f)
        return shortcut(stack, false);
    if (kind == ecommand::lerp && w1 < 0.001f)
        return shortcut(stack, false);
    if (kind == ecommand::lerp && near_one(w1))
        return shortcut(stack, true);
    cstack_item& a = stack.items[stack.count - 2];
    cstack_item& b = stack.items[stack.count - 1];
    a.optimize();
    b.optimize();
    append_or_fail(stack, a, b);
    stack.pop();
    append_or_fail(stack, a, kind, operand);
}

// Joins two layers built under different masks. If the first already has the result's mask A and
// the second was built under B, the program becomes: first, set_mask B, second, merge A.
void process_merge(cstack& stack, const bone_mask& mask)
{
    if (!stack.has(2))
        return;
    // Items pushed from here on get the result's mask, matching the evaluator, whose merge also
    // makes that mask current.
    stack.mask = mask;
    cstack_item& s = stack.items[stack.count - 2];
    cstack_item& t = stack.items[stack.count - 1];
    if (!same_mask(s.context, mask)) {
        // The room is checked before shifting, since moving a full item up by one would write past
        // its arrays.
        if (s.count >= cstack_item::capacity)
            return stack.fail(eval_failure::room);
        std::memmove(s.ops + 1, s.ops, s.count);
        std::memmove(s.operands + 1, s.operands, s.count * sizeof(command));
        s.ops[0] = u8(ecommand::set_mask);
        s.operands[0] = command::of_mask(s.context);
        ++s.count;
    }
    if (!same_mask(t.context, mask))
        append_or_fail(stack, s, ecommand::set_mask, command::of_mask(t.context));
    // The joined program ends in a merge that leaves `mask` current, so this is the context an
    // enclosing merge must compare with.
    s.context = mask;
    s.optimize();
    t.optimize();
    append_or_fail(stack, s, t);
    append_or_fail(stack, s, ecommand::merge, command::of_mask(mask));
    stack.pop();
}

// Weights the top difference. A weight near 1 changes nothing, 0.5 or -0.5 appends a
// scale_additive, and 0.0005 replaces the whole program with an identity pose.
void create_blend_nrm_wgt_a(cstack& stack, float weight)
{
    if (!stack.has(1) || near_one(weight))
        return;
    cstack_item& item = *stack.top();
    if (std::fabs(weight) >= 0.001f) {
        append_or_fail(stack, item, ecommand::scale_additive, command::of_weights(weight));
        return;
    }
    // A leading set_mask has to survive the replacement, or the identity would take its bones from
    // whatever mask was current before. It is rebuilt from the context, which after a merge is the
    // merged mask.
    const bool masked = item.count && item.ops[0] == u8(ecommand::set_mask);
    item.clear();
    if (masked)
        (void)item.append(ecommand::set_mask, command::of_mask(item.context));
    (void)item.append(ecommand::no_motion_identity, {});
}

namespace {

void linearize_one(cstack& stack, const u8* opcodes, const command* operands, u32 count, u32 i)
{
    const command& operand = operands[i];
    switch (ecommand(opcodes[i])) {
    case ecommand::merge: process_merge(stack, operand.mask()); break;
    case ecommand::add_first:
    case ecommand::add_second:
    case ecommand::lerp:
    case ecommand::add_both:
    case ecommand::lerp_additive:
    case ecommand::blend3:
    case ecommand::blend4: process_blend(stack, ecommand(opcodes[i]), operand); break;
    case ecommand::ik_add_locks:
    case ecommand::ik_solve_locks:
        // IK commands take no input off the stack; they extend the top program so that they run in
        // place, between its layers.
        if (stack.has(1))
            append_or_fail(stack, *stack.top(), ecommand(opcodes[i]), operand);
        break;
    // Affects items pushed later; those already on the stack keep the mask they were created
    // under.
    case ecommand::mask: stack.mask = operand.mask(); break;
    case ecommand::scale_weight: create_blend_nrm_wgt_a(stack, operand.weight(0)); break;
    case ecommand::motion: {
        // The parameters are read ahead from the next command. The loop visits that command too,
        // where it falls into the default case and does nothing.
        if (i + 1 >= count || opcodes[i + 1] != u8(ecommand::motion_params))
            break;
        const command& params = operands[i + 1];
        const auto* m = static_cast<const uskeleton::motion*>(params.pointer());
        const u8 flags = params.bytes[0];
        if (m)
            create_motion(stack, operand.mask(), *m, params.get<float>(4), flags & motion_looped,
                          flags & motion_additive, flags & motion_reversed);
        else
            stack.fail(eval_failure::malformed);
        break;
    }
    default: break;
    }
}

} // namespace

// Runs the list and copies the top program to `out`. A return of 0 means either a failure,
// recorded in stack.failure, or a list that produced nothing.
u32 linearize_cmds(const u8* opcodes, const command* operands, u32 count, cstack& stack, cstack_item& out)
{
    out.clear();
    for (u32 i = 0; i < count && stack.failure == eval_failure::none; ++i)
        linearize_one(stack, opcodes, operands, count, i);
    cstack_item* top = stack.top();
    if (stack.failure != eval_failure::none || !top)
        return 0;
    top->optimize();
    if (!top->count)
        return 0;
    // The evaluator starts with an empty current mask, so the program has to open with one. This
    // relies on the list's first command being the mask command.
    if (top->ops[0] != u8(ecommand::set_mask))
        (void)out.append(ecommand::set_mask, operands[0]);
    if (!out.append(*top)) {
        stack.fail(eval_failure::room);
        out.clear();
    }
    return out.count;
}

// ---- execution ---------------------------------------------------------------------

void keys_pool::reset()
{
    for (u32 i = 0; i < capacity; ++i) {
        buffers[i].next_free = i + 1 < capacity ? &buffers[i + 1] : nullptr;
        buffers[i].refs = 0;
        buffers[i].count = 0;
    }
    free = &buffers[0];
    in_use = 0;
    peak = 0;
}

// Hands out a buffer with one reference, owned by the caller, or null when none is free. The keys
// still hold old values and must be filled.
keys_data* keys_pool::take()
{
    keys_data* data = free;
    if (!data)
        return nullptr;
    free = data->next_free;
    data->next_free = nullptr;
    data->refs = 1;
    data->count = 0;
    if (++in_use > peak)
        peak = in_use;
    return data;
}

void keys_pool::release(keys_data* data)
{
    // The buffer returns to the free list with its last reference; until then other holders may
    // still read it.
    if (--data->refs != 0)
        return;
    data->next_free = free;
    free = data;
    --in_use;
}

namespace {

// The evaluation stack and the state the opcodes share.
struct machine {
    static constexpr u32 depth_limit = 12;

    machine(keys_pool& p, const exec_params& e) : pool(p), params(e)
    {
        // Emitted masks are cut down to these bones before use, which keeps the reads of bind_keys
        // inside the skeleton's table.
        for (u32 b = 0; b < params.bone_count && b < 128; ++b)
            valid.set(b);
    }

    keys_pool& pool;
    const exec_params& params;
    bones_keys stack[depth_limit];
    u32 depth = 0;
    bone_mask valid;  // the skeleton's bones
    bone_mask current;
    bone_mask motion_bones;
    eval_failure failure = eval_failure::none;
    simple_ik ik;
    matrices_holder holder;

    bool fail(eval_failure why)
    {
        // The first reason is kept. Returning false lets callers fail and return in one statement.
        if (failure == eval_failure::none)
            failure = why;
        return false;
    }
    // A new entry under `mask` with `count` keys; null on a failure.
    keys_data* push(const bone_mask& mask, u32 count)
    {
        // Checked before a buffer is taken, so a refused entry does not leave one in use.
        if (depth >= depth_limit) {
            fail(eval_failure::room);
            return nullptr;
        }
        keys_data* data = pool.take();
        if (!data) {
            fail(eval_failure::room);
            return nullptr;
        }
        data->count = u16(count);
        stack[depth].mask = mask;
        stack[depth++].keys = datas_t<keys_data>(&pool, data);
        return data;
    }
    keys_data* push() { return push(current, current.count()); }
    // Pops n entries into out (deepest first); false on a failure, also
    // when `same_count` asks for key sets of one size and they differ.
    template <u32 N>
    bool pop(bones_keys (&out)[N], u32 n, bool same_count = true)
    {
        // With depth 5 and n = 2, out[0] is entry 3 and out[1] is entry 4, leaving depth 3. The
        // slots let go of their handles so that popped entries do not hold buffers.
        if (depth < n)
            return fail(eval_failure::malformed);
        for (u32 i = 0; i < n; ++i) {
            out[i] = stack[depth - n + i];
            stack[depth - n + i].keys.release();
        }
        depth -= n;
        for (u32 i = 1; i < n && same_count; ++i)
            if (out[i].keys->count != out[0].keys->count)
                return fail(eval_failure::malformed);
        return true;
    }
    void reset_holder(const bone_mask& mask)
    {
        holder.reset(object_math::identity_matrix, mask, params.parents, params.bone_count);
    }
    // One entry; false on a failure.
    bool run(ecommand op, const command& operand);
    bool sample(const command& operand);
    bool rest();
    bool identity();
    bool merge(const command& operand);
    // Pops the n inputs of a blend and pushes their result.
    bool blend(ecommand op, const command& operand, u32 n);
    bool scale(const command& operand);
    void locks(ecommand op, const command& operand);
};

bool machine::sample(const command& operand)
{
    keys_data* out = push();
    if (out)
        process_cmd_motion(current, motion_bones, operand, out->keys, params.bind_keys);
    return out != nullptr;
}

bool machine::rest()
{
    keys_data* out = push();
    if (!out)
        return false;
    // Keys are packed without gaps: for a mask of bones 2 and 5, key 0 belongs to bone 2 and key 1
    // to bone 5.
    u32 n = 0;
    for (u32 bone = 0; bone < 128; ++bone)
        if (current.test(bone))
            out->keys[n++] = params.bind_keys[bone];
    return true;
}

bool machine::identity()
{
    keys_data* out = push();
    if (!out)
        return false;
    for (u32 k = 0; k < out->count; ++k)
        out->keys[k] = key{};
    return true;
}

bool machine::merge(const command& operand)
{
    current = operand.mask() & valid;
    bones_keys in[2];
    // The inputs usually cover different bones, so their key counts may differ here.
    if (!pop(in, 2, false))
        return false;
    // Bones {0, 1} and {1, 2} give room for three keys. The entry carries this union as its mask,
    // and its count is then set to the number of keys the kernel reports.
    const bone_mask both = in[0].mask | in[1].mask;
    keys_data* out = push(both, both.count());
    if (out)
        out->count =
            u16(process_cmd_merge(both, out->keys, in[0].mask, in[0].keys->keys, in[1].mask, in[1].keys->keys));
    return out != nullptr;
}

// Key k of every input is taken to be the same bone. Only the counts are compared, so the inputs
// must have been built under the same mask; the result takes the first one's.
bool machine::blend(ecommand op, const command& operand, u32 n)
{
    bones_keys in[4];
    if (!pop(in, n))
        return false;
    keys_data* out = push(in[0].mask, in[0].keys->count);
    if (!out)
        return false;
    if (n == 2)
        process_cmd_blend(op, operand, in[0].keys->keys, in[1].keys->keys, out->keys, out->count);
    else
        process_cmd_blends(op, operand, in[0].keys->keys, in[1].keys->keys, in[2].keys->keys,
                           n == 4 ? in[3].keys->keys : nullptr, out->keys, out->count);
    return true;
}

bool machine::scale(const command& operand)
{
    if (!depth)
        return fail(eval_failure::malformed);
    keys_data& a = *stack[depth - 1].keys.get();
    // Works in place on the top entry, so no further buffer is needed.
    normalize_weights_add1(a.keys, operand.weight(0), a.count);
    return true;
}

// Locks are recorded from the entry below the top (the pose before the
// layer) and solved on the top (the pose after it).
void machine::locks(ecommand op, const command& operand)
{
    const auto* table = operand.get<const u8*>(0);
    const u32 count = operand.bytes[8], stride = operand.bytes[9];
    if (op == ecommand::ik_add_locks) {
        // Earlier locks are dropped even when there is no entry below, so the solve that follows
        // finds none and leaves the pose alone.
        ik.reset();
        if (depth < 2)
            return;
        const bones_keys& below = stack[depth - 2];
        reset_holder(below.mask);
        ik.add_locks(below.keys->keys, below.keys->count, table, stride, count, params.chains, params.chain_count,
                     holder);
    } else if (depth && !ik.empty()) {
        const bones_keys& top = stack[depth - 1];
        reset_holder(top.mask);
        ik.solve_locks(top.keys->keys, top.keys->count, table, stride, count, params.chains, params.chain_count,
                       operand.get<float>(12), holder);
    }
}

bool machine::run(ecommand op, const command& operand)
{
    switch (op) {
    case ecommand::set_motion_bones: motion_bones = operand.mask(); return true;
    case ecommand::sample_motion: return sample(operand);
    case ecommand::rest_pose:
    case ecommand::no_motion_rest: return rest();
    case ecommand::identity_pose:
    case ecommand::no_motion_identity: return identity();
    case ecommand::set_mask: current = operand.mask() & valid; return true;
    case ecommand::merge: return merge(operand);
    case ecommand::add_first:
    case ecommand::add_second:
    case ecommand::lerp:
    case ecommand::add_both:
    case ecommand::lerp_additive: return blend(op, operand, 2);
    case ecommand::blend3: return blend(op, operand, 3);
    case ecommand::blend4: return blend(op, operand, 4);
    case ecommand::scale_additive: return scale(operand);
    case ecommand::ik_add_locks:
    case ecommand::ik_solve_locks: locks(op, operand); return true;
    // Opcodes without a case are skipped and do not fail the program.
    default: return true;
    }
}

} // namespace

// Runs the program and hands back its top entry; entries left below are ignored. `mask` and
// `result` are written only on success.
bool process_cmds(const cstack_item& program, bone_mask& mask, datas_t<keys_data>& result, keys_pool& pool,
                  const exec_params& params, eval_failure& failure)
{
    machine m(pool, params);
    for (u32 i = 0; i < program.count; ++i)
        if (!m.run(ecommand(program.ops[i]), program.operands[i])) {
            failure = m.failure;
            return false;
        }
    if (!m.depth) {
        failure = eval_failure::empty;
        return false;
    }
    result = m.stack[m.depth - 1].keys;
    mask = m.stack[m.depth - 1].mask;
    return true;
}

void skeleton_tables::build(const uskeleton::skeleton_value& skeleton)
{
    bone_count = skeleton.bones.size() < 128 ? skeleton.bones.size() : 128;
    for (u32 b = 0; b < bone_count; ++b) {
        const uskeleton::bone_def& bone = skeleton.bones[b];
        // A parent outside the table becomes 255. Bone indices end at 127, so this cannot be
        // confused with a real parent.
        parents[b] = bone.parent_id < bone_count ? u8(bone.parent_id) : u8(255);
        bind_keys[b] = {bone.q, bone.t, {0, 0, 0, 0}};
    }
}

void skeleton_tables::fill(exec_params& params, const uskeleton::skeleton_value& skeleton) const
{
    // Only pointers are stored: these tables and the skeleton's chain array must outlive every use
    // of params.
    params.parents = parents;
    params.bind_keys = bind_keys;
    params.bone_count = bone_count;
    params.chains = skeleton.ik_chains.data();
    params.chain_count = skeleton.ik_chains.size();
}

bool calc_as_task(exec_params& params, const cmds_t& list, const char*, const char*)
{
    params.failure = eval_failure::none;
    if (!params.parents || !params.bind_keys || !params.bone_count || params.bone_count > 128) {
        params.failure = eval_failure::empty;
        return false;
    }
    // A list that refused a command may lack inputs or combining commands, so it is rejected as a
    // whole and not evaluated in part.
    if (list.overflowed) {
        params.failure = eval_failure::room;
        return false;
    }
    cstack stack;
    cstack_item program;
    if (!linearize_cmds(list.opcodes, list.operands.data(), list.size(), stack, program)) {
        // Zero entries without a recorded failure means that the list ran but produced no pose.
        params.failure = stack.failure != eval_failure::none ? stack.failure : eval_failure::empty;
        return false;
    }
    // Declared before `result` so that it is destroyed after it: the handle gives its buffer back
    // to this pool.
    keys_pool pool;
    datas_t<keys_data> result;
    bone_mask mask;
    if (!process_cmds(program, mask, result, pool, params, params.failure))
        return false;
    const u32 count = result.get()->count;
    // Both output pointers are optional. Keys are packed in the order of the mask's bones, so the
    // caller needs out_mask to assign them.
    if (params.out_keys)
        std::memcpy(params.out_keys, result.get()->keys, count * sizeof(key));
    if (params.out_count)
        *params.out_count = count;
    params.out_mask = mask;
    return true;
}

} // namespace as

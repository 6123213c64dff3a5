#pragma once
// The pose program of the animation graph: the command list that blocks
// emit during calculate, and calc_as_task, which evaluates it into one
// local key (rotation, translation, scale) per bone.
//
// Blocks never compute poses. Each appends postfix commands to the list
// (as_block.h, calculate): a source emits one motion command (21, 22) or
// nothing; a combining block emits its inputs, first input first, then one
// combining command, or none when only one input produced output; a block
// that restricts bones emits a mask (19) before its commands and a merge (8)
// after them. The control starts every list with command 19 carrying all of
// the skeleton's bones (graph_runner::prepare_cmds).
//
// The evaluator (as_eval.cpp) linearises the list into one program,
// simplifies it (weights near 0 and 1 drop whole inputs before any key is
// computed), and runs it on a stack of key sets with the pose kernels of
// as_pose_kernels.h and the two-bone IK of animation/ik/ik_solver.h.
//
// Room is fixed: 1,024 commands in a list, 640 entries in a program, 12
// entries on each stack, 12 key buffers. A command past the list's room is
// refused (the list marks itself overflowed); an evaluation that would pass
// any other limit fails as a whole (calc_as_task answers false, says why in
// exec_params::failure), so the control computes its bones without the
// graph. Nothing ever overruns.
//
// Threads: a list belongs to one control; calc_as_task keeps all its state
// in its own frame (about 230 KB of stack: call it on a thread with the
// usual stack, never on a small one) and only reads the list, the motions
// and the skeleton's tables, so skeletons evaluate on several threads at
// once.

#include <cstring>

#include "animation/motion/motion.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/containers/sbitarray.h"
#include "core/containers/u_vector.h"
#include "core/types.h"

namespace as {

using bone_mask = sbitarray<128>;

// Opcodes. 1 to 7 and 16 occur only in linear programs, 19 to 22 only in
// emitted lists.
enum class ecommand : u8 {
    set_motion_bones = 1,    // mask: bones the next sample takes from the motion
    sample_motion = 2,       // u16 frame, u16 fraction / 65535, u32 bit 31 additive, curve data
    rest_pose = 3,           // push bind-pose keys
    identity_pose = 4,       // push identity keys
    no_motion_rest = 5,      // push bind-pose keys
    no_motion_identity = 6,  // push identity keys
    set_mask = 7,            // mask: the current mask
    merge = 8,               // mask of the result: pop two, push their union
    add_first = 9,           // w0, w1: the first is a difference added onto the second
    add_second = 10,         // w0, w1: the second is a difference added onto the first
    lerp = 11,               // w0, w1: toward the second by w1
    blend3 = 12,             // w0, w1, w2 in push order
    blend4 = 13,             // w0 .. w3 in push order
    add_both = 14,           // w0, w1: two differences, the second added weighted
    lerp_additive = 15,      // w0, w1: lerp of two differences
    scale_additive = 16,     // w0: one difference scaled
    ik_add_locks = 17,       // lock table, count, stride: record lock targets
    ik_solve_locks = 18,     // the same and a weight: solve toward them
    mask = 19,               // mask for the commands that follow
    scale_weight = 20,       // w0: weight the top input (a difference)
    motion = 21,             // mask under which the motion is sampled
    motion_params = 22,      // flags, time in seconds, motion
};

// The 16-byte operand of a command. Masks fill it; weights are the four
// floats; sample and IK operands keep a pointer in bytes 8 to 15.
struct alignas(16) command {
    u8 bytes[16] = {};

    static command of_mask(const bone_mask& mask)
    {
        command out;
        std::memcpy(out.bytes, mask.words, sizeof(out.bytes));
        return out;
    }
    static command of_weights(float w0, float w1 = 0, float w2 = 0, float w3 = 0)
    {
        command out;
        const float w[4] = {w0, w1, w2, w3};
        std::memcpy(out.bytes, w, sizeof(out.bytes));
        return out;
    }
    // An IK operand (ecommand::ik_add_locks, ik_solve_locks): the lock
    // table, its count and record size, and the weight of a solve.
    static command of_locks(const void* table, u8 count, u8 stride, float weight = 0)
    {
        command out;
        out.set<const void*>(0, table);
        out.bytes[8] = count;
        out.bytes[9] = stride;
        out.set<float>(12, weight);
        return out;
    }
    bone_mask mask() const
    {
        bone_mask out;
        std::memcpy(out.words, bytes, sizeof(bytes));
        return out;
    }
    float weight(u32 index) const { return get<float>(4 * index); }
    const void* pointer() const { return get<const void*>(8); }
    void set_pointer(const void* p) { set<const void*>(8, p); }

    template <class T>
    T get(u32 offset) const
    {
        T out;
        std::memcpy(&out, bytes + offset, sizeof(T));
        return out;
    }
    template <class T>
    void set(u32 offset, T value)
    {
        std::memcpy(bytes + offset, &value, sizeof(T));
    }
};
static_assert(sizeof(command) == 16);
static_assert(sizeof(void*) == 8, "operands keep 64-bit pointers in bytes 8 to 15");

// Flags of motion_params (byte 0).
inline constexpr u8 motion_looped = 0x01;
inline constexpr u8 motion_additive = 0x02;
inline constexpr u8 motion_reversed = 0x04;

// The command list: opcode i is opcodes[i], its operand operands[i].
struct cmds_t {
    static constexpr u32 capacity = 1024;

    u8 opcodes[capacity];
    u_vector16<command> operands;
    // A command was refused for want of room (or memory); the list is not
    // evaluated until it is cleared.
    bool overflowed = false;

    u32 size() const { return operands.size(); }
    // Appends a command; false (and overflowed) when it does not fit.
    bool push(ecommand op, const command& operand);
    // Back to the first `count` commands (a block undoing its emission).
    void cut(u32 count);
    void clear();
};

// Appends the motion command (21 with the mask, 22 with flags, time and
// motion); `id` is not used. False when the list is full or there is no
// motion.
bool create_motion(cmds_t& list, const bone_mask& mask, const uskeleton::motion* m, u16 id, float time, bool looped,
                   bool additive, bool reversed);

// Why an evaluation gave nothing.
enum class eval_failure : u8 {
    none = 0,
    empty = 1,        // the program produced no pose
    room = 2,         // a list, program, stack or buffer limit would be passed
    malformed = 3,    // a command found fewer inputs than it combines
};

// What calc_as_task needs of the skeleton, and where it writes.
struct exec_params {
    // Flag: the caller applies the keys through the skeleton's bone
    // callback under the result mask.
    static constexpr u8 flag_bone_callback = 0x04;

    const u8* parents = nullptr;                       // one per bone, 255 for none
    const uskeleton::motion_key* bind_keys = nullptr;  // one per bone
    u32 bone_count = 0;
    const uskeleton::ik_chain* chains = nullptr;
    u32 chain_count = 0;
    u8 flags = 0;
    // Out: the keys of the result mask's bones in bone order (room for 128),
    // their count, and the mask.
    uskeleton::motion_key* out_keys = nullptr;
    u32* out_count = nullptr;
    bone_mask out_mask;
    eval_failure failure = eval_failure::none;
};

// The parent table and bind keys of a skeleton's bones (its first 128), as
// exec_params points at them.
struct skeleton_tables {
    u32 bone_count = 0;
    u8 parents[128];
    uskeleton::motion_key bind_keys[128];

    void build(const uskeleton::skeleton_value& skeleton);
    // params' skeleton fields: these tables and the skeleton's IK chains.
    void fill(exec_params& params, const uskeleton::skeleton_value& skeleton) const;
};

// Evaluates the list into params' output; the names are not used. False,
// with the output untouched and params.failure set, when the program
// produced nothing or could not be run.
bool calc_as_task(exec_params& params, const cmds_t& list, const char* name = nullptr,
                  const char* name2 = nullptr);

} // namespace as

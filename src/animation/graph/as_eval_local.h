#pragma once
// Inside the evaluator of pose programs (as_cmds.h): the linearisation
// stack, the keys pool and its counted references. Shared only by
// as_eval.cpp, as_pose_kernels.cpp, their tests and the benchmark.
//
// Everything here lives for one calc_as_task call, in its frame.

#include "animation/graph/as_cmds.h"

namespace as {

// One sub-program of the linearisation: entries (opcode and operand) and
// the mask that was current when it was started.
struct cstack_item {
    static constexpr u32 capacity = 640;

    u8 ops[capacity];
    command operands[capacity];
    u16 count = 0;
    bone_mask context;

    // Appends an entry; false when the item is full.
    bool append(ecommand op, const command& operand);
    // Appends all of `other`'s entries; false (appending nothing) when they
    // do not fit.
    bool append(const cstack_item& other);
    void remove(u32 index);
    void clear() { count = 0; }
    // Applies the five rewrites (set masks collapsed, empty inputs and
    // their combining commands dropped) until none matches.
    void optimize();
};

// The linearisation stack. A program deeper than the evaluation stack
// could never run, so the stack holds as many items and no more.
struct cstack {
    static constexpr u32 capacity = 12;

    cstack_item items[capacity];
    u32 count = 0;
    bone_mask mask;
    eval_failure failure = eval_failure::none;

    cstack_item* top() { return count ? &items[count - 1] : nullptr; }
    // A fresh item with the current mask as context; null (and a failure)
    // when the stack is full.
    cstack_item* push();
    void pop() { --count; }
    // Marks the linearisation failed; the first reason stays.
    void fail(eval_failure why)
    {
        if (failure == eval_failure::none)
            failure = why;
    }
    // Whether at least n items are there; a failure otherwise.
    bool has(u32 n);
};

// Linearisation steps (as_eval.cpp).
void create_motion(cstack& stack, const bone_mask& mask, const uskeleton::motion& m, float time, bool looped,
                   bool additive, bool reversed);
void process_blend(cstack& stack, ecommand kind, const command& operand);
void process_merge(cstack& stack, const bone_mask& mask);
void create_blend_nrm_wgt_a(cstack& stack, float weight);
// The program of the list's `count` commands in `out`; its entry count (0,
// with stack.failure set unless the list is merely empty, when it cannot be
// made).
u32 linearize_cmds(const u8* opcodes, const command* operands, u32 count, cstack& stack,
                   cstack_item& out);

// A buffer of keys, 16-byte aligned.
struct keys_data {
    static constexpr u32 capacity = 128;

    uskeleton::motion_key keys[capacity];
    u16 count = 0;
    keys_data* next_free = nullptr;
    u32 refs = 0;
};

// Twelve key buffers on a free list.
struct keys_pool {
    static constexpr u32 capacity = 12;

    keys_data buffers[capacity];
    keys_data* free = nullptr;
    u32 in_use = 0;
    u32 peak = 0;

    keys_pool() { reset(); }
    void reset();
    // A buffer with one reference; null when all twelve are in use.
    keys_data* take();
    void release(keys_data* data);
};

// A counted reference to a pooled buffer.
template <class T>
class datas_t {
public:
    datas_t() = default;
    datas_t(keys_pool* pool, T* data) : m_pool(pool), m_data(data) {}
    datas_t(const datas_t& other) : m_pool(other.m_pool), m_data(other.m_data)
    {
        if (m_data)
            ++m_data->refs;
    }
    datas_t& operator=(const datas_t& other)
    {
        if (this != &other) {
            datas_t copy(other);
            swap(copy);
        }
        return *this;
    }
    ~datas_t() { release(); }

    void release()
    {
        if (m_data)
            m_pool->release(m_data);
        m_data = nullptr;
    }
    void swap(datas_t& other)
    {
        std::swap(m_pool, other.m_pool);
        std::swap(m_data, other.m_data);
    }
    T* get() const { return m_data; }
    T* operator->() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    keys_pool* m_pool = nullptr;
    T* m_data = nullptr;
};

// An entry of the evaluation stack: its keys and the mask they were made
// under.
struct bones_keys {
    bone_mask mask;
    datas_t<keys_data> keys;
};

// Runs a linear program; true with `result` referencing the top entry's
// keys and `mask` the current mask when the stack ends not empty. On a
// failure `failure` says why.
bool process_cmds(const cstack_item& program, bone_mask& mask, datas_t<keys_data>& result, keys_pool& pool,
                  const exec_params& params, eval_failure& failure);

} // namespace as

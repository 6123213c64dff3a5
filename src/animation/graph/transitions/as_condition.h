#pragma once
// as::condition: when a transition may be taken (every transition kind
// carries one). Four kinds of test must all hold: event tests (an event of
// the source that has just fired, or how the source's and the target's
// coming events line up), a progress threshold and a current-time
// threshold on the source, and tests on graph parameter values
// (as::param_condition). The state asks each candidate transition's
// condition whether it may be taken now or, predicting in pre-update, at
// what moment of the coming step; the earliest moment cuts the step.
//
// Script record, in order: "request_cond" stringz (the request name that
// selects the transition; not read by the evaluation), "events_cond"
// string array, "max_wait_time" u32, "flags" bool8 (bit 0
// next_event_match, bit 1 no_event_ahead), "progress_cond" fp32,
// "current_time_cond" fp32 (negative: no test), "param_cond_cnt_pre" u32
// n, n sections "param_cond%d" ("param" the parameter's name, the variants
// "value0" and "value1", "op" u8), "param_cond_cnt" u32 (n again). A
// variant is "<name>_type0" u8, its payload by type ("_fp32", "_str",
// "_u16"; none for empty and any other type), then "<name>_type1" u8; a
// second code that differs empties the value as that type (as no type at
// all when the form stores nothing of that type, so that what is read
// saves and reads back the same).
//
// Damage: a parameter-test or event count beyond the data left, or a final
// count above the first, fails the archive ("!") without sizing anything
// from it. Parameter indexes are checked on every read: one past the
// values reads as an empty value, one past the skeleton's parameters has no
// period.
//
// Threads: read-only while graphs run; evaluated on the thread of the
// owning control's step.

#include "animation/graph/as_block.h"
#include "animation/skeleton/variant.h"

namespace as {

struct param_condition {
    static constexpr u8 op_empty = 0;
    static constexpr u8 op_set = 1;
    static constexpr u8 op_range = 2;
    static constexpr u8 no_op = 0xFF;

    uskeleton::variant value0;
    uskeleton::variant value1;
    u16 param = block_data::no_param;
    u8 op = no_op;
};

bool valid_param_cond(const param_condition& cond);
// One parameter test against the values of a step; `skeleton` gives the
// parameters' periods (may be null).
bool evaluate_param_condition(const param_condition& cond, const param_values* values,
                              const uskeleton::skeleton_value* skeleton, int unused = 0);

// One variant under `name` in the script form above.
void load(u_archive& in, const char* name, uskeleton::variant& value);
void save(u_archive& out, const char* name, const char* caption, const uskeleton::variant& value);

class condition {
public:
    static constexpr u8 next_event_match = 0x01;
    static constexpr u8 no_event_ahead = 0x02;
    static constexpr u32 wait_forever = 10000;

    // The future test's answers.
    enum future : int { fails = 0, passes = 1, undecided = 2 };

    condition() = default;
    condition(const condition& other) { *this = other; }
    condition& operator=(const condition& other);

    // Whether the transition from `source` (with its record) to `target`
    // may be taken; `time` gets the moment (the start time unless an event
    // or a predicted threshold says later).
    bool evaluate(int predict, u32 start, u32 limit, u32& time, const int* ended, const block_data* source,
                  const runtime_data* source_rd, const block_data* target, const event_names& transition_events,
                  update_context& context) const;

    bool check_event_cond(u32 start, u32& time, const block_data* source, const runtime_data* source_rd,
                          const block_data* target, const event_names& transition_events,
                          update_context& context) const;
    future check_future_cond(u32 start, u32& time, const block_data* source, const runtime_data* source_rd,
                             const block_data* target, const event_names& transition_events,
                             update_context& context) const;
    bool check_progress_cond(int predict, u32 start, u32 limit, u32& time, const int* ended,
                             const block_data* source, const runtime_data* source_rd, const calc_context& calc,
                             float& value) const;
    bool check_current_time_cond(int predict, u32 start, u32 limit, u32& time, const block_data* source,
                                 const runtime_data* source_rd, const calc_context& calc, float& value) const;
    bool check_params_cond(const update_context& context) const;

    void load_dynamic(const block_data& owner, u_archive& in, const ls_context& context);
    void save_dynamic(const block_data& owner, u_archive& out, const ls_context& context) const;

    str_shared request_cond;
    event_names events_cond;
    u_vector<param_condition> param_conds;
    float progress_cond = -1.0f;
    float current_time_cond = -1.0f;
    u32 max_wait_time = wait_forever;
    u8 flags = 0;
};

} // namespace as

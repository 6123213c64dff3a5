/*
 * Decides whether an animation transition may be taken and at what time, and reads and writes the
 * condition behind that decision. The evaluation runs event, progress, current-time and parameter
 * tests in that order, stops at the first failure, and lets the tests share one output time that
 * starts as unset and falls back to the start time. Event tests look at events already fired
 * before asking the source and target blocks about coming ones. Parameter tests compare typed
 * variants, where the parameter's own type picks the comparison. The load and save halves must
 * keep the same keys in the same order.
 */
#include "animation/graph/transitions/as_condition.h"

#include <cmath>
#include <cstdio>

#include "animation/graph/as_events.h"
#include "core/archive/u_archive.h"

namespace as {

namespace {

// The smallest script form of one parameter test: the parameter's name,
// both variants' two type bytes and the operator, a byte each at least.
constexpr u32 least_param_cond_bytes = 6;

// Types compared through as_u16(); a parameter of one of them can be tested against a u16 bound.
bool u16_class(u8 kind)
{
    return kind == uskeleton::variant_u16 || kind == uskeleton::variant_packed || kind == uskeleton::variant_attp;
}

// Whether a bound of this type tests a parameter of type `kind`.
bool bound_matches(const uskeleton::variant& bound, u8 kind)
{
    // Packed and attp bounds fall to the default and never make a parameter eligible by
    // themselves, though u16_range still applies such a bound once the other one has matched.
    switch (bound.kind()) {
    case uskeleton::variant_empty:
    case uskeleton::variant_fp32:
    case uskeleton::variant_string:
        return bound.kind() == kind;
    case uskeleton::variant_u16:
        return u16_class(kind);
    default:
        return false;
    }
}

// Has static lifetime, so value_at can return a reference to it for an absent parameter.
const uskeleton::variant empty_value;

const uskeleton::variant& value_at(const param_values* values, u16 index)
{
    // A null list or an index past its end reads as an empty parameter rather than an error, so
    // op_empty passes on it and op_set fails.
    return values && index < values->size() ? (*values)[index] : empty_value;
}

float period_of(const uskeleton::skeleton_value* skeleton, u16 index)
{
    // Zero means not periodic: float_range then makes no shifted attempts.
    return skeleton && index < skeleton->params.size() ? skeleton->params[index].loop : 0.0f;
}

// [value0, value1) where the bounds are floats, open where they are not;
// with a period, p shifted by one period either way may lie in it.
bool float_range(const param_condition& cond, float p, float period)
{
    // A non-float bound becomes an infinity, which leaves that side open.
    const float low = cond.value0.kind() == uskeleton::variant_fp32 ? cond.value0.fp32() : -INFINITY;
    const float high = cond.value1.kind() == uskeleton::variant_fp32 ? cond.value1.fp32() : INFINITY;
    if (p >= low && p < high)
        return true;
    if (period < 1e-7f)
        return false;
    // With a period of 1 and bounds 0.9 and 1.1, p = 0.05 fails directly but passes as 1.05. One
    // shift each way is tried, so a p several periods away is not brought back into range.
    return (p - period >= low && p - period < high) || (p + period >= low && p + period < high);
}

// The two bounds are alternatives here, not a range: equality with either one passes.
bool string_match(const param_condition& cond, const str_shared& p)
{
    if (p.size() != 0)
        return p == cond.value0.string() || p == cond.value1.string();
    return cond.value0.string().size() == 0 || cond.value1.string().size() == 0;
}

// Both ends are inclusive, unlike the float range: bounds 3 and 7 accept 7. A bound outside the
// u16 class leaves its side open.
bool u16_range(const param_condition& cond, u16 x)
{
    const bool above = !u16_class(cond.value0.kind()) || cond.value0.as_u16() <= x;
    const bool below = !u16_class(cond.value1.kind()) || x <= cond.value1.as_u16();
    return above && below;
}

bool contains(const event_names& names, const str_shared& name)
{
    for (const str_shared& each : names)
        if (each == name)
            return true;
    return false;
}

// A variant's key: its name and a suffix, cut to the buffer.
struct key_of {
    // snprintf cuts the key to 63 characters and a terminator. The callers pass c_str() of a
    // temporary, which lives until the end of the full call expression, so the pointer must not be
    // kept beyond it.
    key_of(const char* name, const char* suffix) { std::snprintf(text, sizeof text, "%s%s", name, suffix); }
    const char* c_str() const { return text; }
    char text[64];
};

} // namespace

// ---- parameter tests ---------------------------------------------------------------

bool valid_param_cond(const param_condition& cond)
{
    // Checks only that a parameter and an operator were chosen; the bounds are not looked at.
    return cond.param != block_data::no_param && cond.op != param_condition::no_op;
}

namespace {

// One parameter test on the value p of its parameter.
inline bool test_value(const param_condition& cond, const uskeleton::variant& p,
                       const uskeleton::skeleton_value* skeleton)
{
    const u8 t = p.kind();
    // Passes for a missing value and also for one of another type: with a float value0, a u16
    // parameter counts as empty. This must come before the bound check, which would reject such a
    // mismatch.
    if (cond.op == param_condition::op_empty)
        return t == uskeleton::variant_empty || t != cond.value0.kind();
    if (cond.op == param_condition::op_set)
        return t != uskeleton::variant_empty;
    // One matching bound is enough, which is what allows ranges open on one side.
    if (!bound_matches(cond.value0, t) && !bound_matches(cond.value1, t))
        return false;
    if (cond.op != param_condition::op_range)
        return false;
    if (t == uskeleton::variant_fp32)
        return float_range(cond, p.fp32(), period_of(skeleton, cond.param));
    if (t == uskeleton::variant_string)
        return string_match(cond, p.string());
    // Takes the u16 class and also an empty parameter, which gets this far when one of the bounds
    // is empty. With no u16-class bound both sides are open and the test passes.
    return u16_range(cond, p.as_u16());
}

} // namespace

// Unlike check_params_cond, this does not skip a condition without parameter or operator; a caller
// wanting that calls valid_param_cond first.
bool evaluate_param_condition(const param_condition& cond, const param_values* values,
                              const uskeleton::skeleton_value* skeleton, int)
{
    return test_value(cond, value_at(values, cond.param), skeleton);
}

// ---- variants in scripts -----------------------------------------------------------

namespace {

// The types whose values the script form stores.
bool stored_form(u8 kind)
{
    // Must list the same types that load and save have cases for; a type added there belongs here
    // too.
    return kind == uskeleton::variant_empty || kind == uskeleton::variant_fp32 || kind == uskeleton::variant_string ||
           kind == uskeleton::variant_u16;
}

} // namespace

void load(u_archive& in, const char* name, uskeleton::variant& value)
{
    // The first type code decides which value key is read next, so it has to be read before the
    // value.
    const u8 kind = in.r_u8(0, key_of(name, "_type0").c_str());
    switch (kind) {
    case uskeleton::variant_empty:
        value.reset(uskeleton::variant_empty);
        break;
    case uskeleton::variant_fp32:
        value = uskeleton::variant::number(in.r_fp32(0, key_of(name, "_fp32").c_str()));
        break;
    case uskeleton::variant_string:
        value = uskeleton::variant::string(in.r_str(0, key_of(name, "_str").c_str()));
        break;
    case uskeleton::variant_u16:
        value = uskeleton::variant::uint16(in.r_u16(0, key_of(name, "_u16").c_str()));
        break;
    default:
        break;
    }
    // A differing second code empties the value as that type; a type this
    // form stores nothing of would not read back, so it empties it alone.
    const u8 second = in.r_u8(0, key_of(name, "_type1").c_str());
    if (second != kind)
        value.reset(stored_form(second) ? second : u8(uskeleton::variant_empty));
}

void save(u_archive& out, const char* name, const char* caption, const uskeleton::variant& value)
{
    (void)caption;
    const u8 kind = value.kind();
    out.w_u8(0, key_of(name, "_type0").c_str(), "u8", kind);
    switch (kind) {
    case uskeleton::variant_fp32:
        out.w_fp32(0, key_of(name, "_fp32").c_str(), "fp32", value.fp32());
        break;
    case uskeleton::variant_string:
        out.w_str(0, key_of(name, "_str").c_str(), "stringz", value.string());
        break;
    case uskeleton::variant_u16:
        out.w_u16(0, key_of(name, "_u16").c_str(), "u16", value.as_u16());
        break;
    default:
        break;
    }
    // Writing the same code twice makes load keep the value it has just read.
    out.w_u8(0, key_of(name, "_type1").c_str(), "u8", kind);
}

// ---- the condition -----------------------------------------------------------------

condition& condition::operator=(const condition& other)
{
    // Needed for correctness, not just speed: clearing param_conds below would also empty the
    // source if both were the same object.
    if (this == &other)
        return *this;
    request_cond = other.request_cond;
    (void)events_cond.assign(other.events_cond.begin(), other.events_cond.end());
    param_conds.clear();
    (void)param_conds.assign(other.param_conds.begin(), other.param_conds.end());
    flags = other.flags;
    max_wait_time = other.max_wait_time;
    progress_cond = other.progress_cond;
    current_time_cond = other.current_time_cond;
    return *this;
}

bool condition::evaluate(int predict, u32 start, u32 limit, u32& time, const int* ended, const block_data* source,
                         const runtime_data* source_rd, const block_data* target,
                         const event_names& transition_events, update_context& context) const
{
    // The largest u32 marks the time as unset, so that taking the smaller of two times works from
    // the first test on.
    time = 0xFFFFFFFFu;
    if (!events_cond.empty() && !check_event_cond(start, time, source, source_rd, target, transition_events, context))
        return false;
    // A negative threshold switches its test off, while 0 still counts as set. The calc context is
    // built only when one of the two is needed.
    if (progress_cond >= 0.0f || current_time_cond >= 0.0f) {
        const calc_context calc = calc_of(context);
        float value = 0;
        if (progress_cond >= 0.0f &&
            !check_progress_cond(predict, start, limit, time, ended, source, source_rd, calc, value))
            return false;
        if (current_time_cond >= 0.0f &&
            !check_current_time_cond(predict, start, limit, time, source, source_rd, calc, value))
            return false;
    }
    if (!check_params_cond(context))
        return false;
    // No test proposed a time, as when only parameters were checked, so the transition happens at
    // the start.
    if (time == 0xFFFFFFFFu)
        time = start;
    return true;
}

bool condition::check_event_cond(u32 start, u32& time, const block_data* source, const runtime_data* source_rd,
                                 const block_data* target, const event_names& transition_events,
                                 update_context& context) const
{
    if (events_cond.empty())
        return true;
    if (context.events && !context.events->empty()) {
        // Done before any lookup in the list.
        context.events->make_valid();
        for (const str_shared& name : events_cond) {
            // The first name in events_cond order that has fired decides, even if a later name
            // fired at a smaller offset.
            const anim_event* fired = context.events->find(name);
            if (!fired)
                continue;
            // Offsets count from the start: start 1000 and offset 40 give 1040, kept only if it is
            // below the time so far.
            const u32 at = start + fired->offset;
            time = at < time ? at : time;
            return true;
        }
    }
    switch (check_future_cond(start, time, source, source_rd, target, transition_events, context)) {
    case passes:
        return true;
    case fails:
        return false;
    default:
        // An undecided outlook passes when a finite wait was set and fails when the condition
        // waits forever. The time stays untouched here, so evaluate falls back to start.
        return max_wait_time != wait_forever;
    }
}

condition::future condition::check_future_cond(u32 start, u32& time, const block_data* source,
                                               const runtime_data* source_rd, const block_data* target,
                                               const event_names& transition_events,
                                               update_context& context) const
{
    float t1 = 0, t2 = 0;
    str_shared n1, n2;
    // Tested before no_event_ahead, so it wins when both flags are set. The source's next event
    // among the transition's events must be one this condition names.
    if (flags & next_event_match) {
        if (!source || !source->next_event(source_rd, transition_events, context, t1, n1))
            return undecided;
        if (!contains(events_cond, n1))
            return fails;
        time = start;
        return passes;
    }
    // Here the search covers this condition's own events, and finding none is what passes; a
    // missing source counts as none.
    if (flags & no_event_ahead) {
        if (source && source->next_event(source_rd, events_cond, context, t1, n1))
            return undecided;
        time = start;
        return passes;
    }
    if (!target || transition_events.empty())
        return fails;
    // Names wanted by both the condition and the transition; source and target are each asked for
    // their next event among these.
    event_names common;
    for (const str_shared& name : events_cond)
        if (contains(transition_events, name) && !common.push_back(name))
            return undecided;
    if (common.empty())
        return undecided;
    if (!source || !source->next_event(source_rd, common, context, t1, n1) ||
        !target->next_event_nodata(common, context, t2, n2))
        return undecided;
    if (!(n1 == n2))
        return fails;
    // Both sides meet the same event next, and the target must not reach it before the source,
    // within 0.001. With t1 = 0.5, t2 = 0.7 or 0.4995 passes and 0.3 fails.
    if (t2 >= t1 || std::fabs(t1 - t2) < 0.001f) {
        time = start;
        return passes;
    }
    return fails;
}

bool condition::check_progress_cond(int predict, u32 start, u32 limit, u32& time, const int* ended,
                                    const block_data* source, const runtime_data* source_rd,
                                    const calc_context& calc, float& value) const
{
    if (!source)
        return true;
    // Prediction caps the time at the limit, then asks the source about a point just past the
    // threshold, 0.501 for 0.5. Without prediction the current value is compared and the time is
    // left alone.
    if (predict) {
        time = limit < time ? limit : time;
        value = progress_cond + 0.001f;
        return source->check_progress(source_rd, value, start, calc, time);
    }
    // A source that cannot report its progress does not block the transition.
    if (!source->progress(source_rd, calc, value))
        return true;
    // Adds a whole pass once the end was reached: with a threshold of 0.9, a progress of 0.05
    // counts as 1.05 and passes.
    if (ended && *ended)
        value += 1.0f;
    return value >= progress_cond;
}

bool condition::check_current_time_cond(int predict, u32 start, u32 limit, u32& time, const block_data* source,
                                        const runtime_data* source_rd, const calc_context& calc,
                                        float& value) const
{
    if (!source)
        return true;
    // Same scheme as the progress test, but with no correction for a reached end.
    if (predict) {
        time = limit < time ? limit : time;
        value = current_time_cond + 0.001f;
        return source->check_current_time_f(source_rd, value, start, calc, time);
    }
    if (!source->current_time_f(source_rd, calc, value))
        return true;
    return value >= current_time_cond;
}

bool condition::check_params_cond(const update_context& context) const
{
    // Pointer and count are taken once for the loop; a missing list gives count 0, so each
    // parameter reads as empty.
    const uskeleton::variant* values = context.params ? context.params->data() : nullptr;
    const u32 count = context.params ? context.params->size() : 0;
    for (const param_condition& cond : param_conds) {
        // An unfinished test is skipped, so it counts as passed; an empty list passes too.
        if (!valid_param_cond(cond))
            continue;
        const uskeleton::variant& p = cond.param < count ? values[cond.param] : empty_value;
        if (!test_value(cond, p, context.skeleton_data))
            return false;
    }
    return true;
}

// ---- the script --------------------------------------------------------------------

void condition::load_dynamic(const block_data& owner, u_archive& in, const ls_context& context)
{
    request_cond = in.r_str(0, "request_cond");
    (void)in.do_r_str_array(0, "events_cond", events_cond, 0);
    max_wait_time = in.r_u32(0, "max_wait_time");
    // Replaces only the two low bits and keeps the other flags as they were.
    flags = u8((flags & ~0x03) | (in.r_bool8(0, "flags") & 0x03));
    progress_cond = in.r_fp32(0, "progress_cond");
    current_time_cond = in.r_fp32(0, "current_time_cond");
    const u32 count = in.r_u32(0, "param_cond_cnt_pre");
    if (in.failed())
        return;
    // The count is checked before memory is taken for it: with 60 unread bytes at most 10 tests
    // can follow, so 11 is refused.
    if (count > 0xFFFF || count > u32(in.unread()) / least_param_cond_bytes || !param_conds.resize(count)) {
        in.fail("animation condition: %u parameter tests", count);
        return;
    }
    char name[24];
    for (u32 i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "%s%u", "param_cond", i);
        auto section = in.do_r_section(0, name);
        if (!section)
            break;
        param_condition& cond = param_conds[i];
        cond.param = owner.r_param_id(*section, context, "param", nullptr);
        load(*section, "value0", cond.value0);
        load(*section, "value1", cond.value1);
        cond.op = section->r_u8(0, "op");
    }
    // The second count may be smaller and cuts the tail: 5 read and 3 kept leaves the first three.
    // It can never add tests.
    const u32 kept = in.r_u32(0, "param_cond_cnt");
    if (kept > count)
        in.fail("animation condition: %u parameter tests kept of %u", kept, count);
    else
        (void)param_conds.resize(kept);
}

void condition::save_dynamic(const block_data& owner, u_archive& out, const ls_context& context) const
{
    out.w_str(0, "request_cond", "stringz", request_cond);
    out.do_w_str_array(0, "events_cond", "str_array16", events_cond);
    out.w_u32(0, "max_wait_time", "u32", max_wait_time);
    // Masked like the load, so flag bits above the low two are not stored.
    out.w_bool8_bits(0, "flags", "bool8", u8(flags & 0x03));
    out.w_fp32(0, "progress_cond", "fp32", progress_cond);
    out.w_fp32(0, "current_time_cond", "fp32", current_time_cond);
    out.w_u32(0, "param_cond_cnt_pre", "u32", param_conds.size());
    char name[24];
    for (u32 i = 0; i < param_conds.size(); ++i) {
        std::snprintf(name, sizeof name, "%s%u", "param_cond", i);
        auto section = out.do_w_section(0, name, "section");
        const param_condition& cond = param_conds[i];
        owner.w_param_id(*section, context, "param", "Param", cond.param);
        save(*section, "value0", "Value0", cond.value0);
        save(*section, "value1", "Value1", cond.value1);
        section->w_u8(0, "op", "u8", cond.op);
    }
    // Repeats the first count, so a load of this output keeps every test.
    out.w_u32(0, "param_cond_cnt", "u32", param_conds.size());
}

} // namespace as

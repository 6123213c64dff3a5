/*
 * Moves the reverb and echo records between memory and the archive through templates that name
 * each field once. load hands a template a reader, save a writer, and the same run of f calls then
 * fills or stores the record. A field's declared type picks the archive call, so changing a type
 * in the struct changes the file format in both directions. The record's name is handled outside
 * the templates, ahead of the other fields.
 */
#include "sound/defs/sound_effects.h"

#include "core/archive/u_archive.h"

namespace {

// One walk of a record's fields for both directions, in the file's order:
// the reader and the writer cannot drift apart.
struct reading {
    u_archive& ar;
    // The reference binds only to a field of exactly this type, so a type without an overload
    // fails to compile instead of being converted.
    void f(const char* name, float& v) { v = ar.r_fp32(0, name); }
    void f(const char* name, u32& v) { v = ar.r_u32(0, name); }
    void f(const char* name, u16& v) { v = ar.r_u16(0, name); }
    void f(const char* name, u8& v) { v = ar.r_u8(0, name); }
};
struct writing {
    u_archive& ar;
    // Taken by value because save walks a const record; the exact type still decides the width, so
    // a u8 field goes out through w_u8.
    void f(const char* name, float v) { ar.w_fp32(0, name, "fp32", v); }
    void f(const char* name, u32 v) { ar.w_u32(0, name, "u32", v); }
    void f(const char* name, u16 v) { ar.w_u16(0, name, "u16", v); }
    void f(const char* name, u8 v) { ar.w_u8(0, name, "u8", v); }
};

// The walker is passed by value so that callers can hand in a temporary. Reverb deduces to a const
// type when saving.
template <class Walk, class Reverb>
void walk_reverb(Walk w, Reverb& r)
{
    w.f("wet_dry_mix", r.wet_dry_mix);
    w.f("reflections_delay", r.reflections_delay);
    w.f("reverb_delay", r.reverb_delay);
    w.f("rear_delay", r.rear_delay);
    w.f("position_left", r.position_left);
    w.f("position_right", r.position_right);
    w.f("position_matrix_left", r.position_matrix_left);
    w.f("position_matrix_right", r.position_matrix_right);
    w.f("early_diffusion", r.early_diffusion);
    w.f("late_diffusion", r.late_diffusion);
    w.f("low_eq_gain", r.low_eq_gain);
    w.f("low_eq_cutoff", r.low_eq_cutoff);
    w.f("high_eq_gain", r.high_eq_gain);
    w.f("high_eq_cutoff", r.high_eq_cutoff);
    w.f("room_filter_freq", r.room_filter_freq);
    w.f("room_filter_main", r.room_filter_main);
    w.f("room_filter_hf", r.room_filter_hf);
    w.f("reflections_gain", r.reflections_gain);
    w.f("reverb_gain", r.reverb_gain);
    w.f("decay_time", r.decay_time);
    w.f("density", r.density);
    w.f("room_size", r.room_size);
    w.f("min_distance", r.min_distance);
    w.f("critical_distance", r.critical_distance);
    w.f("max_distance", r.max_distance);
    w.f("min_reverb", r.min_reverb);
    w.f("new_time", r.new_time);
    w.f("new_level", r.new_level);
}

// Shared head of both echo parts: a field added here enters the listener and the source section
// alike.
template <class Walk, class Part>
void walk_ranges(Walk& w, Part& p)
{
    w.f("level", p.level);
    w.f("min_distance", p.min_distance);
    w.f("max_distance", p.max_distance);
    w.f("min_echo", p.min_echo);
    w.f("max_echo", p.max_echo);
}

template <class Walk, class Part>
void walk_filters(Walk& w, Part& p)
{
    w.f("lpf_cutoff", p.lpf_cutoff);
    w.f("lpf_q", p.lpf_q);
    w.f("hpf_cutoff", p.hpf_cutoff);
    w.f("hpf_q", p.hpf_q);
}

template <class Walk, class Part>
void walk_listener(Walk w, Part& p)
{
    walk_ranges(w, p);
    w.f("base_distance", p.base_distance);
    // Names pair with array elements by index, so this table, the loop bound and the array size
    // must change together: four delays here, three in the source part.
    static const char* const delays[] = {"delay0", "delay1", "delay2", "delay3"};
    for (u32 i = 0; i < 4; ++i)
        w.f(delays[i], p.delay[i]);
    w.f("feedback", p.feedback);
    static const char* const taps[] = {"fbc0", "fbc1", "fbc2"};
    for (u32 i = 0; i < 3; ++i)
        w.f(taps[i], p.fbc[i]);
    walk_filters(w, p);
}

template <class Walk, class Part>
void walk_source(Walk w, Part& p)
{
    walk_ranges(w, p);
    static const char* const delays[] = {"delay0", "delay1", "delay2"};
    for (u32 i = 0; i < 3; ++i)
        w.f(delays[i], p.delay[i]);
    w.f("feedback", p.feedback);
    static const char* const taps[] = {"tap_gain0", "tap_gain1", "tap_gain2"};
    for (u32 i = 0; i < 3; ++i)
        w.f(taps[i], p.tap_gain[i]);
    walk_filters(w, p);
}

} // namespace

void reverb_def::load(u_archive& in)
{
    name = in.r_str(0, "name");
    walk_reverb(reading{in}, *this);
}

void reverb_def::save(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
    walk_reverb(writing{out}, *this);
}

void echo_def::load(u_archive& in)
{
    name = in.r_str(0, "name");
    // A section that does not open leaves its part untouched, which means all zeros in a fresh
    // record.
    if (auto part = in.do_r_section(0, "listener"))
        walk_listener(reading{*part}, listener);
    if (auto part = in.do_r_section(0, "source"))
        walk_source(reading{*part}, source);
}

void echo_def::save(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
    // The section handle lives until its if ends, so the listener section is released before the
    // source section is requested.
    if (auto part = out.do_w_section(0, "listener", "section"))
        walk_listener(writing{*part}, listener);
    if (auto part = out.do_w_section(0, "source", "section"))
        walk_source(writing{*part}, source);
}

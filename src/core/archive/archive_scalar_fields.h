#pragma once
// The scalar fields of the tagged archive, shared by the archive itself and
// by records (archive_record.h): one list of field types, names and debug
// tag types, over the few operations each of them stores a field with.
//
// Reader provides r_value<T>(key, name, type) (the field's own tag and its
// bytes), r_flags<T>(key, name) (the two tags of a flags field and its
// bytes) and r_link(key, name, type) (an id, and the bytes long_links
// adds). Writer provides w_value(name, type, own, value), w_flags(name,
// type, own, word, value) and w_link(name, type, own, id), where `type` is
// the caller's type name for the outer tag and `own` the field's own.

#include "core/archive/archive_types.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

template <class Reader>
class scalar_reads {
public:
    u8 r_u8(u64 key, const char* name) { return value<u8>(key, name, "u8"); }
    u16 r_u16(u64 key, const char* name) { return value<u16>(key, name, "u16"); }
    u32 r_u32(u64 key, const char* name) { return value<u32>(key, name, "u32"); }
    s32 r_s32(u64 key, const char* name) { return value<s32>(key, name, "s32"); }
    // Any non-zero byte is true.
    bool r_bool(u64 key, const char* name) { return value<u8>(key, name, "bool") != 0; }
    // Bit i holds flag i.
    u8 r_bool8(u64 key, const char* name) { return value<u8>(key, name, "bool8"); }
    float r_fp32(u64 key, const char* name) { return value<float>(key, name, "fp32"); }
    float r_angle(u64 key, const char* name) { return value<float>(key, name, "angle, fp32"); }
    _vec2<float> r_vec2f(u64 key, const char* name) { return value<_vec2<float>>(key, name, "vec2f"); }
    _vec3<float> r_vec3f(u64 key, const char* name) { return value<_vec3<float>>(key, name, "vec3f"); }
    _vec4<float> r_vec4f(u64 key, const char* name) { return value<_vec4<float>>(key, name, "vec4f"); }
    _vec2<float> r_ang2f(u64 key, const char* name) { return value<_vec2<float>>(key, name, "ang2f"); }
    _vec3<float> r_ang3f(u64 key, const char* name) { return value<_vec3<float>>(key, name, "ang3f"); }
    _vec3<s32> r_vec3i(u64 key, const char* name) { return value<_vec3<s32>>(key, name, "vec3i"); }
    _vec4<s32> r_vec4i(u64 key, const char* name) { return value<_vec4<s32>>(key, name, "vec4i"); }
    _vec4<s16> r_vec4s16(u64 key, const char* name) { return value<_vec4<s16>>(key, name, "vec4s16"); }
    u32 r_color_u32(u64 key, const char* name) { return value<u32>(key, name, "color, u32"); }
    _vec4<float> r_color_vec4f(u64 key, const char* name)
    {
        return value<_vec4<float>>(key, name, "color, vec4f");
    }
    u8 r_flags8(u64 key, const char* name) { return flags<u8>(key, name); }
    u16 r_flags16(u64 key, const char* name) { return flags<u16>(key, name); }
    u32 r_flags32(u64 key, const char* name) { return flags<u32>(key, name); }
    // Quantised floats: min + q * (max - min) / 255 (or / 65535), computed in
    // double precision.
    float r_fp32_q8(u64 key, const char* name, float min, float max)
    {
        return dequantise(value<u8>(key, name, "fp32_q8"), 255, min, max);
    }
    float r_fp32_q16(u64 key, const char* name, float min, float max)
    {
        return dequantise(value<u16>(key, name, "fp32_q16"), 65535, min, max);
    }
    matrix_43T r_pose_43T(u64 key, const char* name) { return value<matrix_43T>(key, name, "pose, matrix_43T"); }
    // A u16 id; with long_links the 16 bytes after it are skipped.
    archive_link r_entity_link(u64 key, const char* name) { return link(key, name, "entity_link, uobject_link"); }
    archive_link r_cover_link(u64 key, const char* name) { return link(key, name, "cover_link, ucover_link"); }

protected:
    static float dequantise(u32 q, u32 steps, float min, float max)
    {
        return float(double(min) + double(q) * (double(max) - double(min)) / double(steps));
    }

private:
    Reader& self() { return static_cast<Reader&>(*this); }
    template <class T>
    T value(u64 key, const char* name, const char* type)
    {
        return self().template r_value<T>(key, name, type);
    }
    template <class T>
    T flags(u64 key, const char* name)
    {
        return self().template r_flags<T>(key, name);
    }
    archive_link link(u64 key, const char* name, const char* type) { return self().r_link(key, name, type); }
};

template <class Writer>
class scalar_writes {
public:
    // `type` is the field's type name for its debug tag (archive_stream.h).
    void w_u8(u64, const char* name, const char* type, u8 v) { value(name, type, "u8", v); }
    void w_u16(u64, const char* name, const char* type, u16 v) { value(name, type, "u16", v); }
    void w_u32(u64, const char* name, const char* type, u32 v) { value(name, type, "u32", v); }
    void w_s32(u64, const char* name, const char* type, s32 v) { value(name, type, "s32", v); }
    void w_bool(u64, const char* name, const char* type, bool v) { value(name, type, "bool", u8(v ? 1 : 0)); }
    // The same field from a byte of bits kept elsewhere.
    void w_bool8_bits(u64, const char* name, const char* type, u8 bits) { value(name, type, "bool8", bits); }
    void w_fp32(u64, const char* name, const char* type, float v) { value(name, type, "fp32", v); }
    void w_angle(u64, const char* name, const char* type, float v) { value(name, type, "angle, fp32", v); }
    void w_vec2f(u64, const char* name, const char* type, const _vec2<float>& v) { value(name, type, "vec2f", v); }
    void w_vec3f(u64, const char* name, const char* type, const _vec3<float>& v) { value(name, type, "vec3f", v); }
    void w_vec4f(u64, const char* name, const char* type, const _vec4<float>& v) { value(name, type, "vec4f", v); }
    void w_ang2f(u64, const char* name, const char* type, const _vec2<float>& v) { value(name, type, "ang2f", v); }
    void w_ang3f(u64, const char* name, const char* type, const _vec3<float>& v) { value(name, type, "ang3f", v); }
    void w_vec3i(u64, const char* name, const char* type, const _vec3<s32>& v) { value(name, type, "vec3i", v); }
    void w_vec4i(u64, const char* name, const char* type, const _vec4<s32>& v) { value(name, type, "vec4i", v); }
    void w_vec4s16(u64, const char* name, const char* type, const _vec4<s16>& v) { value(name, type, "vec4s16", v); }
    void w_color_u32(u64, const char* name, const char* type, u32 v) { value(name, type, "color, u32", v); }
    void w_color_vec4f(u64, const char* name, const char* type, const _vec4<float>& v)
    {
        value(name, type, "color, vec4f", v);
    }
    void w_flags8(u64, const char* name, const char* type, u8 v) { flags(name, type, "flags8", "u8", v); }
    void w_flags16(u64, const char* name, const char* type, u16 v) { flags(name, type, "flags16", "u16", v); }
    void w_flags32(u64, const char* name, const char* type, u32 v) { flags(name, type, "flags32", "u32", v); }
    void w_pose_43T(u64, const char* name, const char* type, const matrix_43T& pose)
    {
        value(name, type, "pose, matrix_43T", pose);
    }
    // With long_links 16 zero bytes follow the id.
    void w_entity_link(u64, const char* name, const char* type, u16 id)
    {
        link(name, type, "entity_link, uobject_link", id);
    }
    void w_cover_link(u64, const char* name, const char* type, u16 id)
    {
        link(name, type, "cover_link, ucover_link", id);
    }

private:
    Writer& self() { return static_cast<Writer&>(*this); }
    template <class T>
    void value(const char* name, const char* type, const char* own, const T& v)
    {
        self().w_value(name, type, own, v);
    }
    template <class T>
    void flags(const char* name, const char* type, const char* own, const char* word, T v)
    {
        self().w_flags(name, type, own, word, v);
    }
    void link(const char* name, const char* type, const char* own, u16 id) { self().w_link(name, type, own, id); }
};

#pragma once
// The plain fields of a type record: a float, an angle, a vector, a count
// and a flag, each read and written under one key with the archive's tags.
// A record's own reader and writer derive from these and add its other
// kinds (names, tracks, sounds, sections), so the plain fields of every
// record are laid out alike.
//
// Same threading as the archive: one thread at a time per archive.

#include "core/archive/u_archive.h"
#include "core/math/vector.h"

class record_field_reader {
public:
    explicit record_field_reader(u_archive& in) : m_in(in) {}

    void fp32(const char* key, float& v) { v = m_in.r_fp32(0, key); }
    void angle(const char* key, float& v) { v = m_in.r_angle(0, key); }
    void vec3(const char* key, _vec3<float>& v) { v = m_in.r_vec3f(0, key); }
    void u32v(const char* key, u32& v) { v = m_in.r_u32(0, key); }
    void flag(const char* key, bool& v) { v = m_in.r_bool(0, key); }

protected:
    u_archive& m_in;
};

class record_field_writer {
public:
    explicit record_field_writer(u_archive& out) : m_out(out) {}

    void fp32(const char* key, const float& v) { m_out.w_fp32(0, key, "fp32", v); }
    void angle(const char* key, const float& v) { m_out.w_angle(0, key, "angle, fp32", v); }
    void vec3(const char* key, const _vec3<float>& v) { m_out.w_vec3f(0, key, "vec3f", v); }
    void u32v(const char* key, const u32& v) { m_out.w_u32(0, key, "u32", v); }
    void flag(const char* key, const bool& v) { m_out.w_bool(0, key, "bool", v); }

protected:
    u_archive& m_out;
};

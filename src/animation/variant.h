#pragma once
// uskeleton::variant_t: the small tagged value passed where a parameter can
// be of several kinds (animation-graph parameters, targets of root-motion
// moves, arguments of script parts).
//
// Only the kinds the world objects use exist so far: empty, a number, and
// the attach-point record that carries ideal-move switches (a 16-bit word,
// a byte and a counted name). Copies share the name by reference.

#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {

enum variant_kind : u8 {
    variant_empty = 0,
    variant_fp32 = 4,
    variant_attp = 13,
};

template <u32 Words>
class variant_t {
public:
    variant_t() = default;

    static variant_t number(float value)
    {
        variant_t v;
        v.m_kind = variant_fp32;
        v.m_fp32 = value;
        return v;
    }
    static variant_t attp(u16 v16, u8 v8, const str_shared& name)
    {
        variant_t v;
        v.m_kind = variant_attp;
        v.m_v16 = v16;
        v.m_v8 = v8;
        v.m_name = name;
        return v;
    }

    u8 kind() const { return m_kind; }
    float fp32() const { return m_fp32; }
    u16 v16() const { return m_v16; }
    u8 v8() const { return m_v8; }
    const str_shared& name() const { return m_name; }

    // Equal kinds, and: numbers within 0.00001; attach-point records with
    // equal words and the same name.
    bool operator==(const variant_t& other) const
    {
        if (m_kind != other.m_kind)
            return false;
        switch (m_kind) {
        case variant_fp32:
            return m_fp32 - other.m_fp32 < 0.00001f && other.m_fp32 - m_fp32 < 0.00001f;
        case variant_attp:
            return m_v16 == other.m_v16 && m_v8 == other.m_v8 && m_name == other.m_name;
        default:
            return true;
        }
    }

private:
    u8 m_kind = variant_empty;
    u8 m_v8 = 0;
    u16 m_v16 = 0;
    float m_fp32 = 0;
    str_shared m_name;
};

using variant = variant_t<6>;

} // namespace uskeleton

/*
 * Compares, saves and loads a tagged value: the kind in m_kind decides how the payload is read.
 * save writes the kind as one byte and then the fields of that kind, and load reads them back in
 * the same order, so the two switches must change together. Entity and cover references travel as
 * 16-bit ids, translated through the two global tables.
 */
#include "animation/skeleton/variant.h"

#include <cmath>

#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"

namespace uskeleton {

// Either table may be null: save then writes no_object_id for a reference, and load yields a
// default-constructed one.
ientity_refs* g_entity_refs = nullptr;
icover_refs* g_cover_refs = nullptr;

namespace {

constexpr u16 no_object_id = 0xFFFF;

// The bound is exclusive, and a NaN on either side gives false, so a NaN value is unequal even to
// itself.
bool near(float a, float b, float tolerance)
{
    return std::fabs(a - b) < tolerance;
}

} // namespace

// The kinds must match before the payloads are looked at: an s32 of 5 and a u32 of 5 are unequal.
template <u32 Words>
bool variant_t<Words>::operator==(const variant_t& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case variant_empty:
        return true;
    case variant_bool:
        return as<u8>() == other.as<u8>();
    case variant_s32:
    case variant_u32:
        return as<u32>() == other.as<u32>();
    case variant_fp32:
        // The tolerance is absolute: 1.0 and 1.000005 are equal, but from 128 up neighbouring
        // floats lie about 0.000015 apart, so only identical values pass.
        return near(fp32(), other.fp32(), 0.00001f);
    case variant_string:
        return string() == other.string();
    case variant_entity:
    case variant_cover:
        // Both kinds keep one shared-part pointer in the same place.
        return as<entity_ref>().shared_part() == other.as<entity_ref>().shared_part();
    case variant_u16:
        return as_u16() == other.as_u16();
    case variant_callback:
        return as_callback() == other.as_callback();
    case variant_packed: {
        const variant_packed_record a = as_packed(), b = other.as_packed();
        // The tolerance on vfp32 is a hundred times tighter than for a plain fp32; from 1.0 up it
        // accepts only identical values.
        return a.v16 == b.v16 && a.v16_ext == b.v16_ext && a.v8 == b.v8 && a.v8_ext == b.v8_ext &&
               near(a.vfp32, b.vfp32, 0.0000001f);
    }
    case variant_attp:
        return v16() == other.v16() && v8() == other.v8() && name() == other.name();
    default:
        // Kinds without a case of their own are equal only when the whole payload matches byte for
        // byte.
        return std::memcmp(m_payload, other.m_payload, payload_size) == 0;
    }
}

template <u32 Words>
void variant_t<Words>::save(u_archive& out) const
{
    // The kind goes first because load needs it to know which fields follow.
    out.w_u8(0, "_value_type", "u8", m_kind);
    switch (m_kind) {
    case variant_bool:
        out.w_bool(0, "value", "bool", as_bool());
        break;
    case variant_s32:
        out.w_s32(0, "value", "s32", as_s32());
        break;
    case variant_u32:
        out.w_u32(0, "value", "u32", as_u32());
        break;
    case variant_fp32:
        out.w_fp32(0, "value", "fp32", fp32());
        break;
    case variant_string:
        out.w_str(0, "value", "stringz", string());
        break;
    case variant_entity:
        out.w_u16(0, "value", "u16", g_entity_refs ? g_entity_refs->id_of(as<entity_ref>()) : no_object_id);
        break;
    case variant_cover:
        out.w_u16(0, "value", "u16", g_cover_refs ? g_cover_refs->id_of(as<cover_ref>()) : no_object_id);
        break;
    case variant_u16:
        out.w_u16(0, "value", "u16", as_u16());
        break;
    case variant_callback: {
        const serializable_callback cb = as_callback();
        serializable_callback::serialize(out, "cb", &cb);
        break;
    }
    case variant_packed: {
        const variant_packed_record r = as_packed();
        out.w_u16(0, "v16", "u16", r.v16);
        out.w_u8(0, "v8", "u8", r.v8);
        out.w_u16(0, "v16_ext", "u16", r.v16_ext);
        out.w_u8(0, "v8_ext", "u8", r.v8_ext);
        out.w_fp32(0, "vfp32", "fp32", r.vfp32);
        break;
    }
    case variant_attp:
        out.w_u16(0, "v16", "u16", v16());
        out.w_u8(0, "v8", "u8", v8());
        save_attp(out, "vattp", name());
        break;
    // Only the kind byte is written here; load reads nothing beyond it for these kinds either,
    // which keeps the archive position in step.
    default:
        break;
    }
}

// Every field is read before the old payload is let go, so an archive that
// fails part way leaves the value as it was.
template <u32 Words>
void variant_t<Words>::load(u_archive& in)
{
    const u8 kind = in.r_u8(0, "_value_type");
    variant_t loaded;
    switch (kind) {
    case variant_bool:
        loaded = boolean(in.r_bool(0, "value"));
        break;
    case variant_s32:
        loaded = int32(in.r_s32(0, "value"));
        break;
    case variant_u32:
        loaded = uint32(in.r_u32(0, "value"));
        break;
    case variant_fp32:
        loaded = number(in.r_fp32(0, "value"));
        break;
    case variant_string:
        loaded = string(in.r_str(0, "value"));
        break;
    case variant_entity: {
        const u16 id = in.r_u16(0, "value");
        loaded.assign(g_entity_refs ? g_entity_refs->find(id) : entity_ref());
        break;
    }
    case variant_cover: {
        const u16 id = in.r_u16(0, "value");
        loaded.assign(g_cover_refs ? g_cover_refs->find(id) : cover_ref());
        break;
    }
    case variant_u16:
        loaded = uint16(in.r_u16(0, "value"));
        break;
    case variant_callback: {
        serializable_callback cb;
        serializable_callback::deserialize(in, "cb", &cb);
        loaded = callback(cb);
        break;
    }
    case variant_packed: {
        variant_packed_record r;
        r.v16 = in.r_u16(0, "v16");
        r.v8 = in.r_u8(0, "v8");
        r.v16_ext = in.r_u16(0, "v16_ext");
        r.v8_ext = in.r_u8(0, "v8_ext");
        r.vfp32 = in.r_fp32(0, "vfp32");
        loaded = packed(r);
        break;
    }
    case variant_attp: {
        const u16 word = in.r_u16(0, "v16");
        const u8 byte = in.r_u8(0, "v8");
        loaded = attp(word, byte, load_attp(in, "vattp"));
        break;
    }
    default:
        // Kinds without fields (and unknown ones) keep the value.
        return;
    }
    // One check after the switch covers all the reads above, the kind byte included.
    if (!in.failed())
        *this = loaded;
}

// The member templates are defined in this file, so another size needs its own instantiation here
// to link.
template class variant_t<6>;

} // namespace uskeleton

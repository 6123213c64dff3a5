#pragma once
// uskeleton::variant_t: the small tagged value passed where a parameter can
// be of several kinds: the animation-graph parameters of a skeleton
// instance (one per parameter of its definition), the arguments of AI
// script parts and their tasks, targets of root-motion moves and script
// block arguments.
//
// A value is a 24-byte payload followed by its kind byte (an array element
// takes 32 bytes). The kinds:
//
//   0 empty           7 plain: 24 bytes as they are
//   1 bool            8 entity: weak pointer to a uobject
//   2 s32             9 cover: weak pointer to a ucover::cover
//   3 u32            10 u16
//   4 fp32           11 callback: a serializable_callback
//   5 pointer (not owned)   12 packed record: v16, v16_ext, v8, v8_ext, vfp32
//   6 string (str_shared)   13 attach-point record: v16, v8 and a name
//
// Kinds 6, 8, 9 and 13 own a counted reference (the string, the weak
// pointer's shared part, the name); copies take their own. Callers that
// read a number without looking at the kind (the sequence player reads the
// first four bytes as fp32) find it at the start of the payload.
//
// Saved form (save/load, active data of saves): "_value_type" u8, then by
// kind "value" (bool, s32, u32, fp32, stringz, the entity's or cover's u16
// id, u16), "cb" (the callback), "v16" "v8" "v16_ext" "v8_ext" "vfp32", or
// "v16" "v8" "vattp" (the name's CRC-32, all ones for none). Kinds 0, 5 and
// 7 save their kind only, and loading them (or a kind above 13) leaves the
// value as it was.
//
// Threads: a value is plain data owned by its holder; the counts it adjusts
// are atomic, so values sharing a string or a weak pointer may live on
// different threads.

#include <cstring>
#include <new>

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/engine/serializable_callback.h"

class u_archive;
class uobject;
namespace ucover {
class cover;
}

namespace uskeleton {

enum variant_kind : u8 {
    variant_empty = 0,
    variant_bool = 1,
    variant_s32 = 2,
    variant_u32 = 3,
    variant_fp32 = 4,
    variant_pointer = 5,
    variant_string = 6,
    variant_plain = 7,
    variant_entity = 8,
    variant_cover = 9,
    variant_u16 = 10,
    variant_callback = 11,
    variant_packed = 12,
    variant_attp = 13,
};
inline constexpr u8 variant_last_kind = variant_attp;

// The packed record (kind 12), in this order in memory.
struct variant_packed_record {
    u16 v16 = 0;
    u16 v16_ext = 0;
    u8 v8 = 0;
    u8 v8_ext = 0;
    float vfp32 = 0;
};

template <u32 Words>
class variant_t {
public:
    static constexpr u32 payload_size = Words * 4;
    using entity_ref = gtl::weak_ptr<uobject>;
    using cover_ref = gtl::weak_ptr<ucover::cover>;

    variant_t() { std::memset(m_payload, 0, payload_size); }
    variant_t(const variant_t& other) : variant_t() { *this = other; }
    ~variant_t() { release(); }

    // Nothing happens for the value itself; otherwise the old payload is
    // released and the other's copied, with counted references of its own.
    variant_t& operator=(const variant_t& other)
    {
        if (this == &other)
            return *this;
        release();
        m_kind = other.m_kind;
        switch (m_kind) {
        case variant_string:
            new (m_payload) str_shared(other.as<str_shared>());
            break;
        case variant_entity:
            new (m_payload) entity_ref(other.as<entity_ref>());
            break;
        case variant_cover:
            new (m_payload) cover_ref(other.as<cover_ref>());
            break;
        case variant_attp:
            std::memcpy(m_payload, other.m_payload, attp_name_offset);
            new (m_payload + attp_name_offset) str_shared(other.name());
            break;
        default:
            std::memcpy(m_payload, other.m_payload, payload_size);
        }
        return *this;
    }

    // ---- makers ----
    static variant_t number(float value) { return scalar(variant_fp32, value); }
    static variant_t boolean(bool value) { return scalar(variant_bool, u8(value ? 1 : 0)); }
    static variant_t int32(s32 value) { return scalar(variant_s32, value); }
    static variant_t uint32(u32 value) { return scalar(variant_u32, value); }
    static variant_t uint16(u16 value) { return scalar(variant_u16, value); }
    static variant_t pointer(void* value) { return scalar(variant_pointer, value); }
    static variant_t callback(const serializable_callback& value) { return scalar(variant_callback, value); }
    static variant_t packed(const variant_packed_record& value) { return scalar(variant_packed, value); }
    static variant_t plain(const void* bytes)
    {
        variant_t v;
        v.m_kind = variant_plain;
        std::memcpy(v.m_payload, bytes, payload_size);
        return v;
    }
    static variant_t string(const str_shared& value)
    {
        variant_t v;
        v.m_kind = variant_string;
        new (v.m_payload) str_shared(value);
        return v;
    }
    static variant_t attp(u16 v16, u8 v8, const str_shared& name)
    {
        variant_t v;
        v.m_kind = variant_attp;
        v.as<attp_head>() = {v16, v8};
        new (v.m_payload + attp_name_offset) str_shared(name);
        return v;
    }

    // Releases what the value owns, clears the payload and holds a counted
    // reference to the pointer's shared part, as an entity (kind 8).
    void assign(const entity_ref& object, u8 kind = variant_entity) { assign_ref(object, kind); }
    // The same for a cover (kind 9).
    void assign(const cover_ref& item, u8 kind = variant_cover) { assign_ref(item, kind); }

    // Releases what the value owns and holds a cleared payload of `kind`
    // (a null string, entity, cover or name for the counted kinds).
    void reset(u8 kind)
    {
        release();
        m_kind = kind;
    }

    // ---- reading: each answers the payload as that kind, whatever the tag ----
    u8 kind() const { return m_kind; }
    float fp32() const { return as<float>(); }
    bool as_bool() const { return as<u8>() != 0; }
    s32 as_s32() const { return as<s32>(); }
    u32 as_u32() const { return as<u32>(); }
    u16 as_u16() const { return as<u16>(); }
    void* as_pointer() const { return as<void*>(); }
    const void* payload() const { return m_payload; }
    // The string of kind 6; empty for other kinds.
    const str_shared& string() const { return m_kind == variant_string ? as<str_shared>() : str_shared::empty; }
    // The weak pointers of kinds 8 and 9; empty for other kinds.
    entity_ref entity() const { return m_kind == variant_entity ? as<entity_ref>() : entity_ref(); }
    cover_ref cover() const { return m_kind == variant_cover ? as<cover_ref>() : cover_ref(); }
    serializable_callback as_callback() const { return as<serializable_callback>(); }
    variant_packed_record as_packed() const { return as<variant_packed_record>(); }
    // The attach-point record (kind 13).
    u16 v16() const { return as<attp_head>().v16; }
    u8 v8() const { return as<attp_head>().v8; }
    const str_shared& name() const
    {
        return m_kind == variant_attp ? *std::launder(reinterpret_cast<const str_shared*>(m_payload + attp_name_offset))
                                      : str_shared::empty;
    }

    // Equal kinds, and by kind: the same bytes, integers or handles; floats
    // within 0.00001 (the packed record's within 0.0000001); callbacks by
    // their words.
    bool operator==(const variant_t& other) const;

    // The saved form above. A load that fails leaves the value as it was.
    void save(u_archive& out) const;
    void load(u_archive& in);

private:
    struct attp_head {
        u16 v16;
        u8 v8;
    };
    static constexpr u32 attp_name_offset = 8;
    static_assert(payload_size >= 24, "the payload holds a callback, a packed record and an attach point");
    static_assert(sizeof(str_shared) <= 8 && sizeof(entity_ref) <= payload_size);
    static_assert(sizeof(serializable_callback) <= payload_size && sizeof(variant_packed_record) <= payload_size);

    template <class T>
    T& as()
    {
        return *std::launder(reinterpret_cast<T*>(m_payload));
    }
    template <class T>
    const T& as() const
    {
        return *std::launder(reinterpret_cast<const T*>(m_payload));
    }
    template <class T>
    static variant_t scalar(u8 kind, const T& value)
    {
        variant_t v;
        v.m_kind = kind;
        std::memcpy(v.m_payload, &value, sizeof value);
        return v;
    }
    template <class Ref>
    void assign_ref(const Ref& ref, u8 kind)
    {
        release();
        m_kind = kind;
        new (m_payload) Ref(ref);
    }

    // Drops what the current kind owns; the value is then empty with a
    // cleared payload.
    void release()
    {
        switch (m_kind) {
        case variant_string:
            as<str_shared>().~str_shared();
            break;
        case variant_entity:
            as<entity_ref>().~entity_ref();
            break;
        case variant_cover:
            as<cover_ref>().~cover_ref();
            break;
        case variant_attp:
            std::launder(reinterpret_cast<str_shared*>(m_payload + attp_name_offset))->~str_shared();
            break;
        default:
            break;
        }
        m_kind = variant_empty;
        std::memset(m_payload, 0, payload_size);
    }

    alignas(8) u8 m_payload[payload_size];
    u8 m_kind = variant_empty;
};

using variant = variant_t<6>;
static_assert(sizeof(variant) == 32, "an array element takes 32 bytes");

extern template class variant_t<6>;

} // namespace uskeleton

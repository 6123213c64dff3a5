#pragma once
// Identifiers: 32-bit CRC-32 values of names.
//
// Classes, blocks, items and the like are known by the CRC-32 of their name
// (initial value 0xFFFFFFFF), so they are compared and stored as one word.
// A null name gives the invalid id 0xFFFFFFFF; the empty text gives 0.
//
// u_identifier_typed<type> has the same value as the untyped identifier of
// the same name; its type only selects the string type under which its name
// can be found again in the interned string table (1 object class names,
// 2 script and animation block class names, 4 static-data names).
//
// Identifiers are plain values, usable from any thread.

#include <cstring>

#include "core/fs/compression.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_identifier {
public:
    static constexpr u32 invalid = 0xFFFFFFFFu;

    constexpr u_identifier() = default;
    constexpr explicit u_identifier(u32 value) : m_value(value) {}
    // The type is not stored: it only documents which names the id stands for.
    explicit u_identifier(const char* name, str_shared::str_type = 0)
        : m_value(name ? compression::crc32(name, std::strlen(name)) : invalid)
    {
    }
    // A null handle is the null name.
    explicit u_identifier(const str_shared& name) : m_value(name == str_shared::empty ? invalid : name.crc()) {}

    constexpr u32 value() const { return m_value; }
    constexpr bool valid() const { return m_value != invalid; }
    constexpr bool operator==(const u_identifier& other) const { return m_value == other.m_value; }
    constexpr bool operator<(const u_identifier& other) const { return m_value < other.m_value; }

private:
    u32 m_value = invalid;
};

template <str_shared::str_type Type>
class u_identifier_typed : public u_identifier {
public:
    constexpr u_identifier_typed() = default;
    constexpr explicit u_identifier_typed(u32 value) : u_identifier(value) {}
    explicit u_identifier_typed(const char* name) : u_identifier(name, Type) {}
    explicit u_identifier_typed(const str_shared& name) : u_identifier(name) {}

    // The interned name under this type, when a node of it exists (it was
    // docked with the type, or loaded from the typed-strings file); else a
    // null handle.
    str_shared name() const { return str_shared::from_crc(value(), Type); }
};

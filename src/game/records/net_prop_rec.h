#pragma once
// The records of the two tables that describe the integer properties of
// players (types_load.h): the network properties ("net_props", tokens
// sorted by name), whose values every player's network record keeps by
// position, and the player properties ("player_props", no tokens), named
// sets of 32 named bits, looked up by name.
//
// A record whose data ends early keeps its defaults (record_defaults.h).

#include "core/containers/u_vector.h"
#include "core/strings/u_string.h"
#include "core/types.h"
#include "vEdiroz/types/user_data_rec.h"

inline constexpr u32 prop_bit_count = 32;

// The head, "min_value", "def_value", "max_value" (s32), "persistent",
// "bitwise" (bool), the 32 bit names "bit0".."bit31" only when bitwise,
// "tokenized" (bool), the ten values "value0".."value9" (s32) only when
// tokenized.
struct net_prop_rec : user_data_rec {
    static constexpr u32 allowed_value_count = 10;
    // An allowed value that allows nothing.
    static constexpr s32 no_value = -1;

    s32 min_value = 0;
    // Also the value that replaces one not among the allowed values.
    s32 def_value = 0;
    s32 max_value = 0;
    // Players' network records save and restore the value.
    bool persistent = false;
    // The value is a set of 32 named bits; ranges do not apply.
    bool bitwise = false;
    // The value must be one of the allowed values.
    bool tokenized = false;
    // 32 names, bit 0 first, when bitwise; empty otherwise.
    u_vector<str_shared> bit_names;
    // Handed out beside the bit names; loading leaves it empty.
    u_vector<u_token> bit_tokens;
    // Ten tokens {"", value} when tokenized; empty otherwise.
    u_vector<u_token> allowed_values;

    void load(u_archive& in);
    // A list shorter than the file's form is written out with empty names
    // and values that allow nothing.
    void save(u_archive& out) const;
};

// No head and no id in the file: "name", then "bit0".."bit31". All records
// share the id 0xFFFFFFFF, so the table keeps file order.
struct player_prop_rec {
    static constexpr u32 shared_id = 0xFFFFFFFFu;

    u32 id = shared_id;
    str_shared name;
    // 32 names, bit 0 first.
    u_vector<str_shared> bit_names;
    // Handed out beside the bit names; loading leaves it empty.
    u_vector<u_token> bit_tokens;

    void load(u_archive& in);
    void save(u_archive& out) const;

    static bool less(const player_prop_rec& a, const player_prop_rec& b) { return a.id < b.id; }
};

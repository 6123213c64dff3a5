#pragma once
// Sound schemes: a named list of items, each naming a sound definition to
// play under an item name with a priority, an exclusion mask, a game type
// and random start and stop delays. A sound player (later) is given a
// scheme by name and plays its items by item name.
//
// Read from the "sound_schemes" array of "sounds.bin" on the loading
// thread; read-only afterwards, from any thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

class scheme_item : public gtl::intrusive_base {
public:
    virtual ~scheme_item() = default;
    // The record; then the maximum times are held within [minimum, 100].
    virtual void load(u_archive& in);
    virtual void save(u_archive& out, bool flag) const;

    str_shared name;
    str_shared sound;
    u32 priority = 0;
    u32 mask = 0xFFFFFFFF;
    u32 game_type = 0;
    float min_start_time = 0;
    float max_start_time = 0;
    float min_stop_time = 0;
    float max_stop_time = 0;
    u8 force_out = 0;
    bool enabled = true;
};

class scheme_handle : public gtl::intrusive_base {
public:
    virtual ~scheme_handle() = default;
    // "name", then an unnamed array of item records.
    virtual void load(u_archive& in);
    virtual void save(u_archive& out) const;

    str_shared name;
    u_vector<gtl::intrusive_ptr<scheme_item>> items;
};

#pragma once
// Sound schemes: a named list of items, each naming a sound definition to
// play under an item name with a priority, an exclusion mask, a game type
// and random start and stop delays. A sound player (sound/player/) is
// given a scheme by name and plays its items by item name; from these
// fields it decides whether an item may start and which active items it
// silences.
//
// Read from the "sound_schemes" array of "sounds.bin" on the loading
// thread; read-only afterwards, from any thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;
class scheme_item;

namespace usound {

// A scheme item as its players see it. The accessors answer references to
// the fields.
class scheme_item : public gtl::intrusive_base {
public:
    virtual ~scheme_item() = default;
    // The sound definition's name.
    virtual str_shared& sound() = 0;
    virtual str_shared& name() = 0;
    virtual u32& priority() = 0;
    // The exclusion bits ("mask" in the file).
    virtual u32& dependency() = 0;
    virtual u32& game_type() = 0;
    // Seconds.
    virtual float& max_start_time() = 0;
    virtual float& min_start_time() = 0;
    virtual float& max_stop_time() = 0;
    virtual float& min_stop_time() = 0;
    virtual bool& enabled() = 0;
    virtual u8& force_out() = 0;
    virtual void load(u_archive& in) = 0;
    virtual ::scheme_item* dcast_scheme_item() = 0;
    virtual void save(u_archive& out, bool flag) = 0;
};

} // namespace usound

class scheme_item final : public usound::scheme_item {
public:
    // The longest random delay, seconds.
    static constexpr float max_delay = 100;

    str_shared& sound() override { return m_sound; }
    str_shared& name() override { return m_name; }
    u32& priority() override { return m_priority; }
    u32& dependency() override { return m_mask; }
    u32& game_type() override { return m_game_type; }
    float& max_start_time() override { return m_max_start_time; }
    float& min_start_time() override { return m_min_start_time; }
    float& max_stop_time() override { return m_max_stop_time; }
    float& min_stop_time() override { return m_min_stop_time; }
    bool& enabled() override { return m_enabled; }
    u8& force_out() override { return m_force_out; }
    // The record; then each maximum time is held within [its minimum, 100]
    // (the minimum wins); the minimum times are kept as they are.
    void load(u_archive& in) override;
    ::scheme_item* dcast_scheme_item() override { return this; }
    // The record's fields in its order; `flag` picks the archive's string
    // table for "sound".
    void save(u_archive& out, bool flag) override;

private:
    str_shared m_name;
    str_shared m_sound;
    u32 m_priority = 0;
    u32 m_mask = 0xFFFFFFFF;
    u32 m_game_type = 0;
    float m_min_start_time = 0;
    float m_max_start_time = 0;
    float m_min_stop_time = 0;
    float m_max_stop_time = 0;
    u8 m_force_out = 0;
    bool m_enabled = true;
};

using scheme_item_ref = gtl::intrusive_ptr<usound::scheme_item>;

class scheme_handle : public gtl::intrusive_base {
public:
    virtual ~scheme_handle() = default;
    // The i-th item; i must be below the count.
    virtual const scheme_item_ref& item(unsigned index) const { return m_items[index]; }
    virtual const u_vector<scheme_item_ref>& items() const { return m_items; }
    virtual const str_shared& name() const { return m_name; }
    // "name", then an unnamed array of item records.
    virtual void load(u_archive& in);
    virtual void save(u_archive& out) const;
    virtual void name(const str_shared& name) { m_name = name; }

private:
    str_shared m_name;
    u_vector<scheme_item_ref> m_items;
};

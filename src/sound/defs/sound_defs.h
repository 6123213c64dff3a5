#pragma once
// Sound definitions: what a name in the game designates. A definition is
// one sound file (a source) or chooses among other definitions: by weight
// (a bank), uniformly (a mask), by the speaking voice (a voice through its
// voice set), or as a master with a slave played beside it (a mix). They
// are read from "sounds.bin" (sound/manager/sound_metadata.cpp), linked
// once the table is sorted (names may point forwards or backwards in the
// file), and unlinked before the manager lets them go, which breaks the
// cycles their references could make.
//
// Playing a name walks its tree down to one source (select). Banks and
// choosers never give the same item twice in a row through one handle:
// the handle's 32-bit selection state keeps, at each choosing level, one
// bit per item played in the current round (the level's own bits low, the
// bits of the level below above them). A level of 32 or more items has no
// room in the word and draws without that memory; a walk deeper than 16
// levels (a definition that reaches itself) stops and plays nothing.
//
// Threads: made, loaded, linked and unlinked on the thread that loads the
// metadata while no sound plays; read under the manager's play lock
// afterwards. Counts are atomic; the last release hands a definition back
// to the manager that made it (source records go back to its pool).

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/defs/source_file_def.h"
#include "sound/defs/sound_source.h"
#include "sound/sound.h"

class u_archive;
class sound_manager;

class sound_handle_def;
class source_def;
class bank_def;
class mask_def;
class voice_set_def;
class voice_def;
class mix_def;

using def_ref = gtl::intrusive_ptr<sound_handle_def>;

class sound_handle_def : public usound::handle_def {
public:
    sound_handle_def(sound_manager& owner, usound::handle_type kind, const str_shared& name)
        : handle_def(kind, name), m_owner(&owner)
    {
    }

    // The manager that made the definition destroys it.
    void on_last_release() override;
    sound_handle_def* cast_handle_def() override { return this; }

    usound::handle_type kind() const { return type; }
    // The kind's fields, in the file's order.
    virtual void load(u_archive& in, metadata_load& context) = 0;
    virtual void save(u_archive& out) const = 0;
    // Resolves the names the definition holds through the manager's
    // table; unlink drops what link resolved.
    virtual void link(sound_manager& manager) { (void)manager; }
    virtual void unlink() = 0;
    virtual u32 channels_count() const { return 0; }
    virtual bool using_as_looped() const { return false; }

    static constexpr u32 max_select_depth = 16;
    // What one walk carries down the tree.
    struct walk {
        const str_shared& voice;
        const str_shared& language;
        u32 depth = 0;
        bool too_deep = false;
    };
    // The source that plays for the handle's selection state (which it
    // moves on) and the speaker's voice; none when the tree ends in
    // nothing. Under the manager's play lock.
    sound_source* select(u32& state, const str_shared& voice, const str_shared& language);
    // One level down the walk: none for no definition, and none, marking
    // the walk, past max_select_depth.
    static sound_source* select_below(sound_handle_def* definition, u32& state, walk& walk);

    virtual source_def* cast_source_def() { return nullptr; }
    virtual bank_def* cast_bank_def() { return nullptr; }
    virtual mask_def* cast_mask_def() { return nullptr; }
    virtual voice_set_def* cast_voice_set_def() { return nullptr; }
    virtual voice_def* cast_voice_def() { return nullptr; }
    virtual mix_def* cast_mix_def() { return nullptr; }

protected:
    // The kind's step of the walk.
    virtual sound_source* select_step(u32& state, walk& walk) = 0;

    sound_manager* m_owner;

private:
    // The walk from here went too deep once: said once per definition.
    bool m_told_too_deep = false;
};

class source_def final : public sound_handle_def {
public:
    source_def(sound_manager& owner, const str_shared& name) : sound_handle_def(owner, usound::handle_source, name) {}

    static constexpr u32 spl_from_preset = 255;
    static constexpr u32 max_nonpos_volume = 127;

    void load(u_archive& in, metadata_load& context) override;
    void save(u_archive& out) const override;
    void unlink() override {}
    u32 channels_count() const override { return file.channels(); }
    source_def* cast_source_def() override { return this; }
    // The sound source if a selection made it. The first selection makes
    // it under the manager's play lock, on whichever thread plays; a
    // reader outside a selection takes that lock. Made once, it stays
    // until the definition goes.
    sound_source* source(const str_shared& language) const
    {
        (void)language;
        return m_source.get();
    }

    bool localizable() const { return (flags & 1) != 0; }
    bool sub_titles() const { return (flags & 2) != 0; }
    u32 spl_override() const { return (flags >> 2) & 0xFF; }
    u32 type_preset() const { return (flags >> 10) & 0x3F; }
    bool looped() const { return (flags >> 16) & 1; }
    // round(volume x 63), 7 bits.
    u32 nonpos_volume_steps() const { return (flags >> 17) & 0x7F; }
    float nonpos_volume() const { return float(nonpos_volume_steps()) * 2.0f / 126.0f; }
    bool nonpos_hdr() const { return (flags >> 24) & 1; }
    u32 sub_radius() const { return (flags >> 25) & 0x7F; }

    // Bit 0 localizable; 1 sub_titles; 2 to 9 spl_override; 10 to 15
    // type_preset; 16 using_as_looped; 17 to 23 nonpos_volume; 24
    // nonpos_hdr; 25 to 31 sub_radius.
    u32 flags = 0;
    source_file_def file;

protected:
    // Makes the sound source on the first call; the same one after.
    sound_source* select_step(u32& state, walk& walk) override;

private:
    source_ref m_source;
};

class bank_def final : public sound_handle_def {
public:
    struct item {
        str_shared name;
        def_ref definition;
        float probability = 1.0f;
        // Where the item's weight interval starts.
        float start = 0;
    };

    bank_def(sound_manager& owner, const str_shared& name, u32 seed)
        : sound_handle_def(owner, usound::handle_bank, name), seed(seed)
    {
    }

    void load(u_archive& in, metadata_load& context) override;
    void save(u_archive& out) const override;
    void link(sound_manager& manager) override;
    void unlink() override;
    bank_def* cast_bank_def() override { return this; }
    // The starts and the total weight from the probabilities.
    void normalize();
    // Steps the bank's generator: the item whose weight interval holds the
    // draw (item 0 when the draw is 0 or below every start).
    u32 draw();

    u_vector<item> items;
    float total = 0;
    // The bank's own random state.
    u32 seed;

protected:
    sound_source* select_step(u32& state, walk& walk) override;
};

class mask_def final : public sound_handle_def {
public:
    mask_def(sound_manager& owner, const str_shared& name) : sound_handle_def(owner, usound::handle_mask, name) {}

    // The items come from the "sound_masks" section.
    void load(u_archive&, metadata_load&) override {}
    void save(u_archive&) const override {}
    // The items are references already: only the memory is checked.
    void link(sound_manager& manager) override;
    void unlink() override { items.clear(true); }
    mask_def* cast_mask_def() override { return this; }

    u_vector<def_ref> items;

protected:
    // Uniform over the items, from the game's generator.
    sound_source* select_step(u32& state, walk& walk) override;
};

class voice_set_def final : public sound_handle_def {
public:
    struct voice {
        str_shared name;
        str_shared folder;
    };

    voice_set_def(sound_manager& owner, const str_shared& name)
        : sound_handle_def(owner, usound::handle_voice_set, name)
    {
    }

    void load(u_archive& in, metadata_load& context) override;
    void save(u_archive& out) const override;
    void unlink() override {}
    voice_set_def* cast_voice_set_def() override { return this; }
    // The position of the voice of that name; 0 when none has it.
    u32 voice_index(const str_shared& name) const;

    u_vector<voice> voices;

protected:
    // A table for voice definitions: plays nothing itself.
    sound_source* select_step(u32&, walk&) override { return nullptr; }
};

class voice_def final : public sound_handle_def {
public:
    voice_def(sound_manager& owner, const str_shared& name) : sound_handle_def(owner, usound::handle_voice, name) {}

    void load(u_archive& in, metadata_load& context) override;
    void save(u_archive& out) const override;
    // The set, then per voice of it "<folder>\<brief name>".
    void link(sound_manager& manager) override;
    void unlink() override;
    voice_def* cast_voice_def() override { return this; }

    str_shared voice_set_name;
    str_shared brief_name;
    def_ref voice_set;
    // One per voice of the set, in its order; an entry may be empty.
    u_vector<def_ref> per_voice;

protected:
    // The line of the speaker's voice (the set's first voice when the set
    // lacks it), with the state word as it came.
    sound_source* select_step(u32& state, walk& walk) override;
};

class mix_def final : public sound_handle_def {
public:
    mix_def(sound_manager& owner, const str_shared& name) : sound_handle_def(owner, usound::handle_mix, name) {}

    void load(u_archive& in, metadata_load& context) override;
    void save(u_archive& out) const override;
    void link(sound_manager& manager) override;
    void unlink() override;
    mix_def* cast_mix_def() override { return this; }

    str_shared master_name;
    str_shared slave_name;
    def_ref master;
    def_ref slave;
    float slave_volume_factor = 1.0f;

protected:
    // The master's selection; the manager starts the slave beside it.
    sound_source* select_step(u32& state, walk& walk) override;
};

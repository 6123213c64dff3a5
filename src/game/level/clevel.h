#pragma once
// The game's level object, made by the class registry under "G_LEVEL " in
// the entity registry's level set-up (see igame_level.h). To the base it
// adds the level's static load steps, its spawn files ("level.bin" and
// "level.add.bin"), the per-level tables with their queries
// (clevel_tables.cpp) and the frame and render hooks the engine calls.
//
// Threads: load_static and the spawn files run in the level set-up on the
// secondary thread while the engine loads; on_frame in the game half;
// on_serial and the render hooks on the main thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "game/hud/dialog_mode.h"
#include "game/level/igame_level.h"
#include "game/level/level_tables.h"

class clevel : public igame_level {
public:
    // What a level weapon record keeps of its stored spawns
    // (level_table_recs.h).
    using spawn_preview = ::spawn_preview;

    clevel() = default;
    ~clevel() override = default;

    // ---- this level's slots ----
    void unload() override;
    // The level description (the base), then the level's tables. False when
    // the description cannot be read: the level is not built.
    bool load_static(const str_shared& level) override;
    // Without a saved game: the "startup" record of `main`, then the spawn
    // lists of both files (either null when missing).
    void load_dynamic_bin(u_archive* main, u_archive* additional) override;
    u32 trace_only() const override { return trace_only_flag; }
    // The mirror of load_dynamic_bin: every lasting object into `main`, an
    // empty list into `additional`.
    void save_dynamic_bin(u_archive& main, u_archive& additional) override;
    // Spawns every record of a spawn list; each loaded object's base id
    // becomes its id.
    void load_spawns_bin(u_archive& in) override;
    // Additional records: the parameters, then records back to back until
    // the data ends (the chunk is not used).
    void load_add_dynamic(u_archive& in, u32 chunk) override;
    // Every lasting object into the main list (chunk 0xFFFFFFFF, the chunk
    // all objects answer); an empty list for any other chunk.
    void save_spawns_bin(u_archive& out, u32 chunk) const override;
    void on_start(bool reset) override;

    dialog_mode& dialog() override { return m_dialog; }
    // Pops the user pause when it was set, then clears the flag.
    void on_map_end() override;

    // ---- the level's parameters and its share of saved games
    // (clevel_params.cpp) ----
    // The "startup" record; save_level writes it in the section "startup"
    // where load_level looks for it.
    void load_level(u_archive& in) override;
    void save_level(u_archive& out) const override;
    void load_level_active(u_archive& in, u16 version, int& input_state, u_vector<int>& bindings) override;
    void save_level_active(u_archive& out) const override;

    // ---- the player carried to the next level (clevel_carry.cpp), secondary thread ----
    using object_ref = gtl::weak_ptr<uobject>;
    // Nothing is written ("!") without a living player.
    void player_save(vfs::istorage& out, int active) override;
    // The chunk is checked (id, sizes, version, the array "entities") before
    // the level's player is destroyed: a damaged one keeps it ("#!", 0). A
    // chunk that leaves no player in the level answers 0 ("!").
    int player_load(vfs::ireader& in, int active) override;
    // The chunk `chunk_id` of the objects of `list`, in list order.
    static void save_player_data(vfs::istorage& out, int active, const u_vector<object_ref>& list, u32 chunk_id);
    // Each "active_state" element into the object at the same place of the
    // list, while only player ids resolve.
    static void load_player_active(u_archive& in, const u_vector<object_ref>& list);

    // ---- the level's tables (clevel_tables.cpp) ----
    // Null, with a "!P" line, for an index out of range.
    const mp_class_type_rec* mp_class_type(u32 index) const override { return tables.mp_class_type(index); }
    // The suit and multiplayer class tables (load_static's steps 7 and 8).
    void load_type_tables();
    // The level weapon tables (modes other than 0 and 3) and the
    // user-interface weapon table, while trace_only is set.
    void load_weapon_tables();
    // Empties the suit and class tables (unload).
    void unload_type_tables();

    // Suit types, classes, level weapons and interface weapons with their
    // queries.
    level_tables tables;

    // ---- level weapon previews (clevel_spawns.cpp), inside load_static ----
    // One spawn record ("spawn_info"): the bytes become the record's simple
    // spawn storage; a temporary object made from them gives its model and
    // HUD model and is destroyed again. Empty bytes change nothing.
    static void load_spawn(spawn_preview& record, const u_vector32<u8>& bytes);
    // A whole spawn list ("spawn_info_ex"): the bytes become the complex
    // spawn storage; the first object of the list gives the models, and
    // every object made is destroyed again. Records that make no object
    // leave the storage and no models ("!G").
    static void load_spawn_cmplx(spawn_preview& record, const u_vector32<u8>& bytes);

    // Set while the weapon tables build their preview objects.
    u32 trace_only_flag = 0;
    // Set when the level pushed the user pause; on_map_end pops it.
    u8 user_pause = 0;

private:
    // Until the HUD builds its dialog: a dialog that shows nothing.
    class unbuilt_dialog final : public dialog_mode {
    public:
        void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
        void deactivate() override {}
    };

    unbuilt_dialog m_dialog;
};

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

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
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

    // ---- saved games: the objects' chunks and the patch base (clevel_save.cpp) ----
    // A save writes every object of the entity table into per-job chunks
    // "sub_chunk_dynamic" and "sub_chunk_active", one job per 128 table
    // entries, whole or as a skip record naming its patch base entry
    // (level_patcher.h). Saving runs on the thread that builds the save with
    // the table not changing, its jobs on the task pool; loading on the
    // thread that loads the game.
    struct entities_save_stats {
        s32 impossible = 0;
        s32 failed = 0;
        s32 success = 0;
        s32 zero = 0;
        s32 bytes = 0;
    };
    // Table entries per save job.
    static constexpr u32 save_job_entries = 128;
    // A skip record's length word: bit 31, and bit 30 when the object's id
    // follows (an object with an explicit id).
    static constexpr u32 skip_record = 0x80000000u;
    static constexpr u32 skip_record_with_id = 0xC0000000u;

    // Empties the patch base.
    void clear_patch_base() override;
    // Copies the spawn record and active data of every object a save leaves
    // out into the patch base; every non-dynamic object's base id becomes
    // its id. The end of the map set-up.
    void create_patch_base() override;
    u32 patched() const override;
    // No active state, or restored from the patch base ("sflags" bit 1)
    // without an explicit id.
    static bool skip_save(uobject& object);
    // The object is the player or has it attached below, at any depth.
    static bool player_in_hierrarhy(uobject& object);
    // A weapon item attached to nothing.
    static bool is_backing_store_item(uobject& object);
    // Saves every object into `out`, one task_result per job in job order,
    // and logs the counters. The first argument is not read.
    void save_spawns_active_bin(const u32* unused, u_vector<task_result>& out) const override;
    // One save job: the table entries from `start`, at most 128.
    void mt_save_entities_dyn_act(u32 start, const u_vector32<entities_core::object_ref>& table) const;
    // Appends a full record {base id, length, bytes}, counted as "failed".
    static void mt_save_delta(entities_save_stats& stats, vfs::istorage& out, u16 base_id, const void* bytes,
                              u32 length);
    // Rebuilds the objects from a save's dynamic part; the first argument is
    // not read. A record or chunk that does not fit its data stops the
    // walk ("!G"); what was rebuilt stays.
    void load_spawns_bin_dynamic(const u32* unused, vfs::ireader& in) override;
    // Hands a save's active part to the objects; a record naming no object
    // is passed over.
    void load_spawns_bin_active(vfs::ireader& in, u16 version) override;

    mutable entities_save_stats save_stats_dynamic;
    mutable entities_save_stats save_stats_active;

    // Set while the weapon tables build their preview objects.
    u32 trace_only_flag = 0;
    // Set when the level pushed the user pause; on_map_end pops it.
    u8 user_pause = 0;

private:
    // Guards the result list slots and the counters while jobs finish.
    mutable threading::spin_lock m_save_lock;
    mutable std::atomic<u32> m_save_pending{0};
    // The list of the save being built; null between saves.
    mutable u_vector<task_result>* m_save_results = nullptr;

    // Until the HUD builds its dialog: a dialog that shows nothing.
    class unbuilt_dialog final : public dialog_mode {
    public:
        void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
        void deactivate() override {}
    };

    unbuilt_dialog m_dialog;
};

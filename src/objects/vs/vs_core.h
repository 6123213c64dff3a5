#pragma once
// vs::core: one running script graph. A world object owns its graph (the
// object model makes it and loads it from the object's level data, or makes
// it an instance of a shared script); shared scripts are cached as graphs
// with no owner (vs::refs()).
//
// Linking brings every block into its running state in three passes over
// the blocks: unlink, parent, link; while the blocks link, the graph reads
// as unlinked. Entity reference blocks (dcast_entity) and cover references
// (dcast_cover) are unlinked after the other blocks. When a reference's
// targets change, the blocks that depend on it (whose outputs are linked to
// it) are unlinked and linked again (unlink(block), link(block),
// force_relink).
//
// Shared scripts: touch_ref reads the script "content\scripts\<name>.bin"
// once into an unlinked prototype kept in vs::refs(); load_ref makes the
// graph an instance of it, a clone of each prototype block (through the
// block registry) and a copy of its link records, which then links like a
// loaded graph. save_ref drops one prototype, clear_refs all of them (at a
// level's tear-down).
//
// A connect key names one link into a block: bits 0-15 the source block's
// index, 16-23 its output pin, 24-31 the target's input pin (0xFF when the
// input is not among the target's pins). Blocks with more than 256 outputs
// or 255 inputs cannot be keyed: disconnect leaves such links in place and
// says so ("!P").
//
// Threads: no lock; see visual_core.h. The shared-script cache is used by
// the thread that loads and tears down levels.

#include "animation/visual/visual_core.h"
#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "objects/vs/vs_block.h"

extern template class visual::core<vs::block, int>;

class uobject;

namespace vs {

// A variable a graph exports: the block it lives in, its key and caption.
struct exp_var {
    u16 block = 0;
    str_shared key;
    str_shared caption;
};

using exp_var_list = u_vector<exp_var>;

class core : public visual::core<block, int> {
public:
    using container = visual::core<block, int>;
    using start_delegate = fastdelegate::FastDelegate<void()>;
    using stop_delegate = fastdelegate::FastDelegate<void(int)>;
    using key_list = u_vector<u32>;

    // Loads the shared script `name` into the graph; false when it cannot.
    // When set, it stands in for the shared-script cache (tests of the
    // object model install one); load_ref links the graph after it as
    // after an instance of a cached script.
    using loader = bool (*)(core& graph, const char* name);
    static loader ref_loader;

    static constexpr u32 no_touch = 0xFFFFFFFFu;

    explicit core(uobject* owner = nullptr);
    ~core() override;

    uobject* owner() const { return m_owner; }
    // A graph keeps no name.
    void name(const str_shared&) {}

    // ---- files ----
    // The container's load; a graph with blocks of unknown types names the
    // first and counts the rest, in one line each.
    bool load(u_archive& in, int context, bool link_now, bool stay_unlinked) override;
    using container::save;
    // The graph record at the archive's position, written with version 20.
    virtual void save(u_archive& out, int context, bool = false) const;
    block* load_block(u_archive& in, u16 version, int context) override;
    void save_block(u_archive& out, int context, const block& item) const override;
    void save_group(u_archive& out, const visual::group& item) const override;
    // Save-game state of the graph (vs_references.cpp): u32 "blocks", the
    // block count, then each block's own state in index order. Loading
    // detaches the triggers while their state is replaced; a record of
    // another block count ("!G") fills the blocks both have and stops.
    virtual void load_active(u_archive& in, u16 version);
    virtual void save_active(u_archive& out) const;
    // Takes the block at the end of the list; false (logged, the block
    // deleted) when the graph is full.
    bool add_block(block* item);

    // ---- shared scripts ----
    // Makes the graph (expected empty) an instance of the shared script.
    bool load_ref(const char* name, u_archive* archive = nullptr, int context = 0, bool link_now = false,
                  bool stay_unlinked = false) override;
    // Makes sure the prototype of `name` is cached; true when it is.
    static bool touch_ref(const char* name, u_archive* archive = nullptr, int context = 0);
    // Drops the cached prototype of `name`; nothing is written.
    using container::save_ref;
    void save_ref(const char* name, int context);
    static void clear_refs();

    // ---- linking ----
    // Brings the graph into its running state, once (link(0u): a bare 0
    // would also name a block).
    void link(unsigned base) override;
    void link_deps();
    void link_all();
    void unlink_all();
    void unload() override;
    // Unlink, or link, every block with an output linked to `target`.
    void unlink(const block* target);
    void link(const block* target);
    // Relinks what depends on entity references whose targets changed.
    void force_relink();
    // Refreshes every entity reference once per engine millisecond.
    void touch_entity_refs();
    s32 touch_depth() const { return m_touch_depth; }

    // ---- links into one block ----
    // Removes every link into `target` from the blocks that are not
    // references, appending a connect key for each.
    void disconnect(const block* target, key_list& keys);
    void connect(const block* target, const key_list& keys);

    // ---- start and stop ----
    // The first delegate set stays; later ones are ignored.
    void set_on_start(const start_delegate& delegate);
    void set_on_stop(const stop_delegate& delegate);
    // Empties the slot when it holds exactly `own` (same object, same
    // method): a block withdraws only what it set.
    void clear_on_start(const start_delegate& own);
    void clear_on_stop(const stop_delegate& own);
    const start_delegate& on_start() const { return m_on_start; }
    const stop_delegate& on_stop() const { return m_on_stop; }

    // A saved callback of this name can be restored; it does nothing.
    void trace_ref() {}

    // ---- exported variables ----
    // The array `name` of "rec_%04d" records: "key" and "caption" stringz,
    // "blk" u16. Without the array the list is emptied.
    static void load_exp_vars(u_archive& in, const char* name, exp_var_list& list);
    static void save_exp_vars(u_archive& out, const char* name, const exp_var_list* list);

    // ---- references in saves and messages (vs_references.cpp) ----
    // A graph is referred to by its owner's entity (vs_parent()): the
    // entity's id, its name (for messages only) and the graph's position in
    // the entity's list of graphs (enum_vs; 0xFFFF when not listed). False
    // for a graph with no owner, which cannot be referred to.
    static bool serialize(const core* graph, u16& entity, str_shared& name, u16& index);
    // The graph a reference names, or null. While the registry loads the
    // carried-over player, entities of 256 and more give null without a
    // word. Otherwise a reference that names nothing stops the program
    // (a programmer's error), unless `quiet`.
    static core* deserialize(u16 entity, const str_shared& name, u16 index, int quiet);
    // The same for a reference read from outside data: one "!G" line
    // instead of the stop.
    static core* deserialize_saved(u16 entity, const str_shared& name, u16 index, int quiet);

protected:
    const char* dbg_name() const override;

private:
    bool instance_of(const core& prototype);
    void drop_blocks_from(u32 first);
    // The entity reference or cover reference blocks.
    static bool is_reference(block* item);

    start_delegate m_on_start;
    stop_delegate m_on_stop;
    uobject* m_owner;
    // The script a shared prototype was read from, for log lines.
    str_shared m_script;
    u32 m_last_touch = no_touch;
    // Blocks of unknown types met by the load in progress.
    u32 m_unknown_blocks = 0;
    s32 m_touch_depth = 0;
};

// The shared-script cache: prototype graphs by script name (string type 0).
using ref_cache = u_map<str_shared, core*>;
ref_cache& refs();

} // namespace vs

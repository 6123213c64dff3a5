#pragma once
// The visual scripts as the object model sees them: a graph (vs::core) of
// blocks (vs::block) owned by a world object, and the lockers among the
// blocks, whose state travels with the object's saved data.
//
// Only what the object model needs is here: naming, loading and saving a
// graph, loading a shared script into it, linking it once, and its blocks
// in order; the graph's contents and their execution come with the script
// core. Loading a shared script goes through `ref_loader`, which the script
// core installs; without it no shared script can be loaded.
//
// Threads: a graph belongs to its owner's thread (the game thread, or the
// worker updating the owner's hierarchy, which links it).

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"

class u_archive;
class uobject;

namespace vs {

class action;
class iaction_play_sound;

// A block with a named, saved lock state.
class ilocker {
public:
    virtual ~ilocker() = default;
    // The name the state is saved under; empty: not saved.
    virtual const str_shared& explosed_name() const = 0;
    virtual bool locked() const = 0;
    virtual void locked(bool value) = 0;
};

class block {
public:
    virtual ~block() = default;
    virtual block* dcast_block() { return this; }
    // The action this block is; null for blocks that are no action.
    virtual action* dcast_action() { return nullptr; }
    virtual iaction_play_sound* dcast_iaction_play_sound() { return nullptr; }
    virtual ilocker* dcast_ilocker() { return nullptr; }
    virtual const char* dbg_script() const { return ""; }

    // The block type id the block was made under (vs_object_factory.h);
    // invalid until its manager stamps it.
    u32 block_clsid() const { return m_clsid; }
    u32 block_clsid(u32 clsid) { return m_clsid = clsid; }

private:
    u32 m_clsid = 0xFFFFFFFFu;
};

class core {
public:
    // Loads the shared script `name` into the graph; false when it cannot.
    using loader = bool (*)(core& graph, const char* name);
    static loader ref_loader;

    core(uobject* owner, int owner_index);
    core(const core&) = delete;
    core& operator=(const core&) = delete;
    // Deletes the blocks.
    virtual ~core();

    const str_shared& name() const { return m_name; }
    void name(const str_shared& value) { m_name = value; }
    uobject* owner() const { return m_owner; }
    // The owner's index for graphs of a list; -1 for an object's own graph.
    int owner_index() const { return m_owner_index; }

    // The graph's own data at the archive's position.
    virtual bool load(u_archive& in, const int& version, bool, bool);
    virtual void save(u_archive& out, int flag);
    // The graph's state while playing (saves only). The blocks' states come
    // with the block library; the graph itself keeps none yet.
    virtual void load_active(u_archive& in, u16 version) { (void)in, (void)version; }
    virtual void save_active(u_archive& out) { (void)out; }
    bool load_ref(const char* name);
    // Drops the blocks' work and links; the graph stays until deleted.
    virtual void unload();
    // Links the graph once; nothing when it is linked.
    void link(u32 flags);
    bool linked() const { return m_linked; }
    // Cleared: the next link links again.
    void unlink_flag() { m_linked = false; }

    // Deferred-call targets: destruction when it is safe, linking.
    void try_destroy() { delete this; }
    void try_link() { link(0); }

    // Takes the block; false (logged) when the graph is full.
    bool add_block(block* item);
    const u_vector<block*>& blocks() const { return m_blocks; }

    // Drops the script core's references to objects; a level's tear-down.
    // The core keeps none yet.
    static void clear_refs() {}

    // Called with 1 when a list of graphs is cleared with deferred
    // destruction.
    fastdelegate::FastDelegate<void(int)> on_list_clear;

private:
    uobject* m_owner;
    int m_owner_index;
    str_shared m_name;
    u_vector<block*> m_blocks;
    bool m_linked = false;
};

} // namespace vs

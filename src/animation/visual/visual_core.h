#pragma once
// The visual room (animation/visual): what every graph of blocks shares,
// whatever its blocks do. The container of one graph with its file record
// and pin links (visual::core, this header; the definitions, for the files
// that instantiate it, in visual_core_impl.h) and the registry that makes
// blocks by their class id (visual::object_factory, object_factory.h). The
// animation graph (animation/graph, as::block_data) and the scripts of the
// object model (objects/vs, vs::block) each instantiate them for their own
// block type; it sits here, in the lower of the two layers, so that both
// reach it downward.
//
// visual::core: the container of one graph of blocks. It holds the blocks
// (their position in the list is their index in files, link records and
// references), the link records read from a file and not yet turned into
// pin links, and the groups of an editor graph; it reads and writes the
// graph record and links the pins. The script graph (vs::core, objects/vs/vs_core.h)
// derives from it and reads and writes the single blocks.
//
// The graph record, as load reads it and save writes it:
//   "groups"       array of "group_%d" records: "name" stringz, "position"
//                  vec4i, "entity_ref_behaviour" bool, "block_container"
//                  u32 (0 none, 0xFFFFFFFF block 0, n block n)
//   "blocks"       section: "version" u16 (written 20), "block_count" u32:
//                  0xFFFFFFFF for an array "block_%04d" without a key (as
//                  written), else that many sections "block_%d"; one record
//                  per block: "clsid" and the block's settings
//   "link_count"   u32, then that many vec4s16 records (source block,
//                  output pin, target block, input pin) named "0", "1", ...
//
// A graph from a file is unlinked until `link` (queued on the game's
// link_callbacks as "core:try_link" unless the loader links at once or not
// at all); from then on the pins hold the links, and a save rebuilds the
// records from them.
//
// Damaged records are refused rather than misread: a count beyond what the
// record holds, more than 65,535 blocks, or a block that cannot be created
// where its record cannot be stepped over unloads the graph with a "!G" line
// naming the script, and the archive is left past the "blocks" section.
//
// Threads: no lock. A graph is loaded on the thread that loads its owner
// and linked, run and unloaded on the game-frame thread; never two at once.

#include <cstdint>

#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

namespace visual {

// An editor's group of blocks; nothing in the system reads its fields.
class group {
public:
    virtual ~group() = default;
    virtual void load_dynamic(u_archive& in);
    virtual void save_dynamic(u_archive& out) const;

    str_shared name;
    _vec4<s32> position{0, 0, 0, 0};
    bool entity_ref_behaviour = false;
    // The block the group belongs to while editing, or the coded block
    // number read from a file (see save_group).
    std::uintptr_t block_container = 0;
};

template <class Block, class Context>
class core {
public:
    // (source block, output pin, target block, input pin).
    using link_record = _vec4<s16>;
    using block_list = u_vector<Block*>;
    using record_list = u_vector<link_record>;
    using group_list = u_hvector<group*, 10>;

    static constexpr u16 save_version = 20;

    core() = default;
    core(const core&) = delete;
    core& operator=(const core&) = delete;
    // Withdraws the graph's pending link and destruction from the game's
    // link_callbacks; deletes blocks still held (a graph is normally
    // unloaded first).
    virtual ~core();

    // Unloads and deletes every block, drops the records and groups; the
    // graph reads as linked again.
    virtual void unload();
    // Reads a graph record into the graph (see above). Then, unless
    // `stay_unlinked`, links at once (`link_now`) or queues the link on
    // link_callbacks. False when the record was refused (the graph is then
    // empty, unlinked flag set, nothing queued).
    virtual bool load(u_archive& in, Context context, bool link_now, bool stay_unlinked);
    // Writes the graph record with format `version`.
    virtual void save(u_archive& out, u16 version, Context context, bool) const;
    // Reads the stored script `name` into the graph with load: the chunk of
    // "content\config.bin" named "content\scripts\<name>.bin" (lower case),
    // section "script". False without the chunk, archive or section.
    virtual bool load_ref(const char* name, u_archive* archive, Context context, bool link_now, bool stay_unlinked);
    virtual void save_ref(const char* name, u16 version, Context context)
    {
        (void)name, (void)version, (void)context;
    }
    // Turns the pending records into pin links, once.
    virtual void link(unsigned base);
    // Takes the block out of the list (the blocks after it move down) and
    // unlinks it; the caller owns it then. Nothing for a block not here.
    virtual void on_block_removed(Block* item);

    // One block: made and filled from its record, or null when it cannot be
    // made; written to its record.
    virtual Block* load_block(u_archive& in, u16 version, Context context) = 0;
    virtual void save_block(u_archive& out, Context context, const Block& item) const = 0;
    virtual void save_group(u_archive& out, const group& item) const = 0;

    // Appends one link of a record; false when it names a block or pin
    // that is not there.
    bool link_block(Block* source, const link_record& record, unsigned base);
    // Appends the records of the block's output links.
    void save_block_connectivity(u32 index, Block& item, record_list& out) const;
    void e_clear_groups();
    // Deferred-call targets: link with base 0; delete the graph.
    void try_link() { link(0u); }
    void try_destroy() { delete this; }

    const block_list& blocks() const { return m_blocks; }
    const record_list& records() const { return m_records; }
    bool linked() const { return m_linked; }
    // The next link links again (an owner that moved its graph relinks it).
    void unlink_flag() { m_linked = false; }
    // Editor graphs keep their groups; the system's graphs skip them.
    void keep_groups();
    const group_list* groups() const { return m_groups; }

protected:
    // The blocks and records of a record (after its groups); false when
    // refused.
    bool load_blocks(u_archive& in, Context context);
    void save_blocks(u_archive& out, u16 version, Context context) const;
    // The name of the graph for log lines.
    virtual const char* dbg_name() const { return "unknown"; }
    // Deletes the blocks (after unload_dynamic) and releases both lists.
    void drop_blocks();
    // A graph just filled: unlinked, then linked at once, queued for the
    // next link step, or left alone.
    void after_load(bool link_now, bool stay_unlinked);

    block_list m_blocks;
    record_list m_records;
    group_list* m_groups = nullptr;
    bool m_linked = true;

private:
    void load_groups(u_archive& in);
    void save_groups(u_archive& out) const;
    bool read_block_records(u_archive& blocks, u16 version, u32 stored_count, Context context);
    void read_link_records(u_archive& in);
    void queue_link();
    void withdraw_callbacks();
};

} // namespace visual

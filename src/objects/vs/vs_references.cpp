// A graph's save-game state, and references to graphs and blocks that
// survive a save, a load and a network hop.

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/debug.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/named_vs.h"
#include "objects/vs/vs_core.h"

namespace vs {

namespace {

// Stands for "no position found". The searches below stop before 65535, so a real position is at
// most 65534 and cannot be mistaken for it.
constexpr u16 not_listed = 0xFFFF;

// What a reference that names nothing gets.
enum class unresolved : u8 { silent, logged, fatal };

// A nonzero `quiet` overrides everything; with 0 a miss is answered as the entry point asks, fatal
// or logged.
unresolved answer_for(int quiet, unresolved otherwise)
{
    return quiet ? unresolved::silent : otherwise;
}

void report_missing_entity(unresolved mode, u16 entity, const str_shared& name)
{
    if (mode == unresolved::fatal)
        debug::fail("invalid entity in deserialize_vs_block", name.c_str(), __FILE__, "deserialize", __LINE__);
    if (mode == unresolved::logged)
        rlog("!G invalid entity in deserialize_vs_block: %u '%s'", entity, name.c_str());
}

// `found` is the object the entity id led to. Its name printed beside the recorded one shows when
// the id now belongs to a different object.
void report_missing_graph(unresolved mode, u16 index, const str_shared& name, const uobject& found)
{
    if (mode == unresolved::fatal)
        debug::fail("invalid VS index for entity", name.c_str(), found.name().c_str(), __FILE__, "deserialize",
                    __LINE__);
    if (mode == unresolved::logged)
        rlog("!G invalid VS index for entity: %u of '%s' (found '%s')", index, name.c_str(), found.name().c_str());
}

// The entity id and the index alone decide the result; `name` only feeds the messages. The index
// counts in the order `enum_vs` lists the holder's graphs, the same call `core::serialize` counted
// with, so a holder must list its graphs in the same order on both sides. While the player is
// loading, ids from `player_ids` up give null with no message, even in fatal mode.
core* find_graph(u16 entity, const str_shared& name, u16 index, unresolved mode)
{
    // The carried-over player is loaded before the level's own objects
    // exist: what it names among them is dropped, as they will be new.
    if (g_entities && g_entities->player_loading.load(std::memory_order_relaxed) &&
        entity >= entities_core::player_ids)
        return nullptr;
    const entities_core::object_ref ref = g_entities ? g_entities->e_find(entity) : entities_core::object_ref();
    const uobject* found = ref.get();
    if (!found) {
        report_missing_entity(mode, entity, name);
        return nullptr;
    }
    vs_callback_list graphs;
    found->enum_vs(graphs);
    // An index of `not_listed` lands in the report below too, since it lies past the end of the
    // list. A listed entry may also hold a null graph, which counts as missing.
    if (index < graphs.size() && graphs[index].graph)
        return graphs[index].graph;
    report_missing_graph(mode, index, name, *found);
    return nullptr;
}

// Resolves in two steps, the graph and then the position in its block list. A graph that is not
// found has already been reported by `find_graph`, so nothing is added for it here.
block* find_block(const icallback_targets::block_ref& ref, unresolved mode)
{
    core* graph = find_graph(ref.entity, ref.name, ref.idx, mode);
    if (!graph)
        return nullptr;
    if (ref.block < graph->blocks().size())
        return graph->blocks()[ref.block];
    if (mode == unresolved::logged)
        rlog("!G invalid VS block %u of %u in '%s'", ref.block, graph->blocks().size(), ref.name.c_str());
    return nullptr;
}

u16 position_of(const block* item, const core& graph)
{
    const auto& blocks = graph.blocks();
    for (u32 i = 0; i < blocks.size() && i < not_listed; ++i)
        if (blocks[i] == item)
            return u16(i);
    return not_listed;
}

// Fills `ref` from the block's parent graph. On false `ref` is untouched, because
// `core::serialize` writes its outputs only once it has found a holder. True promises an entity
// only: the graph index or the block position can still be `not_listed`.
bool reference_of(const block* item, icallback_targets::block_ref& ref)
{
    if (!item->parent() || !core::serialize(item->parent(), ref.entity, ref.name, ref.idx))
        return false;
    ref.block = position_of(item, *item->parent());
    return true;
}

} // namespace

// ---- graph state ---------------------------------------------------------------

void core::save_active(u_archive& out) const
{
    // The count goes first so that `load_active` can compare it with its own graph. The states
    // then follow in block order with nothing between them.
    out.w_u32(0, "blocks", "u32", blocks().size());
    for (const block* item : blocks())
        item->save_active(out);
}

// States are matched to blocks by position alone, so both sides need the same block order. With 5
// blocks saved and 3 in the graph, the mismatch is logged, 3 states are read and the last 2 stay
// unread in the archive.
void core::load_active(u_archive& in, u16 version)
{
    // Triggers are unlinked for the whole of the load, so that they are not linked while their
    // state is being replaced.
    for (block* item : blocks())
        if (item->dcast_trigger_abstract())
            item->unlink();
    const u32 saved = in.r_u32(0, "blocks");
    const u32 count = blocks().size();
    if (!in.failed() && saved != count)
        rlog("!G script %s: saved state holds %u blocks, the graph %u", dbg_name(), saved, count);
    // A block's state has no length of its own: past a damaged one, or past
    // the blocks both sides have, nothing can be read in step.
    for (u32 i = 0; i < saved && i < count && !in.failed(); ++i)
        blocks()[i]->load_active(in, version);
    // Runs after a failed read as well; otherwise the triggers unlinked above would stay unlinked.
    for (block* item : blocks())
        if (item->dcast_trigger_abstract())
            item->link();
}

// ---- graph references -------------------------------------------------------------

bool core::serialize(const core* graph, u16& entity, str_shared& name, u16& index)
{
    // The reference names the object that holds the graph's owner, not the owner itself. A null
    // graph, a graph with no owner and an owner whose parent is gone all return false before any
    // output is written.
    const uobject* owner = graph ? graph->owner() : nullptr;
    const uobject::object_ref parent = owner ? owner->vs_parent() : uobject::object_ref();
    const uobject* holder = parent.get();
    if (!holder)
        return false;
    entity = holder->id;
    name = holder->name();
    vs_callback_list graphs;
    holder->enum_vs(graphs);
    // Stays so when the holder does not list this graph. The call still returns true, with a valid
    // entity and name, so a caller that needs the graph itself has to look at the index.
    index = not_listed;
    for (u32 i = 0; i < graphs.size() && i < not_listed; ++i)
        if (graphs[i].graph == graph) {
            index = u16(i);
            break;
        }
    return true;
}

// With `quiet` at 0 a miss goes to `debug::fail`; `deserialize_saved` does the same lookup but
// only logs it.
core* core::deserialize(u16 entity, const str_shared& name, u16 index, int quiet)
{
    return find_graph(entity, name, index, answer_for(quiet, unresolved::fatal));
}

core* core::deserialize_saved(u16 entity, const str_shared& name, u16 index, int quiet)
{
    return find_graph(entity, name, index, answer_for(quiet, unresolved::logged));
}

// ---- block references ---------------------------------------------------------------

bool block::serialize(u16& entity, str_shared& name, u16& graph, u16& index, const block* item)
{
    icallback_targets::block_ref ref;
    // Works on a local reference, so the caller's four values change only on success.
    if (!item || !reference_of(item, ref))
        return false;
    entity = ref.entity;
    name = ref.name;
    graph = ref.idx;
    index = ref.block;
    return true;
}

void block::deserialize(u16 entity, const str_shared& name, u16 graph, u16 index, block*& item, int quiet)
{
    item = find_block({entity, name, graph, index}, answer_for(quiet, unresolved::fatal));
}

// Differs from `deserialize` in how a miss is answered, logged instead of fatal, and in returning
// the block.
block* block::deserialize_saved(u16 entity, const str_shared& name, u16 graph, u16 index, int quiet)
{
    return find_block({entity, name, graph, index}, answer_for(quiet, unresolved::logged));
}

// A null block is written as the empty reference without a log line; only a block that exists but
// has no nameable graph is logged.
void block::serialize(u_archive& out, const block* item)
{
    // What cannot be named is written as the reference to nothing, which
    // reads back as null.
    icallback_targets::block_ref ref{not_listed, str_shared(), not_listed, not_listed};
    if (item && !reference_of(item, ref)) {
        rlog("!G script block of %s cannot be referred to: its graph has no owner", item->dbg_script());
        ref = {not_listed, str_shared(), not_listed, not_listed};
    }
    write_block_ref(out, ref);
}

// The flag tells whether there was a block, not whether it could be named: an unnameable one
// writes true and then the empty reference.
void block::serialize(u_archive& out, const char*, const block* item)
{
    out.w_bool(0, "has_data", "bool", item != nullptr);
    if (item)
        serialize(out, item);
}

// After a failed read the reference may be half filled, so it is not looked up. Unlike the
// overload that takes separate values, a miss here is logged, not fatal.
void block::deserialize(u_archive& in, block*& item, int quiet)
{
    const icallback_targets::block_ref ref = read_block_ref(in);
    item = in.failed() ? nullptr : find_block(ref, answer_for(quiet, unresolved::logged));
}

void block::deserialize(u_archive& in, const char*, block*& item, int quiet)
{
    // Cleared first, so that a false "has_data" leaves null and not the caller's old pointer.
    item = nullptr;
    if (in.r_bool(0, "has_data"))
        deserialize(in, item, quiet);
}

} // namespace vs

// Copies of objects and of their trees: made through a memory archive for
// the scripts and the host, and spawned from the records the host sends on
// the peers.

#include "core/archive/archive_stable.h"
#include "core/archive/u_archive_storage.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"

namespace {

using object_ref = entities_core::object_ref;
using id_batch = u_batch_inserter<pair_less_eq<less<u16>>, u_vector<entities_core::id_map::value_type>>;

// Copies pass through archives with sections in place whose strings go
// into a table of the copier's own.
constexpr u8 clone_options = archive_def::inline_sections | archive_def::string_table;

// The host of a network game reserves the ids of prepared copies.
bool is_host()
{
    // With no network object the answer is false, so a game without one never counts as host, and
    // e_clone_prepare then reserves nothing.
    return unet && unet->local_player_index() == 0;
}

// Sources and copies stay in step: a pair goes into both lists or neither.
void list_pair(u_vector<object_ref>& sources, u_vector<object_ref>& clones, const object_ref& source,
               const object_ref& clone)
{
    // Index i of one list always belongs to index i of the other, provided the caller hands in
    // lists of equal length. A full list loses only the entry: the copy itself stays in the world.
    if (!sources.push_back(source)) {
        rlog("! entities: the list of copied objects is full");
        return;
    }
    if (!clones.push_back(clone)) {
        // Takes back the source pushed just above. Without it, every later pair would be shifted
        // by one against its partner.
        sources.pop_back();
        rlog("! entities: the list of copies is full");
    }
}

// Hands the id map to the living objects from index first onwards. Entries before first belong to
// earlier groups, or were in the caller's list already, and must not be corrected with a map that
// isn't theirs.
void correct_links_from(const u_vector<object_ref>& objects, u32 first, const entities_core::id_map& map)
{
    for (u32 i = first; i < objects.size(); ++i)
        if (uobject* living = objects[i].get())
            living->correct_links(&map);
}

// A group's pairs become its map (one pair per source id), with which its
// copies correct their links; then the map is emptied for the next group.
void end_group(id_batch& batch, entities_core::id_map& map, const u_vector<object_ref>& clones, u32 first)
{
    // The pairs are gathered in the batch and enter the map in one go. If that fails, the batch
    // has to be cleared, or its pairs would be committed together with those of the next group.
    if (!batch.commit<1>(map)) {
        rlog("! entities: no memory for the ids of a group of copies, their links stay");
        batch.clear();
    }
    correct_links_from(clones, first, map);
    map.clear();
}

// A memory archive of its own and its string table, for one call.
struct clone_storage {
    // The order of these two members matters: members are initialised as declared, and the archive
    // is created with the table's pointer. On destruction the archive goes first, while the table
    // still exists.
    gtl::intrusive_ptr<archive_stable> table = archive_stable::create();
    u_archive_storage_ptr archive = create_u_archive_storage(nullptr, 1, clone_options, table.get());
};

} // namespace

// ---- copies through a memory archive ------------------------------------------------

entities_core::object_ref entities_core::e_clone(u16 version, u_vector<object_ref>& out, u16 parent_id,
                                                 const _matrix& transform, u_archive& record, bool, u16 id,
                                                 bool clear_point, bool run_serial)
{
    // Reads the head of the record first; e_init then goes on reading the object's own data from
    // the same archive, at the position where the head ended.
    spawn_record head;
    e_load_initial_data(version, head, record);
    if (record.failed()) {
        rlog("! entities: a damaged record is not copied");
        return {};
    }
    // Clearing the point also passes 1 instead of 0 as the last argument of e_init, so the flag
    // changes two things about how the copy is attached.
    if (clear_point)
        head.point = str_shared();
    const object_ref copy = e_init(out, version, head.class_id, head.static_id, parent_id, head.point, head.offset,
                                   str_shared(), &transform, record, false, false, false, id, 1, clear_point ? 1 : 0);
    // Runs even when no copy came out. Callers that make a whole tree pass false and call
    // e_clone_post themselves.
    if (run_serial)
        e_clone_post();
    return copy;
}

// Saves the source into the storage and spawns a new object from what was written. Storage and
// table are reset at the start, so one pair of them can serve a whole tree, one object after
// another. They must not be in use for another record meanwhile.
void entities_core::e_clone(uobject& source, const object_ref& parent, object_ref& clone,
                            u_archive_storage& storage, archive_stable* table, bool, u16 id, bool clear_point,
                            bool run_serial)
{
    storage.reset_for_writing(table);
    e_save(source, storage);
    // Between writing and reading the table has to be switched over: the strings saved by e_save
    // are looked up in it when the record is loaded.
    if (table)
        table->make_readable();
    storage.reset_for_reading(table);
    const uobject* up = parent.get();
    u_vector<object_ref> made;
    // The record was written just above in the current format, hence list_version. A missing
    // parent becomes no_id, and the copy starts at the source's own transform. The list made only
    // satisfies the call, as the copy is also returned.
    clone = e_clone(list_version, made, up ? up->id : no_id, source.xform, storage, false, id, clear_point,
                    run_serial);
    if (uobject* copy = clone.get())
        copy->object_flags |= object_flag::clone;
}

// Copies one object, then its children with the new copy as their parent. A dynamic source or a
// failed copy ends this branch, so nothing below it is copied. Parents come before their children
// in both lists.
void entities_core::e_clone_recursive(uobject& source, u_vector<object_ref>& sources, u_vector<object_ref>& clones,
                                      u_archive_storage& storage, archive_stable* table, const object_ref& parent,
                                      bool, bool clear_point, int depth)
{
    if (source.is_dynamic())
        return;
    object_ref copy;
    e_clone(source, parent, copy, storage, table, false, no_id, clear_point, false);
    if (!copy.get())
        return;
    list_pair(sources, clones, object_ref(&source), copy);
    // The copies may join the source's tree (a copy made under its own
    // source): only the children there were before are copied.
    for (const object_ref& ref : children_of(source))
        if (uobject* child = ref.get())
            e_clone_recursive(*child, sources, clones, storage, table, copy, false, clear_point, depth + 1);
    // Each object below the root gets its call once its own subtree is finished; the root, at
    // depth 0, makes none. A root with children A and B, where A has a child C, leads to three
    // calls: after C, after A and after B.
    if (depth >= 1)
        e_clone_post();
}

void entities_core::e_clone_recursive(uobject& source, u_vector<object_ref>& sources, u_vector<object_ref>& clones,
                                      bool, bool clear_point)
{
    clone_storage own;
    if (!own.archive) {
        rlog("! entities: no memory to copy %s", source.name().c_str());
        return;
    }
    // The empty parent makes the root's copy a topmost object, even if the source hangs under
    // another one.
    e_clone_recursive(source, sources, clones, *own.archive, own.table.get(), object_ref(), false, clear_point, 0);
}

// ---- prepared copies ----------------------------------------------------------------

void entities_core::e_clone_prepare(uobject& source, u_vector<clone_item>& items, u16 parent_clone_id)
{
    if (!is_host() || source.is_dynamic())
        return;
    // The id is claimed before the children are visited because they record it as their parent's.
    // Nothing is spawned yet: the item only remembers which id the copy shall have.
    const u16 clone_id = claim_id(no_id, 1);
    if (clone_id == no_id) {
        rlog("! entities: no id for a copy of %s, its tree is not copied", source.name().c_str());
        return;
    }
    for (const object_ref& ref : children_of(source))
        if (uobject* child = ref.get(); child && !child->is_dynamic())
            e_clone_prepare(*child, items, clone_id);
    // The item goes in after those of its children, since the list is later emptied from the back.
    // For a root R with children A and B the list is A, B, R, and it is performed as R, B, A: a
    // parent exists before its children need it. If there is no room, the id is given back here,
    // as no item would carry it to e_clone_unprepare.
    if (!items.push_back(clone_item{source.id, clone_id, parent_clone_id})) {
        rlog("! entities: the list of prepared copies is full, %s is not copied", source.name().c_str());
        release_id(clone_id);
    }
}

void entities_core::e_clone_unprepare(const u_vector<clone_item>& items)
{
    if (!is_host())
        return;
    // For items that will not be performed. Markers only separate groups and hold no id. The list
    // is left as it is, so a second call with it would release the same ids again.
    for (const clone_item& item : items)
        if (!item.is_marker())
            release_id(item.clone_id);
}

void net_clone_unprepare(const u_vector<net_clone_item>& items)
{
    if (g_entities)
        g_entities->e_clone_unprepare(items);
}

entities_core::object_ref entities_core::clone_prepared(const clone_item& item, u16 parent_id,
                                                        u_vector<object_ref>& sources,
                                                        u_vector<object_ref>& clones, u_archive_storage& storage,
                                                        archive_stable* table, bool clear_point)
{
    // Sources are looked up by id when the item is performed, not when it was prepared, so the
    // object may have gone or changed in between.
    const object_ref source = e_find(item.source_id);
    uobject* living = source.get();
    if (!living || living->is_dynamic())
        return {};
    const object_ref parent = parent_id == no_id ? object_ref() : e_find(parent_id);
    // The host reserved the id: given back now, the copy takes exactly it.
    if (is_host())
        release_id(item.clone_id);
    object_ref copy;
    e_clone(*living, parent, copy, storage, table, false, item.clone_id, clear_point, false);
    uobject* made = copy.get();
    if (!made)
        return {};
    // Both hooks run only once the copy exists, the source's first, and before the pair is listed
    // and the links are corrected. An override of either still sees the links as they were loaded.
    living->on_was_cloned();
    made->on_after_cloned(parent);
    list_pair(sources, clones, source, copy);
    return copy;
}

// Performs prepared items from the back of the list until it is empty. Markers split the list into
// groups, each with its own id map, so two copies of the same tree link within themselves and not
// to each other.
void entities_core::e_clone_recursive(u_vector<clone_item>& items, u_vector<object_ref>& sources,
                                      u_vector<object_ref>& clones, u_archive_storage& storage,
                                      archive_stable* table, bool, bool clear_point)
{
    id_map map;
    id_batch batch;
    // A copy whose id was taken on this machine got another one: its
    // children and the links follow the copy that exists.
    id_map moved;
    // Starts at the present size because the caller's list may already hold copies of earlier
    // calls.
    u32 group_start = clones.size();
    bool group_root = true;
    while (!items.empty()) {
        const clone_item item = items.back();
        items.pop_back();
        if (item.is_marker()) {
            end_group(batch, map, clones, group_start);
            group_start = clones.size();
            group_root = true;
            continue;
        }
        // Suppose the host reserved 500 for a copy and this machine gave it 612: moved then holds
        // 500 -> 612, and a child naming 500 as parent is attached to 612. Unlike map, moved is
        // kept across markers.
        const auto* parent_moved = moved.find(item.parent_clone_id);
        const u16 parent_id = parent_moved != moved.end() ? parent_moved->second : item.parent_clone_id;
        // The first item of each group is its root and loses its attach point whatever clear_point
        // says; the others keep theirs unless the flag is set.
        const object_ref copy =
            clone_prepared(item, parent_id, sources, clones, storage, table, group_root || clear_point);
        group_root = false;
        const uobject* made = copy.get();
        // When no copy was made, the reserved id still goes into the map, so links to that source
        // are pointed at the id the host chose.
        const u16 copy_id = made ? made->id : item.clone_id;
        if (copy_id != item.clone_id)
            moved.get(item.clone_id) = copy_id;
        if (!batch.push_back({item.source_id, copy_id}))
            rlog("! entities: no memory for the id of a copy, links to it stay");
    }
    // The last group needs no marker behind it: the end of the list closes it. Only then, with the
    // links of all groups corrected, does e_clone_post run, once for everything.
    end_group(batch, map, clones, group_start);
    e_clone_post();
}

void entities_core::e_clone_recursive(u_vector<clone_item>& items, u_vector<object_ref>& sources,
                                      u_vector<object_ref>& clones, bool, bool clear_point)
{
    clone_storage own;
    // Returning here leaves the items in the list, so the caller can still hand them to
    // e_clone_unprepare.
    if (!own.archive) {
        rlog("! entities: no memory to perform %u prepared copies", items.size());
        return;
    }
    e_clone_recursive(items, sources, clones, *own.archive, own.table.get(), false, clear_point);
}

// ---- copies sent by the host -------------------------------------------------------

_matrix entities_core::placement_of(u16 id)
{
    // An id without a living object, such as that of a parent already gone, gives the identity,
    // and the copies are placed at the origin.
    const object_ref found = e_find(id);
    const uobject* living = found.get();
    return living ? living->xform : m4f_identity;
}

// The result tells whether reading can go on, not whether a copy exists. False means no object of
// the class could be made, so the rest of its record was not read. True with nothing added to out
// means the record was read past for lack of an id.
bool entities_core::spawn_sent(u16 version, spawn_record& head, u_archive& in, u16 given, const _matrix& at,
                               u_vector<object_ref>& out)
{
    const u16 granted = claim_id(given, 1);
    const object_ptr object = make_world_object(head.class_id, head.static_id, given);
    if (!object) {
        if (granted != no_id)
            release_id(granted);
        return false;
    }
    if (granted == no_id) {
        rlog("! entities: no id for a copy of class %08x, it is not made", head.class_id);
        // The object was made only because it knows how to read its own data; the record is
        // consumed with it so that the next one can be found.
        discard_record(object, in, version);
        return true;
    }
    head.id = granted;
    const object_ref spawned = spawn_made(object, version, head, str_shared(), in, 1, 1);
    if (uobject* living = spawned.get()) {
        living->force_transform(at, 0);
        list_object(out, spawned);
    }
    return true;
}

void entities_core::e_ui_clone_smpl(u_archive& storage, u32 count, const u16* ids, u16 parent_id)
{
    // Taken once, before anything is spawned: all copies of the call get the parent's present
    // placement, not the one saved in their records.
    const _matrix at = placement_of(parent_id);
    u_vector<object_ref> made;
    for (u32 i = 0; i < count; ++i) {
        spawn_record head;
        if (!read_head(list_version, head, storage))
            return;
        // The parent in the record is the source's and is replaced, so all these copies become
        // siblings under one parent.
        head.parent_id = parent_id;
        // Records lie back to back: one that cannot be made hides where
        // the next begins.
        if (!spawn_sent(list_version, head, storage, ids[i], at, made)) {
            // If the third of five records fails, i is 2 and the message says 3 of 5: the failed
            // one and the two behind it.
            rlog("! entities: %u of %u copies are not made", count - i, count);
            return;
        }
    }
}

// The storage holds one or more complete object lists, one after another. The outer loop takes a
// list per turn, while ids are handed out across all of them in record order, so ids must have at
// least count entries.
void entities_core::e_ui_clone_cmlx(u_archive& storage, u32 count, const u16* ids, u16 root_parent_id)
{
    const _matrix at = placement_of(root_parent_id);
    u32 used = 0;
    while (used < count) {
        u16 version = list_version;
        auto records = e_load_params(storage, version) ? storage.r_array(0, "entities", "rec_%04d") : nullptr;
        if (!records || storage.failed()) {
            rlog("! entities: the copies' storage holds no further list, %u of %u ids are not used", count - used,
                 count);
            return;
        }
        id_map map;
        u_vector<object_ref> made;
        bool storage_ends = false;
        for (auto* record = records->next(); *record && used < count; record = records->next()) {
            u_archive& in = **record;
            spawn_record head;
            if (!read_head(version, head, in)) {
                storage_ends = true;
                break;
            }
            // Has to be saved now: spawn_sent overwrites head.id with the id it was granted.
            const u16 source_id = head.id;
            // Works for parents that come earlier in the same list. A record whose parent isn't in
            // the map yet hangs under root_parent_id.
            const auto* parent = map.find(head.parent_id);
            head.parent_id = parent != map.end() ? parent->second : root_parent_id;
            const u32 listed = made.size();
            // The id is used up even if the record yields no object, which keeps the later records
            // matched with the ids meant for them.
            if (!spawn_sent(version, head, in, ids[used++], at, made)) {
                if (ends_list_unmade(in, no_id)) {
                    storage_ends = true;
                    break;
                }
                continue;
            }
            // The growth of made is what proves that a copy exists, as spawn_sent also returns
            // true without one. With a source id occurring twice, the first copy stays in the map.
            if (made.size() > listed && map.find(source_id) == map.end())
                map.get(source_id) = made.back().get()->id;
        }
        // Waits until the list is read, so links to records further back resolve too. It comes
        // before the early return, so the copies made until then are corrected even if the storage
        // ends in mid-list.
        correct_links_from(made, 0, map);
        if (storage_ends) {
            rlog("! entities: the copies end here, %u of %u ids are not used", count - used, count);
            return;
        }
    }
}

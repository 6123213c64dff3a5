// Entity records and lists: the spawn record before each object's spawn
// data, the list parameters, saving the registry or a tree of objects, and
// loading a list back under the ids it stored.

#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/net_relevance.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Stands in for a missing class name in records that store classes as text, and goes to the
// factory like any other class id.
constexpr u32 unknown_class = 0xFFFFFFFF;
// The engine's serialization while level or save data is read.
constexpr u8 reading_level_data = 2;

// Turns a stored class name into the id the factory takes, its CRC. An empty text gives
// unknown_class instead of the CRC of nothing.
u32 string_class(u_archive& in, const char* name)
{
    const str_shared text = in.r_str(0, name);
    return text.size() > 0 ? text.crc() : unknown_class;
}

// True when the archive lacks what is needed to find a record by itself, so the next record starts
// where reading of the current one stopped. ends_list_unmade depends on this.
bool records_in_place(const u_archive& in)
{
    return in.has(archive_def::no_header) || in.has(archive_def::inline_sections);
}

} // namespace

void entities_core::e_save_params(u_archive& out)
{
    out.w_u16(0, "version", "u16", list_version);
}

// The caller's version is written only on success; with no section or a failed read it keeps its
// value and the result is false.
bool entities_core::e_load_params(u_archive& in, u16& version)
{
    auto section = in.do_r_section(0, "entities_params");
    if (!section)
        return false;
    const u16 read = section->r_u16(0, "version");
    if (section->failed())
        return false;
    version = read;
    return true;
}

// e_load_initial_data reads these fields back in this same order and under the same names, so a
// change here needs its counterpart there.
void entities_core::e_save_init_data(u_archive& out, u32 class_id, u32 static_id, u16 id, u16 parent_id,
                                     const gtl::intrusive_ptr<urender::model>& model, const str_shared& point,
                                     const matrix_43T& offset)
{
    out.w_u32(0, "class", "u32", class_id);
    out.w_u32(0, "static_data_key", "u32", static_id);
    w_locator_str(out, 0, "att_bone_id", "locator_str", model, point);
    out.w_u16(0, "id", "u16", id);
    out.w_u16(0, "parent_id", "u16", parent_id);
    out.w_pose_43T(0, "att_offset", "pose, matrix_43T", offset);
}

void entities_core::e_load_initial_data(u16 version, spawn_record& out, u_archive& in)
{
    // Both conditions must hold for the text form: an old list read outside level data already
    // holds numeric ids, and so does any list newer than last_string_version.
    if (version <= last_string_version && engine.serialization == reading_level_data) {
        out.class_id = string_class(in, "class");
        out.static_id = string_class(in, "static_data_key");
    } else {
        out.class_id = in.r_u32(0, "class");
        out.static_id = in.r_u32(0, "static_data_key");
    }
    out.point = in.r_str(0, "att_bone_id");
    out.id = in.r_u16(0, "id");
    out.parent_id = in.r_u16(0, "parent_id");
    out.offset = in.r_pose_43T(0, "att_offset");
}

void entities_core::e_save(uobject& object, u_archive& record)
{
    // An object without params is saved with the ids of a default create_info, and one without a
    // parent with no_id, which the loaders take as "not attached".
    const create_info kind = object.params ? object.params->info : create_info{};
    const uobject* parent = object.parent.get();
    e_save_init_data(record, kind.class_id, kind.static_id, object.id, parent ? parent->id : no_id, object.model,
                     object.att_bone_name(), object.att_offset);
    // The object's own data follows the head directly; spawn_made and discard_record read it with
    // load_dynamic after read_head has consumed the head.
    object.save_dynamic(record);
}

void entities_core::e_save(u_archive& list)
{
    e_save_params(list);
    // Held over both passes, because the array is opened with its count before any record is
    // written and the table must not change in between. With five entries of which two are
    // dynamic, the count is 3 and the second pass takes three records.
    threading::owner_spin_lock::holder hold(table_lock());
    u32 count = 0;
    for (const entry& each : m_table)
        count += each.object->is_dynamic() ? 0 : 1;
    auto records = list.w_array(0, "entities", "rec_%04d", count);
    if (!records)
        return;
    for (const entry& each : m_table)
        if (!each.object->is_dynamic())
            e_save(*each.object, **records->next());
}

// Writes a parent before its children, which process_remap needs to find a parent's new id when
// the child's turn comes. include_self applies to the root alone, since the recursion passes 1. A
// dynamic root still has its children saved, but a dynamic child is passed over with everything
// below it.
void entities_core::e_save_recursive(uobject& object, archive_array_stream<u_archive>& records, int include_self)
{
    if (include_self && !object.is_dynamic())
        if (auto* record = records.next(false); *record)
            e_save(object, **record);
    for (const object_ref& ref : object.children) {
        uobject* child = ref.get();
        if (child && !child->is_dynamic())
            e_save_recursive(*child, records, 1);
    }
}

// ---- loading ------------------------------------------------------------------------

entities_core::object_ptr entities_core::make_world_object(u32 class_id, u32 static_id, u16 id)
{
    iconstructable* made = factory_create(&class_id, &static_id);
    uobject* object = made ? made->dcast_uobject() : nullptr;
    if (!object) {
        rlog("!G entities: class %08x (static data %08x) makes no world object, record %u skipped", class_id,
             static_id, id);
        // What the factory made is no uobject, so no object_ptr will own it and it goes back to
        // the factory here.
        factory_destroy(made);
    }
    return object_ptr(object);
}

// Cleans up after a record whose object could not be made, and tells the caller whether to stop.
// Without an object nothing reads the record's data, so in an archive with records in place the
// start of the next one is unknown. `claimed` is no_id when the record holds no id to return.
bool entities_core::ends_list_unmade(const u_archive& record, u16 claimed)
{
    if (claimed != no_id)
        release_id(claimed);
    if (!records_in_place(record))
        return false;
    rlog("! entities: the records after it cannot be found, the list ends here");
    return true;
}

// Leaves out empty handles, so the list holds living objects only and its indices do not follow
// the record numbers. Compare list_in_place.
void entities_core::list_object(u_vector<object_ref>& out, const object_ref& object)
{
    if (uobject* living = object.get(); living && !out.push_back(object))
        rlog("! entities: the list of objects is full, %s is not listed", living->name().c_str());
}

// Adds an entry for a skipped record too, as an empty handle, so that entry n still belongs to
// record n.
void entities_core::list_in_place(u_vector<object_ref>& out, const object_ref& object)
{
    if (!out.push_back(object))
        rlog("! entities: the list of objects is full, %s is not listed",
             object.get() ? object.get()->name().c_str() : "a skipped record");
}

bool entities_core::read_head(u16 version, spawn_record& head, u_archive& in)
{
    // The failure test comes once, after all fields, so the head must not be used when this
    // returns false.
    e_load_initial_data(version, head, in);
    if (!in.failed())
        return true;
    rlog("! entities: a damaged record ends the list");
    return false;
}

void entities_core::discard_record(const object_ptr& object, u_archive& record, u16 version)
{
    // Read to the record's end, so that the records after it stay in step,
    // and leave the world at once.
    object->load_dynamic(record, version);
    object->unload_dynamic();
}

entities_core::object_ref entities_core::spawn_made(const object_ptr& object, u16 version, const spawn_record& head,
                                                    const str_shared& name, u_archive& record, int attach0,
                                                    int attach1)
{
    const object_ref ref(object.get());
    if (name.size() > 0)
        object->name(name);
    // Registration comes before load_dynamic. When it is refused the data is still read, by
    // discard_record, and the empty handle returned tells the caller that nothing was spawned.
    if (!e_register(ref, head.id)) {
        rlog("! entities: id %u is taken, record of class %08x skipped", head.id, head.class_id);
        discard_record(object, record, version);
        return {};
    }
    object->load_dynamic(record, version);
    // The attachment is requested by ids, with null for both objects. attach0 is passed on
    // inverted: 0 gives true. Only an object without a parent is registered for net relevance
    // here.
    if (head.parent_id != no_id)
        register_attach(head.id, nullptr, head.parent_id, nullptr, head.point, head.offset, attach0 == 0, 0,
                        attach1 != 0);
    else
        net_relevant_register(ref);
    return ref;
}

// Loads a list under exactly the ids it stored; a record that cannot have its own id is skipped,
// not renumbered.
void entities_core::e_load_recursive(u16 version, u_vector<object_ref>& out, archive_array_stream<u_archive>& records,
                                     int ordinary_only)
{
    for (auto* record = records.next(); *record; record = records.next()) {
        u_archive& in = **record;
        spawn_record head;
        if (!read_head(version, head, in))
            return;
        // The registry may grant another id than the one asked for. If 300 is taken and 512 comes
        // back, 512 is released below and the record skipped. With ordinary_only set, a stored id
        // below player_ids is never granted as such.
        const u16 granted = claim_id(head.id, ordinary_only);
        const object_ptr object = make_world_object(head.class_id, head.static_id, head.id);
        if (granted != head.id) {
            rlog("! entities: id %u of a record of class %08x cannot be had, the record is skipped", head.id,
                 head.class_id);
            if (granted != no_id)
                release_id(granted);
        }
        if (!object) {
            if (ends_list_unmade(in, granted == head.id ? granted : no_id))
                return;
            continue;
        }
        // The object was made although its id is not to be had, because only the object can read
        // the record through to its end.
        if (granted != head.id) {
            discard_record(object, in, version);
            continue;
        }
        list_object(out, spawn_made(object, version, head, str_shared(), in, 0, 0));
    }
}

// ---- loading with remapped ids ------------------------------------------------------

bool entities_core::process_remap(id_map& map, u16& id, u16& parent_id)
{
    const u16 old = id;
    if (old < player_ids) {
        // A level whose own objects hold player ids (the player's own id
        // range) must not cost the player what it carries.
        id = claim_player_id(old);
        if (id == no_id) {
            rlog("! entities: player id %u is taken and no other is free, the record is skipped", old);
            return false;
        }
        if (id != old) {
            rlog("! entities: player id %u is taken, the carried record takes %u", old, id);
            map.get(old) = id;
        }
    } else if (const auto* mapped = map.find(old); mapped != map.end()) {
        id = mapped->second;
    } else {
        // A record with a parent moves into the player range, asking for 0 and taking a free one
        // if that is gone. A record without a parent asks for its old id among the ordinary ones:
        // 700 stays 700 when free, else becomes another ordinary id.
        id = parent_id != no_id ? claim_player_id(0) : claim_id(old, 1);
        if (id == no_id) {
            rlog("! entities: no id for record %u, the record is skipped", old);
            return false;
        }
        map.get(old) = id;
    }
    // The map holds player ids only for records that had to move.
    if (parent_id != no_id)
        if (const auto* mapped = map.find(parent_id); mapped != map.end())
            parent_id = mapped->second;
    return true;
}

// Shares one map and one set of waiting lists with its nested calls, so a list opened by any of
// them is not opened again.
void entities_core::e_load_recursive(u16 version, id_map& map, archive_array_stream<u_archive>& records,
                                     u_vector<object_ref>& out, further_lists& further)
{
    for (auto* record = records.next(); *record; record = records.next()) {
        u_archive& in = **record;
        spawn_record head;
        if (!read_head(version, head, in))
            return;
        // Before the first ordinary record, the next waiting list is loaded. Stored player ids at
        // the head of that list are thus claimed before attached ordinary records here draw from
        // the same range. If this list holds 3 and then 300 under 3, and the next holds 7, then 7
        // is claimed before 300 gets its player id.
        if (head.id >= player_ids && further.waiting()) {
            const u16 next_version = further.versions[0];
            archive_array_stream<u_archive>& next = *further.arrays[0];
            u_vector<object_ref>& next_list = *further.lists[0];
            // Must come after the three reads above and before the recursion, which would
            // otherwise open the same list again.
            further.advance();
            e_load_recursive(next_version, map, next, next_list, further);
        }
        const bool has_id = process_remap(map, head.id, head.parent_id);
        const object_ptr object = make_world_object(head.class_id, head.static_id, head.id);
        if (!object) {
            if (ends_list_unmade(in, has_id ? head.id : no_id))
                return;
            list_in_place(out, {});
            continue;
        }
        if (!has_id) {
            discard_record(object, in, version);
            list_in_place(out, {});
            continue;
        }
        list_in_place(out, spawn_made(object, version, head, str_shared(), in, 0, 0));
    }
}

void entities_core::e_load_recursive_player(u16 version, archive_array_stream<u_archive>& records,
                                            u_vector<object_ref>& out, further_lists further)
{
    id_map map;
    // Kept because advance() moves further.lists on; the two pointers later bound the lists to
    // correct.
    u_vector<object_ref>* const* first_further = further.lists;
    e_load_recursive(version, map, records, out, further);
    // Takes the lists still waiting, as when a list ended without reaching an ordinary id.
    while (further.waiting()) {
        const u16 next_version = further.versions[0];
        archive_array_stream<u_archive>& next = *further.arrays[0];
        u_vector<object_ref>& next_list = *further.lists[0];
        further.advance();
        e_load_recursive(next_version, map, next, next_list, further);
    }
    // Links are corrected only after all lists are loaded, since a link may name a record from a
    // later list whose new id was not yet in the map.
    const auto correct = [&map](const u_vector<object_ref>& list) {
        for (const object_ref& ref : list)
            if (uobject* living = ref.get())
                living->correct_links(&map);
    };
    correct(out);
    for (u_vector<object_ref>* const* list = first_further; list != further.lists; ++list)
        correct(**list);
}

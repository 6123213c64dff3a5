// Copies of objects and trees: through a memory archive, prepared by the
// host under reserved ids, and spawned from the records the host sends.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/archive/archive_stable.h"
#include "core/archive/u_archive_storage.h"
#include "objects/entities/entity_list_fixture.h"

namespace {

using namespace list_test;
using object_ref = entities_core::object_ref;
using id_pairs = std::vector<std::pair<u16, u16>>;

// Row 3 of the pose holds the position. A parent of 0xFFFF means that the entity has none.
vfx::entity_fields entity_at(u16 id, const char* name, float x, float y, float z, u16 parent = 0xFFFF)
{
    vfx::entity_fields fields = entity(id, name, parent);
    fields.object.pose[3][0] = x;
    fields.object.pose[3][1] = y;
    fields.object.pose[3][2] = z;
    return fields;
}

// Takes the fields by value and returns them, so a changed entity can be written inline in a list
// of records.
vfx::entity_fields with_class(vfx::entity_fields fields, u32 class_id)
{
    fields.spawn.class_id = class_id;
    return fields;
}

// Adds id probes and a recording network to the list fixture. Tests choose their role through unet
// and player_index: 0 is the host, a positive index a client and -1 single play.
class cloning : public list_fixture {
protected:
    // Takes every ordinary id there is.
    void take_ordinary_ids()
    {
        // Ordinary ids begin at 256. The counter is wider than an id, so the loop still ends if
        // its bound lies beyond the last u16 value.
        for (u32 id = 256; id < 256 + entities_server::general_ids; ++id)
            (void)registry->id_check(u16(id));
    }
    // Plain pointers in list order, so a whole list can be compared in one check.
    static std::vector<uobject*> objects(const u_vector<object_ref>& list)
    {
        std::vector<uobject*> out;
        for (const object_ref& ref : list)
            out.push_back(ref.get());
        return out;
    }
    // Probes by asking for the id. When it is taken the registry may grant another one, or 0xFFFF
    // if none is left. Whatever was granted is given back, as the probe would otherwise use up ids
    // itself.
    bool id_taken(u16 id)
    {
        const u16 granted = registry->id_check(id);
        if (granted == id) {
            registry->id_free(id);
            return false;
        }
        if (granted != 0xFFFF)
            registry->id_free(granted);
        return true;
    }

    recording_network network;
};

TEST_F(cloning, a_tree_copies_under_fresh_ids_with_its_children_attached)
{
    load(vfx::entity_list({entity_at(300, "root", 1, 2, 3), entity(301, "lamp", 300, "root"), entity(302, "box", 300),
                           entity(303, "smoke", 300), entity(304, "spark", 303)}));
    // A dynamic object is left out together with what hangs below it, so neither 303 nor its child
    // 304 is copied.
    find_listed(303)->dynamic = true;
    u_vector<object_ref> sources, clones;
    registry->e_clone_recursive(*find(300), sources, clones, false, false);

    // Parents come before their children, and clones runs parallel to this list: clones[i] is the
    // copy of sources[i].
    ASSERT_EQ(objects(sources), (std::vector<uobject*>{find(300), find(301), find(302)}));
    ASSERT_EQ(clones.size(), 3u);
    uobject* root = clones[0].get();
    for (u32 i = 0; i < 3; ++i) {
        uobject* copy = clones[i].get();
        SCOPED_TRACE(sources[i].get()->name().c_str());
        EXPECT_GE(copy->id, 256);
        // 304 is the highest id loaded, so no copy has taken the id of a source or of an object
        // left out.
        EXPECT_GT(copy->id, 304);
        EXPECT_EQ(registry->e_find(copy->id).get(), copy);
        EXPECT_NE(copy->object_flags & object_flag::clone, 0u);
        EXPECT_EQ(copy->name(), sources[i].get()->name());
        EXPECT_EQ(static_cast<listed*>(copy)->links_corrected_with, 0u);
    }
    EXPECT_EQ(root->parent.get(), nullptr);
    EXPECT_EQ(root->xform.c.x, 1.0f);
    EXPECT_EQ(root->xform.c.z, 3.0f);
    EXPECT_EQ(clones[1].get()->parent.get(), root);
    EXPECT_EQ(clones[1].get()->att_bone_name(), str_shared("root"));
    EXPECT_EQ(clones[2].get()->parent.get(), root);
    // Two against the source's three: the dynamic child is missing from the copy and still
    // attached to the source.
    EXPECT_EQ(root->children.size(), 2u);
    // Lookups by name still find the sources, never their copies.
    EXPECT_EQ(registry->e_find(str_shared("lamp")).get(), find(301));
    EXPECT_EQ(find(300)->children.size(), 3u);
}

// Copies one object through a storage the caller supplies. The rows vary the string table, the
// attachment point and the id asked for.
TEST_F(cloning, one_copy_under_a_parent)
{
    load(vfx::entity_list({entity(300, "crate"), entity(301, "lamp", 300, "root")}));
    struct row {
        const char* what;
        bool shared_table;
        bool clear_point;
        u16 wanted;
        const char* point;
        bool gets_wanted;
    };
    // 0xFFFF asks for no particular id. The copies of earlier rows stay in the registry, so an id
    // expected to be free may appear in one row only.
    const row rows[] = {
        {"point kept, own table", false, false, 0xFFFF, "root", false},
        {"point dropped, shared table", true, true, 0xFFFF, "", false},
        {"a free id asked for", true, false, 900, "root", true},
        {"a taken id asked for", false, false, 300, "root", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        gtl::intrusive_ptr<archive_stable> table = r.shared_table ? archive_stable::create() : nullptr;
        // The flags and the table go together: 0x14 with a shared table, 0x10 without one.
        u_archive_storage_ptr storage =
            create_u_archive_storage(nullptr, 1, r.shared_table ? 0x14 : 0x10, table.get());
        object_ref copy;
        registry->e_clone(*find(301), object_ref(find(300)), copy, *storage, table.get(), false, r.wanted,
                          r.clear_point, true);
        uobject* made = copy.get();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->parent.get(), find(300));
        EXPECT_STREQ(made->att_bone_name().c_str(), r.point);
        // An equality of two truths: the copy has the wanted id exactly in the row that says so.
        // Where 0xFFFF was passed, this also shows that the copy received a real id.
        EXPECT_EQ(made->id == r.wanted, r.gets_wanted);
        EXPECT_NE(made->id, 300);
        EXPECT_NE(made->object_flags & object_flag::clone, 0u);
    }
}

TEST_F(cloning, prepared_groups_take_their_reserved_ids_and_correct_links_per_group)
{
    unet = &network;
    // Index 0 makes this the host, without which e_clone_prepare would add nothing.
    network.player_index = 0;
    load(vfx::entity_list({entity(300, "root"), entity(301, "lamp", 300, "root"), entity(302, "box", 300),
                           entity(400, "other")}));
    // A default item separates the groups. Links are corrected within a group, so each tree has a
    // marker in front of it.
    const entities_core::clone_item marker;
    u_vector<entities_core::clone_item> items;
    ASSERT_TRUE(items.push_back(marker));
    registry->e_clone_prepare(*find(300), items, 0xFFFF);
    ASSERT_TRUE(items.push_back(marker));
    registry->e_clone_prepare(*find(400), items, 0xFFFF);
    // Children first, each object after its children; every id reserved.
    ASSERT_EQ(items.size(), 6u);
    // The list is marker, lamp, box, root, marker, other. The parent's clone id is already known
    // in the children's items although the parent's own item comes later.
    const entities_core::clone_item root = items[3], lamp = items[1], box = items[2], other = items[5];
    EXPECT_EQ(root.source_id, 300);
    EXPECT_EQ(root.parent_clone_id, 0xFFFF);
    EXPECT_EQ(lamp.source_id, 301);
    EXPECT_EQ(lamp.parent_clone_id, root.clone_id);
    EXPECT_EQ(box.source_id, 302);
    EXPECT_EQ(other.source_id, 400);
    for (u16 reserved : {root.clone_id, lamp.clone_id, box.clone_id, other.clone_id})
        EXPECT_TRUE(id_taken(reserved));

    // A source destroyed meanwhile is skipped; its id stays reserved.
    registry->e_destroy(object_ref(find(302)), 1);
    // Collected at once, so that 302 is really gone when the copying looks for it.
    registry->e_garbage_collect();
    u_vector<object_ref> sources, clones;
    registry->e_clone_recursive(items, sources, clones, false, false);
    EXPECT_TRUE(items.empty());
    // The list is worked through from its end: 400, then 300, then 301. That is why children are
    // stored before their parent, since a copy then finds its parent's copy already made.
    ASSERT_EQ(objects(sources), (std::vector<uobject*>{find(400), find(300), find(301)}));
    ASSERT_EQ(clones.size(), 3u);
    listed* other_copy = static_cast<listed*>(clones[0].get());
    listed* root_copy = static_cast<listed*>(clones[1].get());
    listed* lamp_copy = static_cast<listed*>(clones[2].get());
    EXPECT_EQ(other_copy->id, other.clone_id);
    EXPECT_EQ(root_copy->id, root.clone_id);
    EXPECT_EQ(lamp_copy->id, lamp.clone_id);
    EXPECT_EQ(lamp_copy->parent.get(), root_copy);
    EXPECT_EQ(lamp_copy->att_bone_name(), str_shared("root"));
    // Tells that the copy knew its parent's copy when it was made, beyond being attached to it in
    // the end.
    EXPECT_EQ(lamp_copy->copied_under, root_copy);
    EXPECT_EQ(root_copy->copied_under, nullptr);
    EXPECT_EQ(find_listed(300)->copies_made, 1);
    EXPECT_EQ(find_listed(301)->copies_made, 1);
    // The second group's copy sees its own pair and nothing of the first tree.
    EXPECT_EQ(other_copy->corrected_ids, (id_pairs{{400, other.clone_id}}));
    // The pair for 302 is included although it was not copied, so a link to it is still turned to
    // the reserved id.
    const id_pairs tree = {{300, root.clone_id}, {301, lamp.clone_id}, {302, box.clone_id}};
    EXPECT_EQ(root_copy->corrected_ids, tree);
    EXPECT_EQ(lamp_copy->corrected_ids, tree);
    EXPECT_TRUE(id_taken(box.clone_id));
}

// Preparing reserves ids, which is the host's part. The other roles get an empty list, and giving
// back an empty list must do no harm.
TEST_F(cloning, only_the_host_prepares_and_gives_reserved_ids_back)
{
    load(vfx::entity_list({entity(300, "root"), entity(301, "lamp", 300)}));
    const struct {
        const char* what;
        net_core* network;
        s32 index;
        u32 items;
    } rows[] = {
        {"no network core", nullptr, -1, 0},
        {"single play", &network, -1, 0},
        {"a client", &network, 2, 0},
        {"the host", &network, 0, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        unet = r.network;
        network.player_index = r.index;
        u_vector<entities_core::clone_item> items;
        registry->e_clone_prepare(*find(300), items, 0xFFFF);
        // The host gets one item for the root and one for the lamp. Markers are the caller's to
        // add.
        EXPECT_EQ(items.size(), r.items);
        registry->e_clone_unprepare(items);
        for (const entities_core::clone_item& item : items)
            EXPECT_FALSE(id_taken(item.clone_id));
    }
}

TEST_F(cloning, a_client_copies_prepared_items_under_the_ids_it_can_have)
{
    unet = &network;
    network.player_index = 3;
    load(vfx::entity_list({entity(300, "root"), entity(301, "lamp", 300), entity(900, "here_already")}));
    u_vector<entities_core::clone_item> items;
    ASSERT_TRUE(items.push_back({}));
    // Source id, clone id, parent's clone id. The child names 900 as its parent, the id that the
    // root's copy will not get because a local entity holds it.
    ASSERT_TRUE(items.push_back({301, 901, 900}));
    ASSERT_TRUE(items.push_back({300, 900, 0xFFFF}));
    u_vector<object_ref> sources, clones;
    // Works from the end, so the root comes first and its replacement id is known by the time the
    // lamp needs it.
    registry->e_clone_recursive(items, sources, clones, false, false);
    ASSERT_EQ(clones.size(), 2u);
    listed* root_copy = static_cast<listed*>(clones[0].get());
    EXPECT_NE(root_copy->id, 900);
    EXPECT_EQ(find(900)->name(), str_shared("here_already"));
    EXPECT_EQ(clones[1].get()->id, 901);
    // The copy that had to take another id is what links and children
    // follow.
    EXPECT_EQ(clones[1].get()->parent.get(), root_copy);
    // The map holds the id actually given and not the 900 that was sent.
    EXPECT_EQ(root_copy->corrected_ids, (id_pairs{{300, root_copy->id}, {301, 901}}));
}

TEST_F(cloning, an_exhausted_generator_refuses_every_copy)
{
    log_capture log;
    unet = &network;
    network.player_index = 0;
    load(vfx::entity_list({entity(300, "root"), entity(301, "lamp", 300)}));
    // Comes after the load, so the two entities keep their ids and the rest is used up.
    take_ordinary_ids();
    const u32 registered = registry->size();

    u_vector<object_ref> sources, clones;
    registry->e_clone_recursive(*find(300), sources, clones, false, false);
    EXPECT_TRUE(clones.empty());
    // A source is not listed either when its copy could not be made, which keeps the two lists
    // parallel.
    EXPECT_TRUE(sources.empty());
    u_vector<entities_core::clone_item> items;
    registry->e_clone_prepare(*find(300), items, 0xFFFF);
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(log.has("! entities: no id for a copy of root, its tree is not copied"));

    // One id left: the first record sent takes it, the next is read past.
    registry->id_free(1000);
    const bytes sent = vfx::entity_records({entity(500, "first"), entity(501, "second"), entity(502, "third")});
    reading in(sent);
    // All three are taken, so the first record has to fall back on 1000 and the later ones find
    // nothing.
    const u16 ids[] = {700, 701, 702};
    registry->e_ui_clone_smpl(*in, 3, ids, 0xFFFF);
    EXPECT_TRUE(log.has("! entities: no id for a copy of class 7e570001, it is not made"));
    EXPECT_EQ(registry->size(), registered + 1);
    ASSERT_NE(find(1000), nullptr);
    EXPECT_EQ(find(1000)->name(), str_shared("first"));
    // The records without a copy are consumed as well, so whatever follows them in the storage
    // would be read from the right place.
    EXPECT_EQ(in->unread(), 0);
    // Ids below 256 are no reserve for ordinary objects, not even when the others have run out.
    for (u16 id = 0; id < 256; ++id)
        EXPECT_EQ(registry->e_find_simple(id).get(), nullptr);
}

TEST_F(cloning, simple_copies_claim_the_ids_sent)
{
    unet = &network;
    network.player_index = 2;
    load(vfx::entity_list({entity_at(300, "holder", 4, 5, 6)}));
    const struct {
        const char* what;
        u16 parent;
        // The x of a copy: the living parent's 4, or 0 without a parent. The 9 in the record is
        // never used.
        float x;
    } rows[] = {{"under a living parent", 300, 4}, {"under no parent", 0xFFFF, 0}};
    u16 next = 900;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The parent and its point are set for "b" to show that simple copies ignore the recorded
        // parent 10: the parent passed with the call takes its place.
        const bytes sent = vfx::entity_records({entity_at(10, "a", 9, 9, 9), entity(11, "b", 10, "root"),
                                                entity(12, "c")});
        reading in(sent);
        // 300 belongs to the holder, so the middle copy cannot have it. Its neighbours must still
        // get the ids sent for them.
        const u16 ids[] = {next, 300, u16(next + 1)};
        registry->e_ui_clone_smpl(*in, 3, ids, r.parent);
        uobject* a = find(next);
        uobject* c = find(u16(next + 1));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(c, nullptr);
        // The id sent that is taken here gives way to another.
        uobject* b = registry->e_find(str_shared("b")).get();
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b->id, 300);
        EXPECT_EQ(find(300)->name(), str_shared("holder"));
        EXPECT_EQ(a->xform.c.x, r.x);
        EXPECT_EQ(c->xform.c.x, r.x);
        EXPECT_TRUE(id_taken(next));
        EXPECT_TRUE(id_taken(u16(next + 1)));
        // Attaching is deferred, so the parents are right only after this. The positions above are
        // there before it.
        registry->e_perform_deff_actions();
        EXPECT_EQ(a->parent.get(), find(r.parent));
        EXPECT_EQ(b->parent.get(), find(r.parent));
        // The recorded attachment point is kept under a parent and dropped without one.
        EXPECT_EQ(b->att_bone_name().size() > 0, r.parent != 0xFFFF);
        for (uobject* each : {a, b, c})
            registry->e_destroy(object_ref(each), 1);
        // Clears this row's copies, so that looking up "b" by name in the next row cannot find an
        // old one.
        registry->e_garbage_collect();
        // Each row uses two ids, 900 and 901 and then 902 and 903.
        next += 2;
    }
}

// A list of simple copies ends at the first record that cannot be read or made. A good record
// after it is not tried: with an unknown class in second place, one copy of three is made.
TEST_F(cloning, simple_copies_stop_at_storage_they_cannot_read_on)
{
    const bytes whole = vfx::entity_records({entity(10, "a"), entity(11, "b")});
    const struct {
        const char* what;
        bytes sent;
        u32 count;
        u32 made;
        // A piece of text the log must hold. A bare "!" accepts any line with that mark, where the
        // exact message does not matter.
        const char* line;
    } rows[] = {
        {"fewer records than copies", whole, 3, 2, "! entities: a damaged record ends the list"},
        {"spawn data cut short", bytes(whole.begin(), whole.end() - 20), 2, 2, "!"},
        {"a class that cannot be made", vfx::entity_records({entity(10, "a"), with_class(entity(11, "b"), unknown_class),
                                                             entity(12, "c")}),
         3, 1, "! entities: 2 of 3 copies are not made"},
        {"a singleton class", vfx::entity_records({with_class(entity(10, "a"), singleton_class), entity(11, "b")}), 2, 0,
         "! entities: 2 of 2 copies are not made"},
        {"empty storage", bytes{0x10}, 1, 0, "! entities: a damaged record ends the list"},
    };
    const u16 ids[] = {900, 901, 902};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        log_capture log;
        reading in(r.sent);
        registry->e_ui_clone_smpl(*in, r.count, ids, 0xFFFF);
        // Nothing was loaded, so the registry's size is the number of copies made.
        EXPECT_EQ(registry->size(), r.made);
        EXPECT_TRUE(log.has(r.line));
        // Ids of copies not made are free again.
        for (u32 i = r.made; i < r.count; ++i)
            EXPECT_FALSE(id_taken(ids[i]));
        // Empties the registry, so the next row starts at size 0 with the same ids free.
        registry->e_destroy();
    }
}

// Three lists, the second empty, with five records for four ids. Lists are read until the ids are
// used up, and an empty one takes none.
TEST_F(cloning, list_copies_map_their_parents_and_links_per_list)
{
    unet = &network;
    network.player_index = 1;
    load(vfx::entity_list({entity_at(300, "holder", 4, 5, 6)}));
    // 500 occurs in the first and the third list. As each list has a map of its own, it means 900
    // in one and 903 in the other. The parent 999 is in no list.
    const bytes sent = vfx::entity_lists({
        {entity(500, "root"), entity(501, "lamp", 500, "root"), entity(502, "stray", 999)},
        {},
        {entity(500, "again"), entity(600, "last")},
    });
    reading in(sent);
    const u16 ids[] = {900, 901, 902, 903};
    registry->e_ui_clone_cmlx(*in, 4, ids, 300);
    // The copies are attached here, so the parents cannot be checked any earlier.
    registry->e_perform_deff_actions();
    listed* root = find_listed(900);
    listed* lamp = find_listed(901);
    listed* stray = find_listed(902);
    listed* again = find_listed(903);
    ASSERT_TRUE(root && lamp && stray && again);
    EXPECT_EQ(root->parent.get(), find(300));
    EXPECT_EQ(root->xform.c.x, 4.0f);
    EXPECT_EQ(lamp->parent.get(), root);
    EXPECT_EQ(lamp->att_bone_name(), str_shared("root"));
    // A parent not found in its own list is replaced by the one passed with the call.
    EXPECT_EQ(stray->parent.get(), find(300));
    EXPECT_EQ(again->name(), str_shared("again"));
    EXPECT_EQ(again->parent.get(), find(300));
    // The ids ran out before the last record of the last list.
    EXPECT_EQ(registry->e_find(str_shared("last")).get(), nullptr);
    // A list's copies share one map that covers the whole list, so the root can link to the lamp
    // although the lamp's record comes later.
    const id_pairs first = {{500, 900}, {501, 901}, {502, 902}};
    for (listed* each : {root, lamp, stray})
        EXPECT_EQ(each->corrected_ids, first);
    EXPECT_EQ(again->corrected_ids, (id_pairs{{500, 903}}));
    for (u16 id : ids)
        EXPECT_TRUE(id_taken(id));
}

// Runs out of lists, or meets a bad record, while ids remain. The copies made up to there stay.
TEST_F(cloning, list_copies_end_when_the_storage_runs_out_of_lists)
{
    const bytes one_list = vfx::entity_lists({{entity(500, "a"), entity(501, "b", 500)}});
    const struct {
        const char* what;
        bytes sent;
        u32 made;
        // The log counts the ids left over: two copies from four ids leave 2 of 4. A record whose
        // class cannot be made has used its id, which leaves 3 of 4 with nothing made.
        const char* line;
    } rows[] = {
        {"empty storage", bytes{0x10}, 0, "! entities: the copies' storage holds no further list, 4 of 4 ids"},
        {"one list for four ids", one_list, 2, "! entities: the copies' storage holds no further list, 2 of 4 ids"},
        {"empty lists only", vfx::entity_lists({{}, {}, {}}), 0, "holds no further list, 4 of 4 ids"},
        {"a list cut short", bytes(one_list.begin(), one_list.end() - 100), 1, "! entities: the copies end here"},
        {"a class that cannot be made", vfx::entity_lists({{with_class(entity(500, "a"), unknown_class)}, {}}), 0,
         "! entities: the copies end here, 3 of 4 ids"},
        {"a header only", bytes{0x10, 30, 0, 0xFF, 0xFF, 0xFF, 0x7F}, 0, "!"},
    };
    const u16 ids[] = {900, 901, 902, 903};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        log_capture log;
        reading in(r.sent);
        registry->e_ui_clone_cmlx(*in, 4, ids, 0xFFFF);
        EXPECT_EQ(registry->size(), r.made);
        EXPECT_TRUE(log.has(r.line));
        // Frees the ids again, as all rows ask for the same four.
        registry->e_destroy();
    }
}

} // namespace

// Entity lists through the registry: spawn records in both forms, a list
// read and written back, records that cannot be loaded, and the deferred
// destruction of objects.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/u_core.h"
#include "entity_list_fixture.h"
#include "support/level_doubles.h"

namespace {

using namespace list_test;

using entity_lists = list_fixture;

// The reader is not told which form a record has. It must settle that from the version it is given
// and from engine.serialization, while the writer goes by the strings flag of the row. A wrong
// choice shows as a wrong class id or as misplaced fields behind it.
TEST_F(entity_lists, spawn_records_read_in_both_forms)
{
    struct row {
        const char* what;
        u16 version;
        u8 serialization;
        bool strings;
        u32 class_id, static_id;
    };
    const str_shared crate_class("crate_class"), crate_data("crate_data");
    // Version 30 reads ids although the state is 2; version 24 reads names under 2 and ids under
    // 0. So neither the version nor the state is enough by itself. Names come out as their
    // checksums, hence the crc() values in the second row where the others expect 0x1234 and 0x99.
    const row rows[] = {
        {"current form", 30, 2, false, 0x1234, 0x99},
        {"strings while level data is read", 24, 2, true, crate_class.crc(), crate_data.crc()},
        {"ids in any other state", 24, 0, false, 0x1234, 0x99},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        engine.serialization = r.serialization;
        vfx::spawn_record_fields fields{.class_id = 0x1234, .static_id = 0x99, .strings = r.strings,
                                        .class_name = "crate_class", .static_name = "crate_data",
                                        .point = "root", .id = 777, .parent_id = 12};
        // One element off the diagonal is enough to catch a matrix read with rows and columns
        // swapped: 2.5 would then arrive at [3][1] and the check at [1][3] would fail.
        fields.offset[1][3] = 2.5f;
        reading in(write_archive(0, [&](u_archive& out) { vfx::write_spawn_record(out, fields); }));
        entities_core::spawn_record head;
        entities_core::e_load_initial_data(r.version, head, *in);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(head.class_id, r.class_id);
        EXPECT_EQ(head.static_id, r.static_id);
        EXPECT_EQ(head.point, str_shared("root"));
        EXPECT_EQ(head.id, 777);
        EXPECT_EQ(head.parent_id, 12);
        EXPECT_EQ(head.offset.m[1][3], 2.5f);
    }
    // The last row left the state at 0, under which version 24 reads ids. The next record is
    // written with strings, so the state has to go back to 2 before it is read.
    engine.serialization = 2;
    reading missing(write_archive(0, [&](u_archive& out) {
        vfx::write_spawn_record(out, {.strings = true, .static_name = "crate_data"});
    }));
    entities_core::spawn_record head;
    entities_core::e_load_initial_data(24, head, *missing);
    // The record sets a static name but no class name; its class id must then come out with all
    // bits set, not as the checksum of some name.
    EXPECT_EQ(head.class_id, 0xFFFFFFFFu);
}

TEST_F(entity_lists, a_list_reads_back_and_saves_to_the_same_bytes)
{
    // Object 301 hangs on a named point with an offset of its own, while 302 below has just a
    // parent, so both kinds of child make the round trip. The 0.25 is not looked at by itself:
    // losing it would show in the byte comparison at the end.
    vfx::entity_fields attached = entity(301, "lamp", 300, "root");
    attached.spawn.offset[0][3] = 0.25f;
    // Parents stand before their children here, in the order 5, 300, 301, 302. The save has to
    // arrive at the same order by itself, because the final check compares whole archives and a
    // mere swap of two records would fail it.
    const std::vector<vfx::entity_fields> entities = {
        entity(5, "player_thing"),
        entity(300, "crate"),
        attached,
        entity(302, "barrel", 300),
    };
    const bytes list = vfx::entity_list(entities);
    const std::vector<uobject*> loaded = load(list);
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(find(5)->name(), str_shared("player_thing"));
    uobject* crate = find(300);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(find(301)->parent.get(), crate);
    EXPECT_EQ(find(301)->att_bone_name(), str_shared("root"));
    EXPECT_EQ(find(302)->parent.get(), crate);
    EXPECT_EQ(crate->children.size(), 2u);
    EXPECT_EQ(saved_list(), list);
}

TEST_F(entity_lists, a_tree_saves_depth_first_without_its_dynamic_branches)
{
    load(vfx::entity_list({entity(300, "root"), entity(301, "a", 300), entity(302, "a_child", 301),
                           entity(303, "b", 300), entity(304, "b_child", 303)}));
    // The mark is set after loading, on 303 alone. Its child 304 stays an ordinary object, yet it
    // must be missing from the save too: the walk stops at a dynamic object and does not go on to
    // its children.
    static_cast<listed*>(find(303))->dynamic = true;
    const bytes tree = write_archive(vfx::entity_list_options, [&](u_archive& out) {
        auto records = out.w_array(0, "entities", "rec_%04d", 3);
        registry->e_save_recursive(*find(300), *records, 1);
    });
    // The expected archive is put together by hand from single-object saves, one record for each
    // of 300, 301 and 302. Both archives open their array with the same arguments, so their bytes
    // can differ only through the choice and order of the records.
    const bytes expected = write_archive(vfx::entity_list_options, [&](u_archive& out) {
        auto records = out.w_array(0, "entities", "rec_%04d", 3);
        registry->e_save(*find(300), **records->next());
        registry->e_save(*find(301), **records->next());
        registry->e_save(*find(302), **records->next());
    });
    EXPECT_EQ(tree, expected);
}

// Two kinds of failure are told apart. A record whose id is already held is skipped and reading
// goes on, so 301 after the twin is loaded. A record whose class gives no world object ends the
// list, so 305 after it is not read at all.
TEST_F(entity_lists, records_that_cannot_be_loaded_are_skipped_and_their_ids_freed)
{
    log_capture log;
    vfx::entity_fields singleton = entity(303, "lone");
    // This class is registered, but what it makes is no uobject. The other case, unknown_class,
    // has no constructor registered by the fixture; it needs a list of its own, since either of
    // them ends the list it stands in.
    singleton.spawn.class_id = singleton_class;
    vfx::entity_fields unknown = entity(304, "nobody");
    unknown.spawn.class_id = unknown_class;
    const std::vector<uobject*> loaded = load(vfx::entity_list({
        entity(300, "first"),
        entity(300, "twin"),
        entity(301, "second"),
        singleton,
        entity(305, "never_read"),
    }));
    // Of the five records 300 and 301 remain: the twin is refused for its id, 303 ends the list
    // and 305 lies behind that end.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(find(300)->name(), str_shared("first"));
    EXPECT_EQ(find(301)->name(), str_shared("second"));
    EXPECT_EQ(find(305), nullptr);
    EXPECT_TRUE(log.has("! entities: id 300 of a record of class 7e570001 cannot be had"));
    EXPECT_TRUE(log.has("!G entities: class 7e570002"));
    EXPECT_TRUE(log.has("the list ends here"));
    // The bad record comes first here, so nothing is loaded and 306 is not reached.
    EXPECT_TRUE(load(vfx::entity_list({unknown, entity(306, "after_the_unknown")})).empty());
    EXPECT_TRUE(log.has("!G entities: class 7e57ffff"));
    // The refused twin left the spatial database again; the ids of the
    // records not loaded are handed out again.
    EXPECT_EQ(database.inserts - database.removes, 2);
    // id_check() answers with the wanted id only while that id is free, so equality proves that
    // the failed record gave it back. The call also takes the id, so it is not a plain query that
    // can be repeated with the same answer.
    EXPECT_EQ(registry->id_check(303), 303);
    EXPECT_EQ(registry->id_check(304), 304);
    EXPECT_EQ(registry->size(), 2u);
}

TEST_F(entity_lists, destruction_is_queued_and_collected_once)
{
    load(vfx::entity_list({entity(300, "crate"), entity(301, "lamp", 300)}));
    // The reference does not keep the object alive. It can therefore tell afterwards whether the
    // collection really deleted the crate.
    const entities_core::object_ref crate(find(300));
    registry->e_destroy(crate, 0);
    // The second request meets an object that is already marked and must add nothing. Until the
    // collection the crate stays readable and both objects still count in size(), so code that
    // holds a pointer during the frame is not cut off by the request itself.
    registry->e_destroy(crate, 0);
    EXPECT_TRUE(crate.get()->object_flags & object_flag::destroy_requested);
    EXPECT_EQ(registry->size(), 2u);
    registry->e_garbage_collect();
    EXPECT_EQ(crate.get(), nullptr);
    EXPECT_EQ(registry->size(), 0u);
    // Only the crate was asked to go. That the lamp's id is free as well shows that a parent takes
    // its children along and that their ids are returned with them.
    EXPECT_EQ(registry->id_check(301), 301);
}

// Three requests are made under a level that names object 1 as its player. The gun goes although
// the player carries it; the player and the hands are refused, each with its own message. The
// hands have no parent, so it is the is_players_hands() answer that protects them, not a place in
// the player's tree.
TEST_F(entity_lists, the_running_player_is_refused_until_everything_goes)
{
    log_capture log;
    load(vfx::entity_list({entity(1, "player"), entity(300, "gun", 1), entity(301, "hands")}));
    static_cast<listed*>(find(301))->hands = true;
    support::player_level level;
    level.the_player = find(1);
    level.frames = 5;
    g_level = &level;
    registry->e_destroy(entities_core::object_ref(find(300)), 0);
    registry->e_destroy(entities_core::object_ref(find(1)), 0);
    registry->e_destroy(entities_core::object_ref(find(301)), 0);
    registry->e_garbage_collect();
    EXPECT_EQ(find(300), nullptr);
    // A fatal check, since the messages and the final clearing below mean little if the player has
    // already gone.
    ASSERT_NE(find(1), nullptr);
    EXPECT_NE(find(301), nullptr);
    EXPECT_TRUE(log.has("#!trying to destroy player while in-game"));
    EXPECT_TRUE(log.has("#!trying to destroy player's hands/knife while player exists"));

    // The form without arguments takes everything, the player and the hands included, and needs no
    // collection afterwards: the size is 0 at once.
    registry->e_destroy();
    EXPECT_EQ(registry->size(), 0u);
}

TEST_F(entity_lists, a_network_game_sends_destruction_unless_local)
{
    // On the heap, so that a use after the test (by the fixture's clean-up)
    // is caught.
    const auto owned = std::make_unique<recording_network>();
    recording_network& network = *owned;
    unet = &network;
    engine.network_mode = 1;
    load(vfx::entity_list({entity(300, "crate"), entity(301, "lamp"), entity(302, "smoke")}));
    const entities_core::object_ref crate(find(300));
    // With 0 as the second argument a network game hands the destruction to the network and leaves
    // the object alone. The collection that follows finds nothing to do for it, which is why the
    // crate still has an address to compare with the one sent.
    registry->e_destroy(crate, 0);
    registry->e_garbage_collect();
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0], crate.get());
    EXPECT_NE(crate.get(), nullptr);

    // With 1 the destruction is local: the object is queued here as in single play, and the next
    // collection deletes it.
    registry->e_destroy(crate, 1);
    registry->e_garbage_collect();
    EXPECT_EQ(crate.get(), nullptr);

    // A soft destruction of a kind that cannot fade out collects it.
    const entities_core::object_ref smoke(find(302));
    // The soft request is sent over the network with its soft flag set. The call below is the one
    // that acts on this side: right after it 302 is no longer found by its id, and the following
    // collection removes the object and frees the id.
    registry->e_destroy_soft(smoke);
    EXPECT_TRUE(network.softly.back());
    registry->e_destroy_soft_net(smoke);
    EXPECT_EQ(find(302), nullptr);
    registry->e_garbage_collect();
    EXPECT_EQ(smoke.get(), nullptr);
    EXPECT_EQ(registry->id_check(302), 302);
}

TEST_F(entity_lists, a_record_spawns_under_the_wanted_id_as_a_clone)
{
    const bytes record = write_archive(vfx::entity_list_options, [](u_archive& out) {
        vfx::write_entity(out, entity(400, "crate"));
    });
    reading first(record);
    // 0xFFFF as the last argument asks for no particular id, so the object takes the 400 written
    // in its record and is not marked as a clone.
    uobject* own = registry->e_spawn(30, *first, 0, 0, 0xFFFF).get();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->id, 400);
    EXPECT_EQ(own->object_flags & object_flag::clone, 0u);
    // The same bytes are read again from their start through a new reader, as the first one has
    // moved past the record.
    reading second(record);
    // This time 400 is asked for, but the first object holds it. The spawn does not fail: the copy
    // gets another id and the clone flag. The flag matters for lookups by name, where both objects
    // are called crate and the one without it must be the answer.
    uobject* copy = registry->e_spawn(30, *second, 0, 0, 400).get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id, 400);
    EXPECT_NE(copy->object_flags & object_flag::clone, 0u);
    EXPECT_EQ(registry->e_find(str_shared("crate")).get(), own);
}

TEST_F(entity_lists, objects_without_an_id_are_kept_but_never_found)
{
    u_vector<entities_core::object_ref> made;
    // The translation stands in the fourth row, which becomes the c vector of the object's
    // transform: (7, 8, 9) gives c.y = 8.
    const _matrix at = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}};
    const entities_core::object_ref smoke =
        registry->e_init_dynamic(made, 30, listed_class, listed_static, str_shared("smoke"), &at);
    ASSERT_NE(smoke.get(), nullptr);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(smoke.get()->id, 0xFFFF);
    EXPECT_EQ(smoke.get()->xform.c.y, 8.0f);
    // The object is registered under 0xFFFF, but that value means no id and a lookup by it must
    // answer null. The name still leads to the object, and it counts in size().
    EXPECT_EQ(registry->e_find(0xFFFF).get(), nullptr);
    EXPECT_EQ(registry->e_find(str_shared("smoke")).get(), smoke.get());
    EXPECT_EQ(registry->size(), 1u);
    registry->e_destroy(smoke, 1);
    registry->e_garbage_collect();
    EXPECT_EQ(smoke.get(), nullptr);
    EXPECT_EQ(registry->size(), 0u);
}

TEST_F(entity_lists, a_carried_tree_moves_into_the_player_range)
{
    load(vfx::entity_list({entity(3, "player"), entity(700, "weapon", 3), entity(701, "scope", 700),
                           entity(702, "smoke", 3)}));
    static_cast<listed*>(find(702))->dynamic = true;
    // Player id 0 is taken beforehand, so that the first id free for the weapon is 1 and not 0.
    ASSERT_EQ(registry->id_check_player(0), 0);
    u_vector<entities_core::object_ref> ordinary;
    // With 0 as the last argument the walk collects carried objects with ordinary ids; the call at
    // the end passes 1 and gets those in the player range. The weapon comes before its scope, and
    // the dynamic smoke is left out.
    entities_core::e_collect_recursive_player(*find(3), ordinary, 0);
    ASSERT_EQ(ordinary.size(), 2u);
    EXPECT_EQ(ordinary[0].get()->id, 700);
    EXPECT_EQ(ordinary[1].get()->id, 701);

    // The pointer is fetched while 700 still leads to it. The move changes the id of the same
    // object and makes no new one, so the pointer stays good and can be compared with find(1).
    uobject* weapon = find(700);
    u_vector<entities_core::object_ref> changed;
    entities_core::id_map map;
    registry->correct_players_ids(entities_core::object_ref(find(3)), changed, map, 1);
    EXPECT_NE(find(3), nullptr);
    // The smoke counts here although the collecting walk passed it over: a dynamic object gets a
    // new id as well. The player, with 3 already in the range, keeps its own. With 0 taken, the
    // weapon gets 1 and the scope 2, and the map records 700 to 1 and 701 to 2.
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(weapon->id, 1);
    EXPECT_EQ(find(1), weapon);
    EXPECT_EQ(find(700), nullptr);
    ASSERT_NE(map.find(700), map.end());
    EXPECT_EQ(map.find(700)->second, 1);
    EXPECT_EQ(map.find(701)->second, 2);
    EXPECT_EQ(find(702), nullptr);
    u_vector<entities_core::object_ref> players;
    entities_core::e_collect_recursive_player(*find(3), players, 1);
    EXPECT_EQ(players.size(), 2u);
}

TEST_F(entity_lists, an_id_change_without_a_free_id_keeps_the_old_one)
{
    log_capture log;
    load(vfx::entity_list({entity(300, "crate")}));
    // Each call takes one id, so 256 of them use up the whole player range. The change below asks
    // for an id from that range and finds none.
    for (u16 id = 0; id < 256; ++id)
        (void)registry->id_check_player(id);
    registry->e_change_id(entities_core::object_ref(find(300)), 0, nullptr, 1);
    // A change that fails must leave the object registered as it was. Giving up the old id before
    // a new one is certain would leave the crate impossible to find.
    ASSERT_NE(find(300), nullptr);
    EXPECT_EQ(find(300)->name(), str_shared("crate"));
    EXPECT_TRUE(log.has("! entities: no new id for crate, it keeps 300"));
}

TEST_F(entity_lists, a_carried_player_loads_under_remapped_ids)
{
    // The level already holds 500 and player id 0. So the knife cannot keep its 500, and the
    // lowest free player id is 1.
    load(vfx::entity_list({entity(500, "taken_here"), entity(0, "taken_player")}));
    const bytes first = vfx::entity_list({entity(3, "player"), entity(700, "gun", 3), entity(600, "bag")});
    const bytes second = vfx::entity_list({entity(500, "knife", 3), entity(601, "strap", 500)});
    reading first_in(first), second_in(second);
    u16 version = 0;
    ASSERT_TRUE(entities_core::e_load_params(*first_in, version));
    // The parameters come before the array and have to be read from both archives to reach it. The
    // version they yield is not used afterwards: the load is given 30 for both.
    ASSERT_TRUE(entities_core::e_load_params(*second_in, version));
    auto first_records = first_in->r_array(0, "entities", "rec_%04d");
    auto second_records = second_in->r_array(0, "entities", "rec_%04d");
    u_vector<entities_core::object_ref> player_objects, carried;
    // Three parallel arrays describe the further archives: entry i of each gives the version, the
    // records and the list to fill for archive i. The trailing 1 in the call is their common
    // length.
    const u16 versions[] = {30};
    archive_array_stream<u_archive>* arrays[] = {second_records.get()};
    u_vector<entities_core::object_ref>* lists[] = {&carried};
    registry->e_load_recursive_player(30, *first_records, player_objects, {versions, arrays, lists, 1});
    registry->e_perform_deff_actions();

    // The second array was loaded before the first ordinary record; the
    // parented ordinary records took the lowest free player ids.
    ASSERT_EQ(carried.size(), 2u);
    uobject* knife = carried[0].get();
    // The player keeps 3, which is free. With 0 taken, the knife gets 1 and the strap 2; the gun
    // follows with 4, since 3 is the player's. The bag has no parent, so it stays at 600. The
    // strap's parent was written as 500 and must lead to the knife, not to the level's own object
    // 500.
    EXPECT_EQ(knife->id, 1);
    EXPECT_EQ(carried[1].get()->id, 2);
    EXPECT_EQ(carried[1].get()->parent.get(), knife);
    ASSERT_EQ(player_objects.size(), 3u);
    EXPECT_EQ(player_objects[0].get()->id, 3);
    EXPECT_EQ(player_objects[1].get()->id, 4);
    EXPECT_EQ(player_objects[1].get()->parent.get(), player_objects[0].get());
    EXPECT_EQ(player_objects[2].get()->id, 600);
    for (const auto* list : {&player_objects, &carried})
        for (const auto& ref : *list)
            EXPECT_EQ(static_cast<listed*>(ref.get())->links_corrected_with, 4u);
}

// The level holds the carried player's own ids: the records move to free
// player ids, their children and links follow through the map; with no
// player id free the records are skipped, each leaving its place empty so
// that the places still match the records.
TEST_F(entity_lists, carried_player_ids_the_level_holds_move_to_free_ones_or_leave_empty_places)
{
    log_capture log;
    load(vfx::entity_list({entity(3, "level_three"), entity(4, "level_four")}));
    const bytes carried = vfx::entity_list({entity(3, "player"), entity(4, "gun", 3), entity(700, "scope", 4)});
    // The list comes back through a parameter because the fatal assertions of the test library can
    // only be used in a function that returns nothing.
    const auto load_carried = [&](u_vector<entities_core::object_ref>& out) {
        reading in(carried);
        u16 version = 0;
        ASSERT_TRUE(entities_core::e_load_params(*in, version));
        auto records = in->r_array(0, "entities", "rec_%04d");
        registry->e_load_recursive_player(version, *records, out, {});
        registry->e_perform_deff_actions();
    };
    u_vector<entities_core::object_ref> moved;
    load_carried(moved);
    ASSERT_EQ(moved.size(), 3u);
    // The level holds 3 and 4, which leaves 0, 1 and 2 as the lowest free ids for the three
    // records. Each object must see the complete map, even the player, which was read before 700
    // had its new id. The links can therefore be corrected only after the last record is in.
    const std::vector<std::pair<u16, u16>> ids = {{3, 0}, {4, 1}, {700, 2}};
    for (u32 i = 0; i < 3; ++i) {
        ASSERT_NE(moved[i].get(), nullptr) << i;
        EXPECT_EQ(moved[i].get()->id, ids[i].second) << i;
        EXPECT_EQ(static_cast<listed*>(moved[i].get())->corrected_ids, ids) << i;
    }
    EXPECT_EQ(moved[1].get()->parent.get(), moved[0].get());
    EXPECT_EQ(moved[2].get()->parent.get(), moved[1].get()) << "the scope followed its gun's new id";
    EXPECT_EQ(find(3)->name(), str_shared("level_three"));
    EXPECT_TRUE(log.has("! entities: player id 3 is taken, the carried record takes 0"));

    for (u16 id = 0; id < 256; ++id)
        (void)registry->id_check_player(id);
    u_vector<entities_core::object_ref> skipped;
    load_carried(skipped);
    ASSERT_EQ(skipped.size(), 3u) << "one place per record";
    for (const auto& ref : skipped)
        EXPECT_EQ(ref.get(), nullptr);
    EXPECT_TRUE(log.has("! entities: player id 4 is taken and no other is free, the record is skipped"));
}

TEST_F(entity_lists, setting_a_level_up_tears_the_previous_one_down_first)
{
    log_capture log;
    load(vfx::entity_list({entity(300, "crate"), entity(301, "lamp", 300), entity(7, "carried")}));
    const entities_core::object_ref lamp(find(301));
    registry->map_setup("l01_station", nullptr);
    EXPECT_EQ(registry->size(), 0u);
    EXPECT_EQ(lamp.get(), nullptr);
    // The name is taken over before a level is made: it stays set although the set-up ends early,
    // with the progress at 17, because the class yields no level.
    EXPECT_EQ(registry->level_name(), str_shared("l01_station"));
    EXPECT_EQ(core.load_progress.load(), 17u);
    EXPECT_TRUE(log.has("! map_setup: the level class \"G_LEVEL \" makes no level, 'l01_station' is not set up"));
    EXPECT_EQ(registry->id_check(300), 300);
}

} // namespace

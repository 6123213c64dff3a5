// The entity registry: ids, registration, lookup and links.

#include <gtest/gtest.h>

#include "registry_fixture.h"
#include "objects/base/u_link.h"

namespace {

using namespace registry_test;

TEST(id_generator, hands_out_one_id_per_block_then_comes_back)
{
    entities_server ids;
    // One from each of the 254 blocks, then the next free one of each.
    for (u32 block = 0; block < 254; ++block)
        ASSERT_EQ(ids.id_check(0), 256 + block * 256) << block;
    EXPECT_EQ(ids.id_check(0), 257);
    EXPECT_EQ(ids.id_check(0), 513);

    // A freed id is not the next one: the cursor moved behind its block,
    // and the following block still has free ids.
    ids.id_free(256);
    // The freed 256 belongs to the first block, so the search starts in the second one. There 512
    // and 513 are already given out, which leaves 514.
    EXPECT_EQ(ids.id_check(0), 514);
}

TEST(id_generator, claims_wanted_ids_and_refuses_those_outside_its_range)
{
    entities_server ids;
    EXPECT_EQ(ids.id_check(300), 300);
    // A wanted id that is taken is no error: the caller gets a different ordinary id and has to
    // use the answer, not the id it asked for.
    const u16 second = ids.id_check(300);
    EXPECT_NE(second, 300);
    EXPECT_GE(second, 256);
    // Player ids are never given as ordinary ones.
    EXPECT_GE(ids.id_check(5), 256);
    // Above the generator: taken, never an index past its words.
    for (u16 wanted : {u16(65279), u16(65280), u16(65534), u16(0xFFFF)}) {
        const u16 got = ids.id_check(wanted);
        EXPECT_GE(got, 256) << wanted;
        EXPECT_LT(got, 65280) << wanted;
    }
}

TEST(id_generator, player_ids_fill_from_the_lowest)
{
    entities_server ids;
    EXPECT_EQ(ids.id_check_player(0), 0);
    for (u16 expected = 1; expected < 256; ++expected)
        ASSERT_EQ(ids.id_check_player(0), expected);
    EXPECT_EQ(ids.id_check_player(0), entities_core::no_id);
    ids.id_free(7);
    // The wanted 200 is taken, so the answer falls back to the lowest free id, the 7 just
    // returned. After that the range is full again and the next request gets no id.
    EXPECT_EQ(ids.id_check_player(200), 7);
    EXPECT_EQ(ids.id_check_player(300), entities_core::no_id);
}

TEST(id_generator, an_exhausted_generator_answers_no_id_and_says_so)
{
    log_capture log;
    entities_server ids;
    for (u32 i = 0; i < entities_server::general_ids; ++i)
        ASSERT_NE(ids.id_check(0), entities_core::no_id) << i;
    // Never 0xFFFF + 256 wrapped into a player id.
    EXPECT_EQ(ids.id_check(0), entities_core::no_id);
    // A wanted id goes the same way as an open request once nothing is free.
    EXPECT_EQ(ids.id_check(1000), entities_core::no_id);
    EXPECT_TRUE(log.has_error("entity ids are taken"));
    ids.id_free(40000);
    // 40000 is the single free id, so the search has to find it wherever the cursor stands.
    EXPECT_EQ(ids.id_check(0), 40000);
}

using registration = registry_fixture;

TEST_F(registration, keeps_the_first_object_of_an_id_and_reports_the_refusal)
{
    object_ptr first = spawn(registry->id_check(300));
    object_ptr second(new object);
    EXPECT_FALSE(registry->e_register(second.get(), 300));
    EXPECT_EQ(registry->e_find(300).get(), first.get());
    EXPECT_EQ(registry->size(), 1u);

    // The refused one cannot remove the first, nor free its id.
    EXPECT_FALSE(registry->e_unregister(second.get(), 0));
    EXPECT_EQ(registry->e_find(300).get(), first.get());
    EXPECT_NE(registry->id_check(300), 300);
}

TEST_F(registration, the_table_owns_its_objects_and_lets_them_go_on_unregistering)
{
    object_ptr made = spawn(registry->id_check(0));
    const gtl::weak_ptr<uobject> watch(made.get());
    const u16 id = made->id;
    // With the test's own reference gone, the table is the last owner. The weak reference still
    // finds the object now and loses it as soon as it is unregistered.
    made.reset();
    ASSERT_NE(watch.get(), nullptr);

    EXPECT_TRUE(registry->e_unregister(watch, 0));
    EXPECT_EQ(watch.get(), nullptr);
    // Its id is free again.
    EXPECT_EQ(registry->id_check(id), id);
}

TEST_F(registration, unregistering_unloads_unless_kept_and_returns_only_saved_objects_ids)
{
    object_ptr kept = spawn(registry->id_check(400));
    object_ptr dynamic = spawn(registry->id_check(500));
    dynamic->dynamic = true;
    // The 1 keeps the object loaded, the 0 unloads it. Both references are still held by the test,
    // so the counters can be read after the table has let go.
    EXPECT_TRUE(registry->e_unregister(kept.get(), 1));
    EXPECT_TRUE(registry->e_unregister(dynamic.get(), 0));
    EXPECT_EQ(kept->unloads, 0);
    EXPECT_EQ(dynamic->unloads, 1);
    EXPECT_EQ(registry->id_check(400), 400);
    // The id of a dynamic object is not returned on unregistering, so 500 is still taken here and
    // the answer is another id.
    EXPECT_NE(registry->id_check(500), 500);
}

TEST_F(registration, finds_by_id_under_the_player_loading_rule)
{
    object_ptr player = spawn(3);
    object_ptr ordinary = spawn(300);
    object_ptr hidden = spawn(0xFFFF);
    EXPECT_EQ(registry->e_find(0xFFFF).get(), nullptr);
    EXPECT_EQ(registry->e_find(300).get(), ordinary.get());
    EXPECT_EQ(registry->e_find(301).get(), nullptr);

    // While a player is being loaded, ordinary ids are hidden and those of the player range stay
    // visible: 300 gives null, 3 is found. a_find_entity() follows the same switch.
    registry->player_loading = 1;
    EXPECT_EQ(registry->e_find(300).get(), nullptr);
    EXPECT_EQ(registry->e_find(3).get(), player.get());
    EXPECT_EQ(a_find_entity(3).get(), player.get());
    EXPECT_EQ(a_find_entity(300).get(), nullptr);
    registry->player_loading = 0;
    EXPECT_EQ(a_find_entity(300).get(), ordinary.get());
}

TEST_F(registration, finds_by_name_the_lowest_id_that_is_not_a_clone)
{
    // The clone has the lowest id of the three crates and would win if the flag were ignored.
    // Among the others 700 wins over 900 although it was registered later, so the order of ids
    // decides, not that of registration.
    object_ptr clone = spawn(260, "crate");
    clone->object_flags |= object_flag::clone;
    object_ptr higher = spawn(900, "crate");
    object_ptr lower = spawn(700, "crate");
    object_ptr unnamed = spawn(800);
    EXPECT_EQ(registry->e_find(str_shared("crate")).get(), lower.get());
    EXPECT_EQ(registry->e_find(str_shared()).get(), unnamed.get());
    EXPECT_EQ(registry->e_find(str_shared("barrel")).get(), nullptr);
}

using links = registry_fixture;

TEST_F(links, a_link_without_an_id_never_looks_up)
{
    // An object without an id is in the table, so a link that did look up 0xFFFF would have
    // something to find by mistake.
    spawn(0xFFFF);
    u_link none(entities_core::no_id);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.valid_link());
    EXPECT_FALSE(none.try_link());
    EXPECT_EQ(none.object().get(), nullptr);
    u_link from_null(static_cast<uobject*>(nullptr));
    EXPECT_EQ(from_null.id(), entities_core::no_id);
    EXPECT_FALSE(from_null.valid_link());
}

TEST_F(links, a_failed_lookup_stops_looking_until_validated)
{
    u_link link(u16(300));
    EXPECT_TRUE(link.valid_link());
    EXPECT_FALSE(link.try_link());
    EXPECT_FALSE(link.valid_link());

    object_ptr later = spawn(300);
    // The object exists by now, but the earlier failure has switched the lookup off.
    // validate_link() switches it on again, and only then does the link reach the object.
    EXPECT_FALSE(link.try_link());
    link.validate_link();
    EXPECT_EQ(link.object().get(), later.get());
    EXPECT_TRUE(link == gtl::weak_ptr<uobject>(later.get()));
    EXPECT_FALSE(link != gtl::weak_ptr<uobject>(later.get()));
}

TEST_F(links, a_link_whose_object_died_finds_the_next_one_under_its_id)
{
    object_ptr first = spawn(300);
    u_link link(first.get());
    EXPECT_EQ(link.id(), 300);
    EXPECT_EQ(link.object().get(), first.get());

    ASSERT_TRUE(registry->e_unregister(first.get(), 0));
    first.reset();
    // object_nolink() reports what the link holds without searching. A failed try_link() at this
    // point would stop the link from looking again, and the second object would not be found
    // below.
    EXPECT_EQ(link.object_nolink().get(), nullptr);

    object_ptr second = spawn(300);
    EXPECT_EQ(link.object().get(), second.get());
    EXPECT_EQ(link.id(), 300);

    u_link copy;
    copy = link;
    // Assignment copies the held reference along with the id, as the copy answers without a lookup
    // of its own.
    EXPECT_EQ(copy.obj_not_link().get(), second.get());
    gtl::weak_ptr<uobject> reference;
    u16 id = 0;
    bool lookup = false;
    copy.get(reference, id, lookup);
    EXPECT_EQ(reference.get(), second.get());
    EXPECT_EQ(id, 300);
    EXPECT_TRUE(lookup);
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_FALSE(copy.try_link());
}

} // namespace

// Serial clones: ids reserved in the game frame, the request queued with the
// network core and carried out in its serial step under those ids; requests
// whose place is gone and malformed item lists give their ids back.

#include <gtest/gtest.h>

#include <vector>

#include "ai/cover/ucover.h"
#include "core/fs/compression.h"
#include "network_doubles.h"
#include "objects/entities/entity_list_fixture.h"
#include "support/test_clock.h"

namespace {

using namespace list_test;
using object_ref = entities_core::object_ref;
using clone_item = entities_core::clone_item;
using level_test::clone_network;

// Works on its own copy of the fields and moves it along x. Source and holder get different x
// values, so a copy's x later tells where it was placed.
vfx::entity_fields at(vfx::entity_fields fields, float x)
{
    fields.object.pose[3][0] = x;
    return fields;
}

// Each test starts with the same four objects: a tree of three at x = 1 and a holder at x = 7.
// Counts in the tests build on these four.
class serial_clones : public list_fixture {
protected:
    void SetUp() override
    {
        list_fixture::SetUp();
        unet = &network;
        g_level = &level;
        // Past the start frames: the serial step applies the events.
        level.frames = 5;
        // A source with a child and a grandchild, and a holder.
        load(vfx::entity_list({at(entity(300, "rifle"), 1), entity(301, "scope", 300), entity(302, "lens", 301),
                               at(entity(400, "trader"), 7)}));
        // Copies must inherit this value. Setting it to a known number lets a test tell an
        // inherited base_id from one freshly made for the copy.
        find(300)->base_id = 300;
    }
    object_ref ref(u16 id) { return object_ref(find(id)); }
    // Markers are included and show up as 0xFFFF, so callers have to skip that value.
    static std::vector<u16> ids_of(const std::vector<clone_item>& items)
    {
        std::vector<u16> ids;
        for (const clone_item& item : items)
            ids.push_back(item.clone_id);
        return ids;
    }

    clone_network network;
    level_test::clone_world world;
    support::level_double level;
};

TEST_F(serial_clones, copies_are_made_in_the_serial_step_under_the_reserved_ids)
{
    level.add_serial_clone(ref(300), ref(400), 3, 0, 1);
    ASSERT_EQ(network.sent.size(), 1u);
    const std::vector<clone_item>& items = network.sent[0];
    // A run copies the whole tree, so it has three items: 3 * 3 items plus one marker between
    // neighbouring runs make 11.
    ASSERT_EQ(items.size(), 11u);  // three runs of three, two markers
    EXPECT_TRUE(items[3].is_marker() && items[7].is_marker());
    // Three items and a marker make a stride of four, so the runs start at 0, 4 and 8.
    for (u32 run : {0u, 4u, 8u}) {
        EXPECT_EQ(items[run].source_id, 302);  // children first
        EXPECT_EQ(items[run + 2].source_id, 300);
        // Other items name a parent inside their own run; the root, which comes last, names the
        // object that is to hold the copy.
        EXPECT_EQ(items[run + 2].parent_clone_id, 400);  // the holder
    }
    // Three copies travel as one request, so they are carried out together or refused together.
    EXPECT_EQ(network.clones_queued(), 1u);
    EXPECT_EQ(registry->size(), 4u);  // nothing copied in the game frame

    network.update_serial();
    EXPECT_EQ(network.clones_queued(), 0u);
    // The four loaded objects plus nine copies.
    EXPECT_EQ(registry->size(), 13u);
    std::vector<u16> made;
    for (const clone_item& item : items)
        if (!item.is_marker()) {
            uobject* copy = find(item.clone_id);
            ASSERT_NE(copy, nullptr) << item.clone_id;
            EXPECT_EQ(copy->name(), find(item.source_id)->name());
            EXPECT_EQ(copy->base_id, find(item.source_id)->base_id);
            // Once the object exists its id is in real use, so the reservation must have ended;
            // one left behind would never be given back.
            EXPECT_FALSE(registry->e_id_reserved(item.clone_id));
        }
    // The first copy made (the last run's root) stands at the holder.
    EXPECT_EQ(find(items[10].clone_id)->xform.c.x, 7.0f);
}

TEST_F(serial_clones, the_first_copy_goes_to_the_holder_only_when_asked_and_alive)
{
    struct row {
        const char* what;
        int place_at_holder;
        bool holder_alive;
        float x;
        u16 parent;
    };
    const row rows[] = {
        {"at the holder", 1, true, 7, 400},
        {"at the source", 0, true, 1, 400},
        {"holder gone: at the source, no parent", 1, false, 1, 0xFFFF},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // This row comes last because the holder does not return: the rows share one registry.
        if (!r.holder_alive)
            registry->e_unregister(ref(400), 0);
        // The network keeps its sent lists, so without this sent[0] would still be the first row's
        // request.
        network.sent.clear();
        level.add_serial_clone(ref(300), ref(400), 1, 0, r.place_at_holder);
        ASSERT_EQ(network.sent.size(), 1u);
        // The root closes its run. It is taken by value because the loop needs its id after the
        // serial step.
        const clone_item root = network.sent[0].back();
        EXPECT_EQ(root.parent_clone_id, r.parent);
        network.update_serial();
        uobject* copy = find(root.clone_id);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->xform.c.x, r.x);
    }
}

TEST_F(serial_clones, a_request_without_place_or_cover_gives_its_ids_back)
{
    level.add_serial_clone(ref(300), ref(400), 2, 0, 1);
    const std::vector<u16> ids = ids_of(network.sent[0]);
    // The ids are reserved by now, so dropping the request must also release them, or they would
    // be lost to later objects.
    registry->e_unregister(ref(400), 0);  // the placing object goes before the serial step
    network.update_serial();
    // Three of the four objects are left and no copy was added.
    EXPECT_EQ(registry->size(), 3u);
    for (u16 id : ids) {
        if (id != 0xFFFF) {
            EXPECT_FALSE(registry->e_id_reserved(id)) << id;
        }
    }

    // With a cover the copies are made there.
    gtl::intrusive_ptr<ucover::cover> cover(new ucover::cover);
    cover->position.x = 42;
    cover->direction = compression::compress::normal({0, 0, 1});
    u_vector<clone_item> items;
    // Reserves the ids and builds one run without a network request. The 0xFFFF means that the
    // root has no parent.
    registry->e_clone_prepare(*find(300), items, 0xFFFF);
    u_vector<object_ref> sources, clones;
    // Calls the serial step's work directly, with no holder and a cover as the place. The cover is
    // passed weakly, so the local pointer has to keep it alive through the call.
    level.do_serial_clone(ref(300), object_ref(), gtl::weak_ptr<ucover::cover>(cover.get()), items, sources,
                          clones, 0);
    ASSERT_EQ(clones.size(), 3u);
    EXPECT_EQ(clones[0].get()->xform.c.x, 42.0f);
}

TEST_F(serial_clones, a_hosts_clone_event_makes_the_same_copies_under_the_same_ids_on_a_client)
{
    level_test::manual_clock clock;
    level.add_serial_clone(ref(300), ref(400), 2, 0, 1);
    ASSERT_EQ(network.events.size(), 1u);
    const net_event& sent = network.events[0].event;
    // The bytes are copied out because sent refers into network.events, which is cleared before
    // the client part; the session number and the items are copied for the same reason.
    const std::vector<u8> wire(sent.data(), sent.data() + sent.size());
    const u8 session = sent.session();
    const std::vector<clone_item> items = network.sent[0];
    // The ids were the host's; this machine now plays the client, where
    // they are free.
    u_vector<clone_item> reserved;
    for (const clone_item& item : items)
        ASSERT_TRUE(reserved.push_back(item));
    // One registry plays both machines. The ids reserved on the host side must be free again, or
    // the client could not take the same ones.
    registry->e_clone_unprepare(reserved);
    network.events.clear();
    // A player index other than 0 makes this machine a client. It also takes over the sender's
    // session, so that the event counts as part of the same game.
    network.player_index = 1;
    network.session = session;
    network.process_events(wire.data(), u32(wire.size()), 0, 0, 0, 0);
    ASSERT_EQ(network.clones_queued(), 1u);
    network.update_serial();
    // Four objects means that the request has arrived but is still waiting for its delay.
    EXPECT_EQ(registry->size(), 4u) << "not before its time";
    clock.advance(net_core::event_delay_ms + 1);
    network.update_serial();
    // Two runs of three copies join the four loaded objects.
    EXPECT_EQ(registry->size(), 10u);
    // The list is the host's copy, so finding each id proves that the client did not choose ids of
    // its own.
    for (const clone_item& item : items)
        if (!item.is_marker()) {
            const uobject* copy = find(item.clone_id);
            ASSERT_NE(copy, nullptr) << item.clone_id;
            EXPECT_EQ(copy->name(), find(item.source_id)->name());
        }
}

// With the index at 2 the call must end before any list is built; a client makes copies only from
// the host's event.
TEST_F(serial_clones, a_client_neither_reserves_nor_queues)
{
    network.player_index = 2;
    level.add_serial_clone(ref(300), ref(400), 2, 0, 1);
    EXPECT_TRUE(network.sent.empty());
    EXPECT_EQ(network.clones_queued(), 0u);
}

TEST_F(serial_clones, malformed_lists_are_refused_and_their_reserved_ids_given_back)
{
    constexpr u16 no = 0xFFFF;
    const clone_item marker{no, no, no};
    struct row {
        const char* what;
        // Item lists over the placeholders r0..r2 (reserved ids) and a live id.
        std::vector<clone_item> items;
    };
    // id_check reserves an id and may return another than the one asked for, so the rows use the
    // returned values.
    const u16 r0 = registry->id_check(1000), r1 = registry->id_check(1001), r2 = registry->id_check(1002);
    // Items read as source, copy id, parent copy id. A good run lists children before their parent
    // and names parents only within the run, as in {301, r1, r0}, {300, r0, no}. Each row breaks
    // one rule.
    const row rows[] = {
        {"a leading marker", {marker, {300, r0, no}}},
        {"two markers in a row", {{300, r0, no}, marker, marker, {300, r1, no}}},
        {"a trailing marker", {{300, r0, no}, marker}},
        {"a half marker", {{no, r0, no}, {300, r1, no}}},
        {"an id held by a live object", {{301, 400, r0}, {300, r0, no}}},
        {"an id never reserved", {{300, 1500, no}}},
        {"one id twice", {{300, r0, no}, marker, {300, r0, no}}},
        {"a parent before its child", {{300, r0, no}, {301, r1, r0}}},
        {"a parent outside the run", {{301, r1, r0}, marker, {300, r0, no}, {302, r2, no}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        log_capture log;
        for (u16 id : {r0, r1, r2}) {
            // A refused row gives back the ids it listed, so those are reserved again. The
            // assertion makes sure that the same number comes back, since the rows hold it as a
            // constant.
            if (!registry->e_id_reserved(id)) {
                ASSERT_EQ(registry->id_check(id), id);
            }
        }
        u_vector<clone_item> items;
        for (const clone_item& item : r.items)
            ASSERT_TRUE(items.push_back(item));
        u_vector<object_ref> sources, clones;
        // Called directly, because the normal path through the network builds well-formed lists.
        level.do_serial_clone(ref(300), ref(400), {}, items, sources, clones, 0);
        EXPECT_TRUE(log.has("! level: a clone request"));
        EXPECT_TRUE(clones.empty());
        EXPECT_EQ(registry->size(), 4u);
        for (u16 id : {r0, r1, r2}) {
            bool listed = false;
            for (const clone_item& item : r.items)
                listed = listed || item.clone_id == id;
            // Exactly the ids named in the list are released. For the row with one id twice, r0 is
            // freed although listed two times, while r1 and r2 stay reserved, as they belong to
            // someone else's request.
            EXPECT_NE(registry->e_id_reserved(id), listed) << id;
        }
        EXPECT_EQ(find(400)->id, 400);
        // Freeing the ids of a bad list must not free 400, which a live object holds. Asking for
        // 400 must therefore yield another id, which is handed back so that the next row starts
        // alike.
        const u16 other = registry->id_check(400);  // the live object's id stays taken
        EXPECT_NE(other, 400);
        registry->id_free(other);
    }
}

// A block that asked for copies and hears of the first one.
class asking_block final : public vs::iaction_clone {
public:
    // Stores raw pointers for comparison; the registry keeps both objects alive until the checks
    // are done.
    void net_clone(const object_ref& source, const object_ref& clone) override
    {
        told.push_back({source.get(), clone.get()});
    }
    std::vector<std::pair<uobject*, uobject*>> told;
};

TEST_F(serial_clones, the_asking_block_hears_of_the_first_copy_unless_it_went)
{
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone);
        // The second pass still finds the copies of the first, so the count is taken anew each
        // time instead of being fixed at four.
        const u32 before = registry->size();
        asking_block asking;
        // A stand-in for the block's address, which only its reference
        // reaches.
        const auto* named = reinterpret_cast<const vs::block*>(&asking);
        // The double looks the block up by this address and gets the listener as its target; the
        // address itself is not dereferenced as a block.
        world.blocks = {{named, &asking}};
        net_clone_origin origin;
        origin.block = named;
        u_vector<clone_item> items;
        registry->e_clone_prepare(*find(300), items, 400);
        // The origin travels with the request, which is how the serial step knows whom to tell.
        network.send_clone(ref(300), items, ref(400), {}, ref(400), 0, origin);
        // The level's own clones come without a block.
        level.add_serial_clone(ref(300), ref(400), 1, 0, 1);
        // The block disappears between asking and the serial step. The lookup then yields no
        // target, and the notice is dropped while the copies are still made.
        if (gone)
            world.blocks[0].target = nullptr;
        network.update_serial();
        // Two requests with one copy of the three-object tree each: 2 * 3 = 6.
        EXPECT_EQ(registry->size(), before + 6) << "the copies are made either way";
        if (gone) {
            EXPECT_TRUE(asking.told.empty());
            continue;
        }
        // One notice for six new objects: it covers the first copy of the request that named a
        // block, and the second request stays unheard.
        ASSERT_EQ(asking.told.size(), 1u);
        EXPECT_EQ(asking.told[0].first, find(300));
        ASSERT_NE(asking.told[0].second, nullptr);
        EXPECT_EQ(asking.told[0].second->name(), find(300)->name());
        EXPECT_EQ(asking.told[0].second->xform.c.x, 7.0f) << "placed at the holder";
    }
}

} // namespace

// The clone block: the source and the place found behind its pins or
// through its links, "fail" once per copy asked for without them, the
// cover reserved (saturating), the request the network core is handed,
// the copy it reports labelled and offered through "Clone ref", "ok" and
// "cloned" a millisecond later, a destroyed block leaving no pending
// signal, and the level and save data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../trigger_world.h"
#include "block_round_trip.h"
#include "objects/effects/uobject_effect.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/motion/vs_clone_action.h"
#include "vs_blocks/refs/cover_refs.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using effect_object = uobject_t<uobject_effect, 1, 25>;

// Keeps every request instead of queueing it.
class request_network final : public net_core {
public:
    // The addresses are kept only to be compared. They own nothing, so a test must look at a
    // request while the objects it spawned still exist.
    struct request {
        const uobject* place;
        const ucover::cover* cover;
        const uobject* holder;
        int flag;
        net_clone_origin origin;
    };
    // Nothing is queued or registered here, so asking for a copy never produces one. A test that
    // needs the answer calls the block's net_clone itself.
    void send_clone(const gtl::weak_ptr<uobject>& source, u_vector<net_clone_item>& items,
                    const gtl::weak_ptr<uobject>& place, const gtl::weak_ptr<ucover::cover>& cover,
                    const gtl::weak_ptr<uobject>& holder, int clone_flag, const net_clone_origin& origin) override
    {
        (void)source;
        (void)items;
        // The weak pointers are resolved at the moment of the call. A request placed by a cover
        // alone keeps that cover's address.
        requests.push_back({place.get(), cover.get(), holder.get(), clone_flag, origin});
    }
    std::vector<request> requests;
};

// An action whose "target" reaches the clone block's "Clone ref".
class target_probe : public vs::block {
public:
    void enumerate_output_pins(output_enumerator each) override { each(target, "target"); }
    // Follows the pin's links to the first target. It is null while the linked "Clone ref" has no
    // copy to offer.
    const uobject* first() const { return vs::target_ref::get_target(target, 0, 0, 0).get(); }
    vs::pin_output target;
};

// Swaps the global network core for the recording one during each test. The engine's timer queue
// is shared by all tests of the process, so it is emptied at the end.
class clone_action : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        previous_net = std::exchange(unet, &network);
    }
    void TearDown() override
    {
        // Entries left in the queue would otherwise come due in a later test. The recording core
        // is a member of this fixture, so unet must point elsewhere before the fixture is
        // destroyed.
        engine.timing().queue().clear();
        unet = previous_net;
        trigger_world::TearDown();
    }
    // Links the pin to a new cover reference block for the cover at this index. As with aim and
    // listen, the tests call it before run(graph()).
    void aim_cover(vs::pin_output& out, u16 index)
    {
        link(out, add(graph(), trigger_test::loaded<vs::cover_ref>(vfx::cover_ref_block(index))));
    }
    vs::action_clone& block(const vfx::script_block& record)
    {
        return add(graph(), trigger_test::loaded<vs::action_clone>(record));
    }
    static u32 now() { return engine.timing().engine_time(); }

    request_network network;
    net_core* previous_net = nullptr;
};

// Every row adds a fresh block to the same graph and activates it once. A count of 3 must give
// either three requests or three "fail" signals: the "no source" row has 0 requests and 3 fails.
TEST_F(clone_action, each_copy_asked_for_is_requested_or_fails)
{
    ref_test::cover_table covers(2, {});
    spawn(500, "crate");
    spawn(501, "marker");
    spawn(502, "shelf");

    struct row {
        const char* what;
        // In the links 0xFFFF stands for no object, while 999 is an id that is set but that nobody
        // holds. The second row shows that a pin is preferred even when such a link is present.
        u16 source_link;
        bool source_pin;
        u16 position_link;
        bool position_pin, cover;
        u8 count;
        u32 requests, fails;
    };
    const row rows[] = {
        {"source and position through the links", 500, false, 501, false, false, 2, 2, 0},
        {"the pins win over links to nothing", 999, true, 999, true, false, 1, 1, 0},
        {"a cover alone is a place", 500, false, 0xFFFF, false, true, 3, 3, 0},
        {"no source", 0xFFFF, false, 501, false, false, 3, 0, 3},
        {"no place", 500, false, 0xFFFF, false, false, 2, 0, 2},
        {"a count of 0 asks nothing", 500, false, 501, false, false, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The recorder and the covers outlive a row. Without the reset, the lock set by the third
        // row would still be there in the fourth, which expects 0.
        network.requests.clear();
        covers[1].next_lock = 0;
        auto& clone = block(vfx::clone_block(5000, r.count, "", r.source_link, r.position_link));
        if (r.source_pin)
            aim(clone.src, 500);
        if (r.position_pin)
            aim(clone.pos, 501);
        if (r.cover)
            aim_cover(clone.pos, 1);
        // The shelf is neither source nor place. It has to come back as the holder of each
        // request.
        aim(clone.parent_out, 502);
        // The counters are linked before the graph runs, so signals sent during the activation
        // reach them.
        trigger_test::counter& failed = listen(clone.fail);
        trigger_test::counter& ok = listen(clone.ok);
        run(graph());
        clone.activate();
        EXPECT_EQ(network.requests.size(), r.requests);
        EXPECT_EQ(failed.count, int(r.fails));
        EXPECT_EQ(ok.count, 0) << "only the copy made signals";
        for (const auto& request : network.requests) {
            // The request names its block by the address of the vs::block part. The cast selects
            // that address, which may differ from the object's own when a class has several bases.
            EXPECT_EQ(request.origin.block, static_cast<const vs::block*>(&clone));
            EXPECT_EQ(request.origin.spawn, 0);
            EXPECT_EQ(request.origin.player, net_clone_origin::no_player);
            EXPECT_EQ(request.holder, registry->e_find(502).get());
            EXPECT_EQ(request.cover != nullptr, r.cover);
        }
        // The lock is set from the current time and does not add up: three requests still leave
        // now() + 5000, not now() + 15000. The comparison relies on engine time standing still
        // since the activation.
        EXPECT_EQ(covers[1].next_lock, r.cover ? now() + 5000 : 0u);
    }
}

// With a delay of 0xFFFFFFFF, a plain 32-bit sum would wrap. At time 100 it would give 99, a lock
// already past, so the sum has to stop at the largest value.
TEST_F(clone_action, the_cover_reservation_saturates)
{
    ref_test::cover_table covers(1, {});
    spawn(510, "crate");
    // The position link is 0xFFFF, so the cover aimed at below is the only place and must be
    // reserved.
    auto& clone = block(vfx::clone_block(0xFFFFFFFF, 1, "", 510, 0xFFFF));
    aim_cover(clone.pos, 0);
    run(graph());
    clone.activate();
    ASSERT_EQ(network.requests.size(), 1u);
    // At time 0 the sum would be exactly 0xFFFFFFFF without wrapping, and the check below would
    // prove nothing.
    ASSERT_GT(now(), 0u) << "the sum would pass 0xFFFFFFFF";
    EXPECT_EQ(covers[0].next_lock, 0xFFFFFFFFu);
}

TEST_F(clone_action, a_copy_made_is_labelled_offered_and_signalled_twice)
{
    spawn(520, "crate");
    gtl::intrusive_ptr<effect_object> copy(new effect_object);
    ASSERT_TRUE(registry->e_register(copy.get(), 521));

    for (const char* tag : {"copy", ""}) {
        SCOPED_TRACE(tag);
        // Both rounds use the same object. The label from the round with the tag "copy" would
        // spoil the second round, where an empty tag must add none.
        copy->labels.clear();
        auto& clone = block(vfx::clone_block(10000, 1, tag, 520, 520));
        auto& probe = add(graph(), new target_probe);
        EXPECT_TRUE(probe.target.link(&clone.clone_ref));
        trigger_test::counter& ok = listen(clone.ok);
        trigger_test::counter& cloned = listen(clone.cloned_out);
        run(graph());
        EXPECT_EQ(probe.first(), nullptr) << "no copy yet";

        // Plays the part of the network core reporting the finished copy. The request itself is
        // not needed, so the block is never activated here.
        clone.net_clone(registry->e_find(520), gtl::weak_ptr<uobject>(copy.get()));
        EXPECT_EQ(ok.count, 1);
        EXPECT_EQ(cloned.count, 0);
        EXPECT_EQ(probe.first(), copy.get());
        EXPECT_EQ(copy->labels.size(), tag[0] ? 1u : 0u);
        engine.timing().queue().execute(now());
        EXPECT_EQ(cloned.count, 0) << "a millisecond later";
        // The queue runs only entries due before the time it is given. "cloned" is due at now() +
        // 1, so passing now() + 1 would still leave it waiting.
        engine.timing().queue().execute(now() + 2);
        EXPECT_EQ(cloned.count, 1);
    }
    registry->e_unregister(uobject::object_ref(copy.get()), 0);
}

// The block stays outside the graph, so the test owns it and decides when it is destroyed. The
// queued signal refers to the block and would reach freed memory if the destructor did not
// withdraw it.
TEST_F(clone_action, a_destroyed_block_leaves_no_pending_cloned)
{
    spawn(530, "crate");
    std::unique_ptr<vs::action_clone> clone(trigger_test::loaded<vs::action_clone>(
        vfx::clone_block(10000, 1, "", 530, 530)));
    clone->net_clone(registry->e_find(530), registry->e_find(530));
    EXPECT_EQ(engine.timing().queue().size(), 1u);
    clone.reset();
    EXPECT_EQ(engine.timing().queue().size(), 0u);
}

TEST_F(clone_action, level_and_save_data_read_back_and_damage_keeps_the_defaults)
{
    action_test::reads_back<vs::action_clone>(vfx::clone_block(250, 255, "copy", 7, 0xFFFF));
    std::unique_ptr<vs::action_clone> loaded(trigger_test::loaded<vs::action_clone>(
        vfx::clone_block(250, 255, "copy", 7, 8)));
    EXPECT_EQ(loaded->cover_reuse_delay, 250u);
    EXPECT_EQ(loaded->count, 255);
    EXPECT_STREQ(loaded->tag.c_str(), "copy");
    EXPECT_EQ(loaded->source_link.id(), 7);
    EXPECT_EQ(loaded->position_link.id(), 8);
    {
        support::log_capture log;
        // The record holds a whole delay of 5 and then ends. The expected delay is still 10000, so
        // a record that breaks off must not be taken over in part.
        std::unique_ptr<vs::action_clone> cut(trigger_test::loaded<vs::action_clone>(
            {"actions/engine/clone", [](u_archive& out) { out.w_u32(0, "cover_reuse_delay", "u32", 5); }}));
        EXPECT_TRUE(log.has("damaged clone block"));
        EXPECT_EQ(cut->cover_reuse_delay, 10000u);
        EXPECT_EQ(cut->count, 1);
    }

    spawn(540, "copy");
    struct row {
        const char* what;
        u16 last;
        bool found;
        bool damaged;
    };
    const row rows[] = {
        {"a living copy", 540, true, false},
        {"none", 0xFFFF, false, false},
        {"an id nobody holds", 541, false, false},
        {"cut short", 540, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
            // The damaged row writes a single zero and stops. Its 540 never reaches the data, so
            // the living object with that id must not be found.
            if (r.damaged)
                out.w_u32(0, "_old_result_size", "u32", 0);
            else
                vfx::write_clone_state(out, {}, r.last);
        });
        vs::action_clone clone;
        support::log_capture log;
        archive_test::reading in(data);
        clone.load_active(*in, 20);
        // An id that nobody holds gives no copy but also no complaint. Only data that ends too
        // early is reported as damaged.
        EXPECT_EQ(clone.last_clone.get() != nullptr, r.found);
        EXPECT_EQ(log.has("damaged clone state"), r.damaged);
        if (r.found) {
            const trigger_test::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { clone.save_active(out); });
            EXPECT_EQ(saved, data);
        }
    }
}

} // namespace

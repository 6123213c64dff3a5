// The clone family's copies and the network respawn step: a copy of a
// clone block carries its source's targets, last copy and links; a copy of
// a linked discharge shares its model; a respawn goes to the nearest open
// cover, and one whose object died fails with one line.

#include <gtest/gtest.h>

#include <vector>

#include "action_world.h"
#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "network/net_core.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/actions/world/vs_lightning_actions.h"
#include "vs_blocks/motion/vs_clone_action.h"
#include "vs_blocks/motion/vs_net_respawn.h"

namespace {

using entity_body = uobject_t<centity, 1, 25>;

// The smallest model that can be shared. The tests compare only its address, so it needs no
// skeleton.
class plain_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }

private:
    str_shared m_name{"bolt"};
};

// Keeps the covers of every request.
class cover_network final : public net_core {
public:
    void send_clone(const gtl::weak_ptr<uobject>&, u_vector<net_clone_item>&, const gtl::weak_ptr<uobject>&,
                    const gtl::weak_ptr<ucover::cover>& cover, const gtl::weak_ptr<uobject>&, int,
                    const net_clone_origin& origin) override
    {
        // Both lists grow by one entry per request, so the same index in each belongs to the same
        // request.
        covers.push_back(cover.get());
        blocks.push_back(origin.block);
    }
    std::vector<const ucover::cover*> covers;
    std::vector<const void*> blocks;
};

// Puts the recording network core in place for each test and gives the old one back before the
// recorder is destroyed with the fixture.
class clone_copies : public action_test::action_world {
protected:
    void SetUp() override
    {
        action_world::SetUp();
        previous_net = std::exchange(unet, &network);
    }
    void TearDown() override
    {
        engine.timing().queue().clear();
        unet = previous_net;
        action_world::TearDown();
    }
    // Registers an object at x with health 1, which the respawn step takes as alive. The respawn
    // test later sets -1 to make it dead.
    entity_body& entity(u16 id, float x)
    {
        entity_body& made = object<entity_body>(id);
        made.health = 1;
        made.xform.c = {x, 0, 0, 1};
        return made;
    }

    cover_network network;
    net_core* previous_net = nullptr;
};

// The source is built by hand instead of being loaded, so its type id and every field are set here
// to values the copy can be checked against.
TEST_F(clone_copies, a_copy_of_a_clone_block_carries_its_targets_last_copy_and_links)
{
    entity(3090, 0);
    entity(3091, 0);
    vs::action_clone source;
    source.block_clsid(vfx::block_type_id("actions/engine/clone"));
    source.cover_reuse_delay = 250;
    source.count = 3;
    source.team = 2;
    source.tag = str_shared("copy");
    source.last_clone = registry->e_find(3091);
    // Asks for the targets once before copying, because their cache is among the things the copy
    // must carry.
    source.target_entity(nullptr, 0, 0);
    // This one link is what the size of the copy's "fail" pin is checked against.
    aim(source.fail, 3090);

    const vs::action_clone copy(source);
    EXPECT_EQ(copy.parent(), nullptr) << "the copy has no graph yet";
    EXPECT_EQ(copy.block_clsid(), source.block_clsid());
    EXPECT_EQ(copy.cover_reuse_delay, 250u);
    EXPECT_EQ(copy.count, 3);
    EXPECT_EQ(copy.team, 2);
    EXPECT_EQ(copy.tag, source.tag);
    EXPECT_EQ(copy.last_clone.get(), source.last_clone.get());
    EXPECT_EQ(copy.fail.size(), 1u) << "the output links";
    EXPECT_EQ(copy.cache().size(), source.cache().size()) << "the entity part's targets";
}

TEST_F(clone_copies, a_copy_of_a_linked_discharge_shares_its_model)
{
    vs::action_discharge source;
    source.model = new plain_model;
    source.var_scale_to = 7;
    // A further reference of the test's own. It keeps the address comparable after the source lets
    // the model go.
    gtl::intrusive_ptr<urender::model> held = source.model;
    {
        // The copy lives only in this scope, so its reference is dropped before the test's own
        // one.
        vs::action_discharge copy(source);
        EXPECT_EQ(copy.model.get(), source.model.get());
        EXPECT_EQ(copy.var_scale_to, 7.0f);
        source.model.reset();
        EXPECT_EQ(copy.model.get(), held.get()) << "the copy still holds it";
    }
    EXPECT_TRUE(held);
}

// Three activations tell the story: the first takes cover 2, the nearest to x 3.9, the second
// takes cover 1, and the third finds the object dead and asks for nothing.
TEST_F(clone_copies, a_respawn_goes_to_the_nearest_open_cover_and_a_dead_one_fails_once)
{
    support::log_capture log;
    ASSERT_TRUE(ucover_manager);
    const std::vector<u8> file = cover_files::level_file(cover_files::chain_level(3, false, 3));
    // The cover manager is global and may still hold another level's covers, which would change
    // which one is nearest.
    ucover_manager->unload_dynamic();
    ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
    auto& player = entity(3092, 3.9f);

    auto& respawn = add(graph(), new vs::action_net_respawn_ex);
    aim(respawn.place_out, 3092);
    trigger_test::counter& failed = listen(respawn.fail);
    run(graph());
    respawn.activate();
    ASSERT_EQ(network.covers.size(), 1u);
    EXPECT_EQ(network.covers[0], ucover_manager->find(2).get()) << "the nearest cover";
    EXPECT_EQ(network.blocks[0], &respawn) << "the request names its block";
    EXPECT_NE(ucover_manager->find(2).get()->next_lock, 0u) << "reserved for the reuse delay";
    // No engine time is let pass between the two activations, so the reservation made by the first
    // still holds and the choice falls on the next nearest cover.
    respawn.activate();
    ASSERT_EQ(network.covers.size(), 2u);
    EXPECT_EQ(network.covers[1], ucover_manager->find(1).get()) << "the reserved one is passed over";

    player.health = -1;
    respawn.activate();
    // The total of one also shows that neither of the two successful activations signalled "fail".
    EXPECT_EQ(failed.count, 1);
    EXPECT_EQ(log.count("!ACTION NET RESPAWN EX FAIL, FRAME ["), 1);
    EXPECT_EQ(network.covers.size(), 2u) << "nothing asked for a dead object";
    ucover_manager->unload_dynamic();
}

} // namespace

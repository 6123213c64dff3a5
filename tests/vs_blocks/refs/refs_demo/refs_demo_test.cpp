// The run-time references and the speed and health triggers in the real
// engine on the demo level: the player's hands, knife, torch, heap and
// timer as the player links them, the torch the level graph switched and
// named at its start, soldier B's rifle through its active weapon and none
// for the simple NPC's body, the crate found by name, nothing for the
// mounted gun of a player at no station, the user of the statue, the
// target of a has-target listener by its id; the crate's velocity trigger
// finding it at rest, then hearing a shot's push move it, and the simple
// NPC's falling threshold at half health on the hit that crosses it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "demo/demo_use.h"
#include "demo/world/demo_refs.h"
#include "level/demo/demo_props.h"
#include "core/fs/compression.h"
#include "level/level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/kinds/centity.h"
#include "objects/vs/player_triggers.h"
#include "objects/vs/vs_core.h"
#include "physics/world/hit_info.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/item_refs.h"
#include "vs_blocks/refs/relation_refs.h"
#include "vs_blocks/triggers/vs_entity_event_triggers.h"

namespace refs_demo_cases {

bool write_content(const std::string& root) { return support::write_packed_demo_content(root); }

uobject* found(u16 id) { return g_entities->e_find(id).get(); }

std::string name_of(const gtl::weak_ptr<uobject>& object)
{
    const uobject* item = object.get();
    return item ? item->name().c_str() : "";
}

// A has-target listener of the player with a fixed target.
class aiming final : public vs::itrigger_has_target {
public:
    aiming(u32 id, uobject* target) : m_id(id), m_target(target) {}
    void trigger(uobject*) override {}
    uobject* has_target() const override { return m_target; }
    u32 tid() const override { return m_id; }

private:
    u32 m_id;
    uobject* m_target;
};

class refs_demo : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::start_demo_level(6)) << "the demo level did not start";
        uobject* body = g_level->player();
        player = body ? body->dcast_cplayer() : nullptr;
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override
    {
        if (graph)
            graph->unload();
    }
    // A graph of blocks made here, owned by `owner`.
    template <class T>
    T& add(T* item, uobject* owner = nullptr)
    {
        if (!graph)
            graph = std::make_unique<vs::core>(owner);
        EXPECT_TRUE(graph->add_block(item));
        item->parent(graph.get());
        return *item;
    }
    vs::entity_ref& ref_to(u16 id)
    {
        auto& made = add(new vs::entity_ref);
        made.e_set_target(id);
        return made;
    }
    void hit(uobject& target, float power)
    {
        hit_info h;
        h.type = hit_info::type_bullet;
        h.power = power;
        h.initiator = gtl::weak_ptr<uobject>(player);
        target.ph_hit(h);
        support::frames(2);
    }

    cplayer* player = nullptr;
    std::unique_ptr<vs::core> graph;
};

TEST_F(refs_demo, the_player_item_references_name_the_players_linked_items)
{
    const struct {
        std::unique_ptr<vs::entity> item;
        uobject* expected;
    } rows[] = {
        {std::make_unique<vs::entity_players_hands>(), player->linked(cplayer::hands)},
        {std::make_unique<vs::entity_players_knife>(), player->linked(cplayer::knife)},
        {std::make_unique<vs::entity_players_torch>(), player->linked(cplayer::torch)},
        {std::make_unique<vs::entity_players_heap>(), player->linked(cplayer::heap)},
        {std::make_unique<vs::entity_players_timer>(), player->wrist_timer()},
    };
    for (const auto& each : rows)
        EXPECT_EQ(each.item->get_target_entity(nullptr).get(), each.expected);
    ASSERT_NE(player->linked(cplayer::torch), nullptr);
    EXPECT_EQ(player->linked(cplayer::torch)->name(), str_shared("demo_torch"));
    EXPECT_GE(support::logged(vfx::demo_torch_named_line), 1) << "the graph flipped its torch twice and named it";
}

TEST_F(refs_demo, an_active_weapon_reference_names_a_soldiers_rifle_and_nothing_for_a_simple_body)
{
    EXPECT_GE(support::logged(vfx::demo_soldier_weapon_line), 1);
    auto& rifle = add(new vs::entity_active_weapon);
    EXPECT_TRUE(rifle.npc.link(&ref_to(vfx::demo_soldier_b_id).connection));
    EXPECT_EQ(name_of(rifle.get_target_entity(nullptr)), "demo_soldier_b_ak74");
    auto& bare = add(new vs::entity_active_weapon);
    EXPECT_TRUE(bare.npc.link(&ref_to(vfx::demo_simple_id).connection));
    EXPECT_EQ(name_of(bare.get_target_entity(nullptr)), "") << "a simple body holds no weapon";
}

TEST_F(refs_demo, the_name_user_mounted_gun_and_target_references_follow_their_relations)
{
    auto& named = add(new vs::entity_name);
    named.name = str_shared(vfx::demo_crate_1_name);
    EXPECT_EQ(name_of(named.get_target_entity(nullptr)), vfx::demo_crate_1_name);

    vs::core owned_by_player(player);
    auto* gun = new vs::entity_kulemet;
    ASSERT_TRUE(owned_by_player.add_block(gun));
    gun->parent(&owned_by_player);
    EXPECT_EQ(gun->get_target_entity(nullptr).get(), nullptr) << "the player stands at no station";
    owned_by_player.unload();

    uobject* soldier = found(vfx::demo_soldier_b_id);
    ASSERT_NE(soldier, nullptr);
    aiming listener(7, soldier);
    ASSERT_TRUE(player->script_triggers.has_target.add(&listener));
    auto& target = add(new vs::entity_target_npc);
    EXPECT_EQ(target.get_target_entity(nullptr).get(), nullptr) << "the default id is none of them";
    target.tid = 7;
    EXPECT_EQ(target.get_target_entity(nullptr).get(), soldier);
    listener.leave();
    EXPECT_EQ(target.get_target_entity(nullptr).get(), nullptr);
}

TEST_F(refs_demo, the_user_reference_names_the_player_using_the_graphs_owner_whatever_its_team)
{
    uobject* statue = found(vfx::demo_statue_id);
    centity* used = statue ? statue->dcast_centity() : nullptr;
    ASSERT_NE(used, nullptr);
    auto& user = add(new vs::entity_user, statue);
    user.team = 2;
    EXPECT_EQ(user.get_target_entity(nullptr).get(), nullptr) << "nobody uses it";
    used->user = gtl::weak_ptr<cplayer>(player);
    EXPECT_EQ(user.get_target_entity(nullptr).get(), player) << "the team counts only in network games";
    used->user = {};
}

// The physics crate "demo_crate_1", found by its name: its velocity
// trigger is in its listeners and reported it at rest when it first heard
// it; a bullet's push on its body (a hit with an impulse, on the bone the
// shot met) sets it moving, which the trigger hears once, and it comes to
// rest again.
TEST_F(refs_demo, a_shot_pushes_the_named_crate_and_its_velocity_trigger_hears_it_move_and_rest)
{
    uobject* crate = found(vfx::demo_crate_1_id);
    centity* body = crate ? crate->dcast_centity() : nullptr;
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->physics_shell, nullptr);
    EXPECT_EQ(body->velocity_listeners.size(), 1u);
    EXPECT_GE(support::logged(vfx::demo_crate_named_line), 1);
    EXPECT_EQ(support::logged(vfx::demo_crate_resting_line), 1) << "once, at the first report after the link";
    EXPECT_EQ(support::logged(vfx::demo_crate_moving_line), 0);
    hit_info h;
    h.type = hit_info::type_bullet;
    h.power = 0.5f;
    h.impulse = 50;
    h.bone = 0;
    h.point = {0, 0.3f, 0};
    h.direction = compression::compress::normal({1, 0, 0});
    h.initiator = gtl::weak_ptr<uobject>(player);
    body->ph_hit(h);
    EXPECT_TRUE(support::frames_until([] { return support::logged(vfx::demo_crate_moving_line) > 0; }, 120))
        << "the push did not move the crate";
    EXPECT_TRUE(support::frames_until([] { return support::logged(vfx::demo_crate_resting_line) > 1; }, 600))
        << "the crate did not come to rest";
    EXPECT_EQ(support::logged(vfx::demo_crate_moving_line), 1);
}

TEST_F(refs_demo, the_simple_npcs_threshold_fires_on_the_hit_that_crosses_half_health)
{
    uobject* simple = found(vfx::demo_simple_id);
    centity* body = simple ? simple->dcast_centity() : nullptr;
    ASSERT_NE(body, nullptr);
    body->health = 1.0f;
    const int before = support::logged(vfx::demo_simple_half_line);
    hit(*body, 0.3f);
    EXPECT_EQ(support::logged(vfx::demo_simple_half_line), before) << "at 0.7";
    hit(*body, 0.3f);
    EXPECT_EQ(support::logged(vfx::demo_simple_half_line), before + 1) << "at 0.4: crossed";
    hit(*body, 0.1f);
    EXPECT_EQ(support::logged(vfx::demo_simple_half_line), before + 1) << "below already";
}

} // namespace refs_demo_cases

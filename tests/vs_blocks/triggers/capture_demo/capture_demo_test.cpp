// The team capture and headquarters triggers in the real engine: the demo
// level "000" with one more script holder, whose capture trigger (switched
// on by the level's start) and headquarters trigger listen on the demo zone
// and mark their events. A test network core hosts two red players and a
// green one, which the test makes and moves through the zone; a stand-in
// for the physics world reports their contacts, as the physics world's
// trigger callback does, and the core applies the capture events in its
// serial step. The capture point is a headquarter the test makes (the
// class registry still makes a placeholder for it). The capture trigger's
// counts and state travel through "gamesave" and "gameload".

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/u_core.h"
#include "level/entity_list_writer.h"
#include "game/world/headquarter.h"
#include "level/level_writer.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_zone.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/vs_base_action.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_object_factory.h"
#include "physics/world/hit_trigger.h"
#include "level/script_writer.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/journal_mark.h"
#include "support/line_journal.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/triggers/vs_trigger_ctf.h"
#include "vs_blocks/triggers/vs_trigger_hq.h"

namespace capture_demo_cases {

using strings = std::vector<std::string>;

support::line_journal s_journal;

using mark = support::journal_mark<s_journal>;

vfx::script_block mark_block(const std::string& label)
{
    return support::journal_mark_block("test/capture_mark", label);
}

constexpr u16 probe_id = 31;
constexpr u16 point_id = 910;
constexpr u16 first_player_id = 911;
constexpr s16 probe_ctf = 1, probe_hq = 2, probe_point_ref = 3;

vfx::script_graph probe_graph()
{
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 ctf = graph.add(vfx::ctf_block(false, -1, vfx::demo_zone_id, 7));
    const s16 hq = graph.add(vfx::hq_block(true, -1, vfx::demo_zone_id, 0));
    graph.link(start, 0, ctf, 0);
    graph.link(ctf, 19, graph.add(vfx::entity_ref_block(point_id)), 0);
    for (u32 event = 0; event < vs::trigger_ctf::event_count; ++event)
        graph.link(ctf, s16(event), graph.add(mark_block(std::string("ctf ") + vs::trigger_ctf::event_names[event])), 0);
    for (u32 event = 0; event < vs::trigger_hq::event_count; ++event)
        graph.link(hq, s16(event), graph.add(mark_block(std::string("hq ") + vs::trigger_hq::event_names[event])), 0);
    return graph;
}

bool write_content(const std::string& root)
{
    vfx::entity_fields probe =
        vfx::with_graph(vfx::script_holder_entity(probe_id, "capture_probe", {0, 0, -2}), probe_graph);
    return support::write_packed_demo_content_with(root, {probe}) && support::write_check_config(root);
}

uobject* object_of(u16 id)
{
    return g_entities ? g_entities->e_find(id).get() : nullptr;
}

template <class T>
T* probe_block(s16 index)
{
    uobject* probe = object_of(probe_id);
    vs::core* graph = probe ? probe->vs_vs() : nullptr;
    return graph ? static_cast<T*>(graph->blocks()[u32(index)]) : nullptr;
}

class player_kind : public cplayer {};
using test_player = uobject_t<player_kind, 0, 25>;
using capture_point = uobject_t<headquarter, 1, 25>;

// The host of a network game whose players are the test's.
class host_network final : public net_core {
public:
    host_network() { local_slot = 0; }
    s32 local_player_index() const override { return 0; }
    const net_player* find_player(const gtl::weak_ptr<uobject>& object) const override
    {
        for (const net_player& each : players)
            if (each.object.get() && each.object.get() == object.get())
                return &each;
        return nullptr;
    }
};

class capture_demo : public support::demo_engine<&write_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        vs_register_block<mark>("test/capture_mark", nullptr);
    }

    // The players and the capture point join the running level.
    void make_world()
    {
        const net_player::eteam teams[] = {net_player::team_red, net_player::team_red, net_player::team_green};
        for (u16 i = 0; i < 3; ++i) {
            gtl::intrusive_ptr<test_player> made(new test_player);
            made->name(str_shared(("player " + std::to_string(i)).c_str()));
            // A player is a body: alive while it has health.
            made->health = 100;
            ASSERT_TRUE(g_entities->e_register(uobject::object_ref(made.get()), u16(first_player_id + i)));
            net_player record;
            record.team(teams[i]);
            record.object = uobject::object_ref(made.get());
            ASSERT_TRUE(network.players.push_back(record));
            players.push_back(made);
        }
        point = new capture_point;
        point->name(str_shared("capture point"));
        ASSERT_TRUE(g_entities->e_register(uobject::object_ref(point.get()), point_id));
    }
    void drop_world()
    {
        for (auto& each : players)
            g_entities->e_unregister(uobject::object_ref(each.get()), 0);
        g_entities->e_unregister(uobject::object_ref(point.get()), 0);
        players.clear();
        network.players.clear();
        point.reset();
    }

    // The player steps into the zone or out of it, as the physics world
    // reports it; frames pass, the zone tells the triggers, and more pass
    // until the frames' serial steps applied the capture events (66 ms
    // after they were sent).
    void step(u32 player, bool inside)
    {
        uobject* zone = object_of(vfx::demo_zone_id);
        ASSERT_TRUE(zone && zone->dcast_uobject_zone());
        zone->ph_on_trigger(hit_trigger{uobject::object_ref(players[player].get()),
                                        inside ? hit_trigger::touch_began : hit_trigger::touch_ended});
        support::frames(2);
        ASSERT_TRUE(events_applied());
    }
    bool events_applied()
    {
        return support::frames_until([this] { return network.captures_queued() == 0; }, 20);
    }
    strings take()
    {
        strings lines = s_journal.lines();
        s_journal.clear();
        return lines;
    }

    host_network network;
    std::vector<gtl::intrusive_ptr<test_player>> players;
    gtl::intrusive_ptr<capture_point> point;
};

TEST_F(capture_demo, a_red_capture_is_paused_turned_over_and_saved_and_the_headquarters_is_taken)
{
    // In frames of 33 ms: each of the three level starts holds its loading
    // screen for a second of engine time, and a packed save is written once
    // the player has lived 5 s of it: eight seconds in 240 frames, not in
    // the thousand and more of a quiet machine.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::end_start_up_profile_load()) << "the start-up profile never loaded";
    ASSERT_TRUE(support::start_demo_level(6)) << "the demo level did not start";
    auto* ctf = probe_block<vs::trigger_ctf>(probe_ctf);
    auto* hq = probe_block<vs::trigger_hq>(probe_hq);
    ASSERT_TRUE(ctf && hq);
    EXPECT_TRUE(ctf->allow) << "the level's start activated it";
    make_world();
    net_core* saved_core = std::exchange(unet, &network);
    engine.network_mode = 1;
    // The capture point came after the trigger linked: its reference looks
    // again, and it listens as the link would have made it.
    auto* point_ref = probe_block<vs::entity_ref>(probe_point_ref);
    ASSERT_NE(point_ref, nullptr);
    point_ref->e_set_target(point_id);
    ASSERT_TRUE(point->add_listener(ctf));
    s_journal.clear();

    // Red enters the neutral point: the headquarters counts at once, the
    // capture point in the core's serial step.
    step(0, true);
    EXPECT_EQ(take(), (strings{"hq Red Capturing", "ctf Red Capturing", "ctf Green Loose", "ctf Fwd Anim"}));
    EXPECT_EQ(ctf->capture_state, vs::trigger_ctf::capturing);
    EXPECT_EQ(network.team_prop(0, 7), (1u << 4) | (1u << 9));
    EXPECT_TRUE(point->forward());
    point->advance(1.0f);
    EXPECT_GT(point->progress(), 0.0f);

    // Green joins: both paused.
    step(2, true);
    EXPECT_EQ(take(), (strings{"hq Paused", "ctf Pause"}));
    EXPECT_EQ(ctf->capture_state, vs::trigger_ctf::paused);
    EXPECT_EQ(hq->capture_state, vs::trigger_hq::paused);

    // Red leaves: green outnumbers it, the point runs back to its start and
    // turns over to green; the headquarters resumes for nobody and passes.
    step(0, false);
    EXPECT_EQ(take(), (strings{"hq Green Capturing", "ctf Bwd Anim", "ctf Green Capturing", "ctf Red Loose"}));
    EXPECT_EQ(ctf->capture_state, vs::trigger_ctf::reverting);
    point->advance(100.0f);
    EXPECT_EQ(take(), (strings{"ctf Neutral", "ctf Fwd Anim", "ctf Green Capturing", "ctf Red Loose"}));
    EXPECT_EQ(ctf->flag, 2);
    EXPECT_EQ(ctf->capture_state, vs::trigger_ctf::capturing);

    // A save mid-capture: the second red player is inside too.
    step(1, true);
    EXPECT_EQ(take(), (strings{"hq Paused", "ctf Pause"}));
    const s8 red = ctf->count_of(1), green = ctf->count_of(2);
    const u8 state = ctf->capture_state, flag = ctf->flag;
    EXPECT_EQ(red, 1);
    EXPECT_EQ(green, 1);
    engine.network_mode = 0;
    drop_world();
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave capture");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_capture";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    ctf->capture_state = 0, ctf->counts[1] = 9, ctf->flag = 0;  // what the load must undo
    console()->execute("gameload capture");
    ASSERT_TRUE(support::frames_until([] { return support::level_running() && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    ASSERT_TRUE(support::frames_until([] { return g_level->frames_since_load > 6; }, 200));
    ctf = probe_block<vs::trigger_ctf>(probe_ctf);
    hq = probe_block<vs::trigger_hq>(probe_hq);
    ASSERT_TRUE(ctf && hq);
    EXPECT_EQ(ctf->count_of(1), red);
    EXPECT_EQ(ctf->count_of(2), green);
    EXPECT_EQ(ctf->capture_state, state);
    EXPECT_EQ(ctf->flag, flag);
    EXPECT_TRUE(ctf->allow);
    EXPECT_EQ(hq->capture_state, vs::trigger_hq::paused) << "the headquarters' state came back too";
    EXPECT_EQ(hq->holder, 2);

    // The headquarters' capture completes for its attacker, red.
    make_world();
    engine.network_mode = 1;
    s_journal.clear();
    hq->holder = 1;
    hq->on_captured();
    EXPECT_TRUE(take().empty()) << "sent, not yet applied";
    EXPECT_EQ(network.captures_queued(), 1u);
    ASSERT_TRUE(events_applied());
    EXPECT_EQ(take(), (strings{"hq Red Captured", "hq Hide Progress"}));
    EXPECT_EQ(hq->holder, 0x82);
    engine.network_mode = 0;
    drop_world();
    unet = saved_core;
}

} // namespace capture_demo_cases
